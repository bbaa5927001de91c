#pragma once
//! The chat composer: one draft and one list of staged files per conversation, the user's own
//! typing announcement while a draft changes, and the staging of picked files.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ComposerAttachmentDraft.h"
#include "KavloFeatures/Chat/View/ChatComposerDurations.h"
#include "KavloFeatures/Chat/View/ChatViewHost.h"

#include <QHash>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>

namespace kavlo {

// Own typing: the backend hears "typing" once when a draft turns non-blank, again every heartbeat
// while it lasts, and "not typing" once when the draft has not changed for the inactivity time,
// turns blank, is sent or is left. All timers run on the injected clock.
class ChatComposerState final : public QObject {
    Q_OBJECT

public:
    //! Runs a job off the main thread; staging and file deletion go through it.
    using BackgroundRunner = std::function<void(std::function<void()>)>;

    //! `stagingParent` holds the private staging folder (the user's cache folder when empty).
    ChatComposerState(ChatEngine &engine, ChatViewHost &host, Clock &clock, ChatComposerDurations durations = {},
        QString stagingParent = {}, QObject *parent = nullptr);
    ~ChatComposerState() override;

    // The selected conversation's composer.
    [[nodiscard]] QString composerText() const;
    void setComposerText(const QString &text);
    [[nodiscard]] QList<ComposerAttachmentDraft> selectedComposerAttachmentDrafts() const;
    [[nodiscard]] bool canSendMessageInSelectedConversation() const;
    void importComposerAttachments(const QList<QUrl> &urls);
    void removeComposerAttachmentDraft(const QUuid &draftID);
    //! Sends the selected conversation's draft and staged files; returns the local message id.
    std::optional<QUuid> sendMessage();

    // Per conversation.
    [[nodiscard]] const QHash<QUuid, QString> &composerDrafts() const noexcept { return m_composerDrafts; }
    [[nodiscard]] const QHash<QUuid, QList<PendingComposerAttachmentDraft>> &
    composerAttachmentDraftsByConversation() const noexcept
    {
        return m_composerAttachmentDraftsByConversation;
    }
    void setComposerDraft(const QString &text, const QUuid &conversationID);
    void appendComposerAttachmentDrafts(
        const QList<PendingComposerAttachmentDraft> &drafts, const QUuid &conversationID);
    void setComposerAttachmentDrafts(const QList<PendingComposerAttachmentDraft> &drafts, const QUuid &conversationID);
    void cleanupComposerAttachmentFiles(const QList<PendingComposerAttachmentDraft> &drafts);

    // Own typing.
    void syncTypingStateForComposerDraft(
        const QUuid &conversationID, const QString &previousDraft, const QString &draft);
    void clearTypingState(const QUuid &conversationID);
    void cancelAllTypingTasks();
    [[nodiscard]] bool localTypingState(const QUuid &conversationID) const
    {
        return m_localTypingStateByConversation.value(conversationID);
    }

    // Workspace lifecycle.
    //! A conversation went away: its typing ends, its draft goes and its staged files are returned.
    QList<PendingComposerAttachmentDraft> discardComposerState(const QUuid &conversationID);
    //! A workspace snapshot was installed: typing stops without telling the backend; drafts stay.
    void workspaceInstalled();
    //! The workspace was cleared: also every draft and staged file (deleted) goes.
    void workspaceCleared();

    //! Where staging and deletion run (tests run them inline).
    void setBackgroundRunner(BackgroundRunner runner) { m_runBackground = std::move(runner); }

signals:
    void composerDraftsChanged();
    void composerAttachmentDraftsChanged();

private:
    void applyLocalTypingState(const QUuid &conversationID, const QUuid &userID, bool isTyping);
    void scheduleTypingInactivityTimeout(const QUuid &conversationID, const QUuid &userID);
    void startTypingHeartbeat(const QUuid &conversationID, const QUuid &userID);
    QCoro::Task<void> sendTypingState(QUuid conversationID, QUuid userID, bool isTyping);
    QCoro::Task<void> runImport(QList<QUrl> urls, QUuid conversationID);

    ChatEngine &m_engine;
    ChatViewHost &m_host;
    Clock &m_clock;
    ChatComposerDurations m_durations;
    QString m_stagingParent;
    BackgroundRunner m_runBackground;

    QHash<QUuid, QString> m_composerDrafts;
    QHash<QUuid, QList<PendingComposerAttachmentDraft>> m_composerAttachmentDraftsByConversation;
    QHash<QUuid, bool> m_localTypingStateByConversation;
    QHash<QUuid, TaskHandle> m_typingHeartbeatTaskByConversation;
    QHash<QUuid, TaskHandle> m_typingInactivityTaskByConversation;
    // Last: its destructor cancels the tasks while everything above still exists.
    TaskScope m_tasks;
};

} // namespace kavlo
