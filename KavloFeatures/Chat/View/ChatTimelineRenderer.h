#pragma once
//! The rows the chat screen draws: rendered rows built from loaded messages, the day-grouped render
//! state of each conversation and the row lists of threads, cached and rebuilt only when stale.

#include "KavloCore/Foundation/UserTimeZone.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ConversationChatRenderState.h"
#include "KavloFeatures/Chat/View/ChatTimelineDateText.h"
#include "KavloFeatures/Chat/View/ChatViewHost.h"
#include "KavloFeatures/Chat/View/MessageSegments.h"

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace kavlo {

//! A stored attachment as its line under a message shows it.
[[nodiscard]] ChatRenderedAttachment renderedAttachment(const MessageAttachment &attachment, const QLocale &locale);
//! The start of the calendar day of `instant` in `zone`.
[[nodiscard]] Timestamp startOfDay(Timestamp instant, const QTimeZone &zone);

// The engine marks conversations and threads stale; the next read here rebuilds them. A read that
// finds its entry fresh is a hash lookup. Only what is shown is kept: the selected conversation's
// state and the open thread's rows; a conversation left gives its state back. The screens' lists
// (`ChatMessageRowListModel`) follow the same rows incrementally; these getters serve everything else the screen asks.
class ChatTimelineRenderer final : public QObject {
    Q_OBJECT

public:
    ChatTimelineRenderer(ChatEngine &engine, ChatViewHost &host, QObject *parent = nullptr);

    //! Day keys and times of day are computed in this zone and locale (the system's by default).
    void setTimeZone(const QTimeZone &zone);
    void setLocale(const QLocale &locale);
    [[nodiscard]] const QTimeZone &timeZone() const noexcept { return m_timeZone; }
    [[nodiscard]] const QLocale &locale() const noexcept { return m_locale; }
    //! The header of the day group that starts at `day`, in this zone and locale.
    [[nodiscard]] QString dayHeaderText(Timestamp day) const { return m_dateText->dayHeader(day); }

    // The selected conversation's timeline and the open thread.
    [[nodiscard]] QList<ChatRenderedMessageDayGroup> selectedConversationDayGroups();
    [[nodiscard]] int selectedConversationRenderedMessageCount();
    [[nodiscard]] std::optional<QUuid> selectedConversationLastMessageID();
    [[nodiscard]] QList<Message> selectedMessages();
    [[nodiscard]] std::optional<ChatRenderedMessageRow> renderedMessageRow(const QUuid &messageID);
    [[nodiscard]] QList<ChatRenderedMessageRow> selectedThreadRenderedRows();
    //! The open thread's root, as the thread panel heads it: it can reply in the thread (the open
    //! one) and shows no thread row.
    [[nodiscard]] std::optional<ChatRenderedMessageRow> selectedThreadRootRenderedRow();
    [[nodiscard]] MessageDeliveryState deliveryState(const Message &message) const;
    [[nodiscard]] bool hasUnreadThreadReplies(const QUuid &rootMessageID) const;
    //! The chat list reports one render pass.
    void recordChatListRenderPass();

    //! One row, as the timeline (with the thread button) or a thread panel (without) shows it.
    [[nodiscard]] ChatRenderedMessageRow makeRenderedMessageRow(
        const Message &message, const QUuid &conversationID, bool showsThreadButton);

    // Invalidation.
    void markAllConversationRenderStateDirty();
    void markAllThreadRenderStateDirty();
    //! The rows of the messages `shows` picks (in the shown conversation's timeline and the threads
    //! whose rows are kept or open) render again; every other row keeps its cache.
    void markMessageRowsDirty(const std::function<bool(const Message &)> &shows);
    //! Keeps the segment caches to messages loaded in some timeline.
    void pruneMessagePresentationCaches();
    //! A workspace was installed or cleared: every cache and mark goes.
    void resetForWorkspace();

    // Diagnostics.
    [[nodiscard]] qint64 rowModelBuildInvocationCount() const noexcept { return m_rowModelBuildInvocationCount; }
    [[nodiscard]] qint64 chatListRenderInvocationCount() const noexcept { return m_chatListRenderInvocationCount; }
    [[nodiscard]] const MessageSegmentCache &segmentCache() const noexcept { return m_segments; }
    [[nodiscard]] bool isConversationRenderStateCached(const QUuid &conversationID);

signals:
    //! Rows of every conversation and thread may show something else (members, tasks, the user).
    void allRowsInvalidated();
    //! Rows of these messages may show something else (a linked task changed).
    void messageRowsInvalidated(const QSet<QUuid> &messageIDs);

private:
    void takeEngineMarks();
    const ConversationChatRenderState *ensureConversationRenderState(const QUuid &conversationID);
    const QList<ChatRenderedMessageRow> &ensureThreadRenderedRows(
        const QUuid &rootMessageID, const QUuid &conversationID);
    [[nodiscard]] ConversationChatRenderState buildConversationRenderState(const QUuid &conversationID);
    //! Keeps the segment caches to the messages of the conversation shown and the open thread.
    void keepSegmentsOfShown();
    void countRebuild(const char *what);

    ChatEngine &m_engine;
    ChatViewHost &m_host;
    QTimeZone m_timeZone = userTimeZone();
    QLocale m_locale;
    std::unique_ptr<ChatTimelineDateText> m_dateText;

    //! The shown conversation's state and the open thread's rows, when built and not stale since:
    //! at most one of each.
    QHash<QUuid, ConversationChatRenderState> m_conversationRenderStateByConversation;
    QHash<QUuid, QList<ChatRenderedMessageRow>> m_threadRenderedRowsByRootMessageID;
    //! The conversation whose state was built last.
    std::optional<QUuid> m_shownConversationID;
    MessageSegmentCache m_segments;
    qint64 m_rowModelBuildInvocationCount = 0;
    qint64 m_chatListRenderInvocationCount = 0;
};

} // namespace kavlo
