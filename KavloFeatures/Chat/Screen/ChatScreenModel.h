#pragma once
//! The chat screen's view of the application model: the chat view parts (composer, renderer, row
//! lists, downloads, sheets) and the engine, presented as the plain values and operations QML reads.

#include "KavloCore/Async/TaskScope.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/View/ChatAttachmentDownloads.h"
#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "KavloFeatures/Chat/View/ChatMessageRowListModel.h"
#include "KavloFeatures/Chat/View/ChatScreenContext.h"
#include "KavloFeatures/Chat/View/ChatScreenState.h"
#include "KavloFeatures/Chat/View/ChatSheets.h"
#include "KavloFeatures/Chat/View/ChatTimelineRenderer.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace kavlo {

// Values are derived once per event-loop turn after any part reports a change, compared with the
// last ones, and each value that differs is announced by its own signal, so a burst of live events
// costs one pass and wakes only the bindings that read what changed. By the time a pass runs, the
// row lists have applied the same turn's changes: the newest row id the timeline scrolls to is
// always a row the list already holds.
//
// Ids reach QML as upper-case text; ids coming back from QML are read with or without braces.
// Downloads and openings run here, by attachment id, in tasks this object owns: they outlive the row
// or panel that started them, and end with the window's shell.
// Not final: QML derives its element wrapper from it.
class ChatScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    //! The chat parts, and what the screen reads and runs beyond them, that the application model
    //! gives the window's chat screen.
    Q_PROPERTY(kavlo::ChatScreenContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY partsChanged)
    Q_PROPERTY(QVariant selectedConversation READ selectedConversation NOTIFY selectedConversationChanged)
    Q_PROPERTY(QString selectedConversationDisplayName READ selectedConversationDisplayName NOTIFY
            selectedConversationDisplayNameChanged)
    Q_PROPERTY(QString selectedMembershipRole READ selectedMembershipRole NOTIFY selectedMembershipRoleChanged)
    Q_PROPERTY(bool supportsWorkspaceSearch READ supportsWorkspaceSearch NOTIFY supportsWorkspaceSearchChanged)
    Q_PROPERTY(bool canCreateTaskFromMessage READ canCreateTaskFromMessage NOTIFY canCreateTaskFromMessageChanged)
    Q_PROPERTY(QString relatedTaskID READ relatedTaskID NOTIFY relatedTaskIDChanged)
    Q_PROPERTY(
        QVariant chatLiveUpdatesPauseDetail READ chatLiveUpdatesPauseDetail NOTIFY chatLiveUpdatesPauseDetailChanged)
    Q_PROPERTY(QString activeThreadRootMessageID READ activeThreadRootMessageID NOTIFY activeThreadRootMessageIDChanged)
    Q_PROPERTY(QVariant selectedThreadRootRenderedRow READ selectedThreadRootRenderedRow NOTIFY
            selectedThreadRootRenderedRowChanged)
    Q_PROPERTY(kavlo::ChatMessageRowListModel *timelineRows READ timelineRows NOTIFY partsChanged)
    Q_PROPERTY(kavlo::ChatMessageRowListModel *threadRows READ threadRows NOTIFY partsChanged)
    Q_PROPERTY(QString selectedConversationLastMessageID READ selectedConversationLastMessageID NOTIFY
            selectedConversationLastMessageIDChanged)
    Q_PROPERTY(
        QString selectedThreadLastMessageID READ selectedThreadLastMessageID NOTIFY selectedThreadLastMessageIDChanged)
    Q_PROPERTY(QVariantMap selectedConversationPaginationState READ selectedConversationPaginationState NOTIFY
            selectedConversationPaginationStateChanged)
    Q_PROPERTY(QVariantMap selectedThreadPaginationState READ selectedThreadPaginationState NOTIFY
            selectedThreadPaginationStateChanged)
    Q_PROPERTY(QString composerText READ composerText WRITE setComposerText NOTIFY composerTextChanged)
    Q_PROPERTY(QString selectedConversationTypingSummary READ selectedConversationTypingSummary NOTIFY
            selectedConversationTypingSummaryChanged)
    Q_PROPERTY(QVariantList selectedComposerAttachmentDrafts READ selectedComposerAttachmentDrafts NOTIFY
            selectedComposerAttachmentDraftsChanged)
    Q_PROPERTY(bool canSendMessageInSelectedConversation READ canSendMessageInSelectedConversation NOTIFY
            canSendMessageInSelectedConversationChanged)

public:
    explicit ChatScreenModel(QObject *parent = nullptr);
    ~ChatScreenModel() override;

    [[nodiscard]] ChatScreenContext *context() const;
    //! Presents the context's parts and follows its changes; without one the screen model is not ready.
    void setContext(ChatScreenContext *context);
    [[nodiscard]] bool isReady() const { return m_ready; }

    [[nodiscard]] QVariant selectedConversation() const { return m_state.selectedConversation; }
    [[nodiscard]] QString selectedConversationDisplayName() const { return m_state.displayName; }
    [[nodiscard]] QString selectedMembershipRole() const { return m_state.membershipRole; }
    [[nodiscard]] bool supportsWorkspaceSearch() const { return m_state.supportsWorkspaceSearch; }
    [[nodiscard]] bool canCreateTaskFromMessage() const { return m_state.canCreateTaskFromMessage; }
    [[nodiscard]] QString relatedTaskID() const { return m_state.relatedTaskID; }
    [[nodiscard]] QVariant chatLiveUpdatesPauseDetail() const { return m_state.pauseDetail; }
    [[nodiscard]] QString activeThreadRootMessageID() const { return m_state.activeThreadRootMessageID; }
    [[nodiscard]] QVariant selectedThreadRootRenderedRow() const { return m_state.threadRoot; }
    [[nodiscard]] ChatMessageRowListModel *timelineRows() const { return m_timelineRows; }
    [[nodiscard]] ChatMessageRowListModel *threadRows() const { return m_threadRows; }
    [[nodiscard]] QString selectedConversationLastMessageID() const { return m_state.lastMessageID; }
    [[nodiscard]] QString selectedThreadLastMessageID() const { return m_state.threadLastMessageID; }
    [[nodiscard]] QVariantMap selectedConversationPaginationState() const { return m_state.pagination; }
    [[nodiscard]] QVariantMap selectedThreadPaginationState() const { return m_state.threadPagination; }
    [[nodiscard]] QString composerText() const { return m_state.composerText; }
    void setComposerText(const QString &text);
    [[nodiscard]] QString selectedConversationTypingSummary() const { return m_state.typingSummary; }
    [[nodiscard]] QVariantList selectedComposerAttachmentDrafts() const { return m_state.drafts; }
    [[nodiscard]] bool canSendMessageInSelectedConversation() const { return m_state.canSend; }

    //! One row as the list's roles name its fields (the thread root is drawn from such a map).
    [[nodiscard]] static QVariantMap rowMap(const ChatRenderedMessageRow &row);
    //! An id from QML: the 36-character form, or the braced form a `QUuid` becomes in QML.
    [[nodiscard]] static std::optional<QUuid> idFromText(const QString &text);

    // The screen's operations; each calls one operation of a part.
    Q_INVOKABLE void sendMessage();
    Q_INVOKABLE void retrySendMessage(const QString &messageID);
    Q_INVOKABLE void openThread(const QString &rootMessageID);
    Q_INVOKABLE void closeThread();
    Q_INVOKABLE void loadOlderMessages();
    Q_INVOKABLE void loadOlderThreadMessages();
    Q_INVOKABLE void recordChatListRenderPass();
    Q_INVOKABLE void presentSearch();
    Q_INVOKABLE void presentEditChannelComposer(const QString &channelID);
    Q_INVOKABLE void selectTask(const QString &taskID);
    Q_INVOKABLE void presentTaskEditorFromMessage(const QString &messageID);
    //! Runs the message row's menu entry of `kind` (its word from `ChatScreenRules::rowMenuEntries`)
    //! for the message. A kind this screen does not know runs nothing and is reported as a warning.
    Q_INVOKABLE void performRowMenuEntry(const QString &kind, const QString &messageID);
    Q_INVOKABLE void importComposerAttachments(const QStringList &filePaths);
    Q_INVOKABLE void removeComposerAttachmentDraft(const QString &draftID);
    Q_INVOKABLE void retryChatLiveUpdates();
    //! Downloads a shown attachment into the Downloads folder; the outcome is a toast.
    Q_INVOKABLE void downloadAttachment(const QString &attachmentID);
    //! Asks for the attachment's link and hands it to the system.
    Q_INVOKABLE void openAttachment(const QString &attachmentID);
    Q_INVOKABLE void showToast(const QString &title, const QString &detail, const QString &symbol, int seconds);
    Q_INVOKABLE QString pendingChatMessageFocus(const QString &conversationID, const QString &rootMessageID) const;
    Q_INVOKABLE QString consumePendingChatMessageFocus(const QString &conversationID, const QString &rootMessageID);
    //! Whether the conversation a sheet just opened (a direct message found or made, a channel made)
    //! gives the keys to its composer, where what is typed next goes, rather than to its last message;
    //! true once per such opening.
    Q_INVOKABLE bool takeComposerKeys();

    //! Derives and announces now instead of on the next turn.
    Q_INVOKABLE void refresh();
    //! Something outside the parts changed (selection, members, tasks, role, deep-link focus).
    Q_INVOKABLE void scheduleRefresh();

    //! The attachment of a shown row (timeline, thread or thread root) with this id.
    [[nodiscard]] std::optional<ChatRenderedAttachment> shownAttachment(const QUuid &attachmentID) const;

signals:
    void contextChanged();
    //! The parts were set or cleared: readiness and the two row lists.
    void partsChanged();
    void selectedConversationChanged();
    void selectedConversationDisplayNameChanged();
    void selectedMembershipRoleChanged();
    void supportsWorkspaceSearchChanged();
    void canCreateTaskFromMessageChanged();
    void relatedTaskIDChanged();
    void chatLiveUpdatesPauseDetailChanged();
    void activeThreadRootMessageIDChanged();
    void selectedThreadRootRenderedRowChanged();
    void selectedConversationLastMessageIDChanged();
    void selectedThreadLastMessageIDChanged();
    void selectedConversationPaginationStateChanged();
    void selectedThreadPaginationStateChanged();
    void composerTextChanged();
    void selectedConversationTypingSummaryChanged();
    void selectedComposerAttachmentDraftsChanged();
    void canSendMessageInSelectedConversationChanged();
    void pendingChatMessageFocusChanged();

private:
    //! Presents the context's parts (`setContext`).
    void setParts(const ChatScreenParts &parts);
    struct State {
        QVariant selectedConversation;
        QString conversationID;
        QString displayName;
        QString membershipRole;
        bool supportsWorkspaceSearch = false;
        bool canCreateTaskFromMessage = false;
        QString relatedTaskID;
        QVariant pauseDetail;
        QString activeThreadRootMessageID;
        QVariant threadRoot;
        QString lastMessageID;
        QString threadLastMessageID;
        QVariantMap pagination;
        QVariantMap threadPagination;
        QString composerText;
        QString typingSummary;
        QVariantList drafts;
        bool canSend = false;
        QString timelineFocus;
        QString threadFocus;

        friend bool operator==(const State &, const State &) = default;
    };

    void connectParts();
    void disconnectParts();
    [[nodiscard]] State derive() const;
    [[nodiscard]] QString newestRowID(const ChatMessageRowListModel *rows) const;

    QPointer<ChatScreenContext> m_context;
    ChatScreenParts m_parts;
    QPointer<ChatMessageRowListModel> m_timelineRows;
    QPointer<ChatMessageRowListModel> m_threadRows;
    QList<QMetaObject::Connection> m_connections;
    bool m_ready = false;
    bool m_refreshScheduled = false;
    bool m_composerTakesKeys = false;
    State m_state;
    // Last: destroying it cancels downloads and openings while the parts above still exist.
    TaskScope m_tasks;
};

} // namespace kavlo
