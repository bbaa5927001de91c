#pragma once
//! Positions the chat timeline: opens at the newest message or a pending focus, follows new
//! messages, pages backwards when the oldest row comes into view and keeps the reader's row.

#include "KavloFeatures/Chat/Screen/ChatScrollPorts.h"
#include "KavloFeatures/Chat/Screen/ChatScrollScheduler.h"
#include "KavloFeatures/Chat/Screen/ChatScrollSettling.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace kavlo {

// One controller per shown timeline; the screen owns it and forwards its triggers. It holds only
// presentation state; every datum is read from the model when a trigger runs. Work it schedules
// (the settling turns, the focus retries) is tied to the controller's lifetime: once the controller
// is destroyed, nothing it scheduled touches the view or the model again.
//
// "Comes into view" is computed from the visible range the view reports: a row comes into view when
// it is in a reported range and was not in the one before. A focused row that is already visible
// right after a focus is applied counts as having come into view, so the focus is handed back and
// automatic paging is not held off by a row the reader already sees.
class ChatTimelineScrollController {
public:
    static constexpr int focusRetryAttempts = 30;
    static constexpr std::chrono::milliseconds focusRetryInterval { 120 };

    ChatTimelineScrollController(ChatScrollModel &model, ChatScrollView &view, ChatScrollScheduler &scheduler);
    ChatTimelineScrollController(const ChatTimelineScrollController &) = delete;
    ChatTimelineScrollController &operator=(const ChatTimelineScrollController &) = delete;
    ~ChatTimelineScrollController();

    // Triggers.
    //! The timeline is first shown, or shows another conversation.
    void conversationShown(const QUuid &conversationID);
    //! The model's pending focus for this timeline changed.
    void pendingFocusChanged();
    //! The model's newest message changed.
    void lastMessageChanged();
    //! The model's number of rendered rows changed.
    void renderedMessageCountChanged();
    //! The pagination state's loading flag changed from `wasLoading` to `isLoading`.
    void loadingOlderMessagesChanged(bool wasLoading, bool isLoading);
    //! The rows now visible, in list order; rows not in the previous range come into view.
    void visibleRowsChanged(const QList<QUuid> &visibleRowIDs);
    //! The Retry action of the older-page error line.
    void retryOlderMessages();

    // Operations (also used by the triggers).
    void resetConversationScrollState();
    void prepareConversationInitialPositioning();
    bool applyPendingConversationFocusIfPossible();
    void scheduleConversationFocusRetry(const QUuid &messageID);
    void scrollToLatestMessage(bool animated);
    void autoLoadOlderMessagesIfNeeded(const QUuid &anchorID);
    void restoreOlderMessagesAnchor();
    void consumePendingConversationFocusIfNeeded(const QUuid &rowID);

    // State, for the screen and for tests.
    [[nodiscard]] std::optional<QUuid> conversationID() const { return m_conversationID; }
    [[nodiscard]] std::optional<QUuid> pendingOlderMessagesAnchorID() const { return m_pendingOlderMessagesAnchorID; }
    [[nodiscard]] std::optional<QUuid> lastAutoLoadAnchorMessageID() const { return m_lastAutoLoadAnchorMessageID; }
    [[nodiscard]] bool isConversationInitialBottomPositioning() const { return m_settling.isSettling(); }
    [[nodiscard]] bool suppressNextConversationAutoScroll() const { return m_suppressNextConversationAutoScroll; }
    //! True while a focus retry is scheduled and has attempts left.
    [[nodiscard]] bool isFocusRetryRunning() const { return m_focusRetryRunning; }

private:
    void scrollIfPresent(const QUuid &messageID, ChatScrollEdge edge, bool animated);
    void cancelFocusRetry();
    void runFocusRetryAttempt(quint64 generation, QUuid messageID, int attempt);
    [[nodiscard]] std::optional<QUuid> pendingFocus() const;

    ChatScrollModel &m_model;
    ChatScrollView &m_view;
    ChatScrollScheduler &m_scheduler;
    // Scheduled work holds a weak reference; it does nothing once the controller is gone.
    std::shared_ptr<ChatTimelineScrollController *> m_alive;

    std::optional<QUuid> m_conversationID;
    std::optional<QUuid> m_pendingOlderMessagesAnchorID;
    std::optional<QUuid> m_lastAutoLoadAnchorMessageID;
    bool m_suppressNextConversationAutoScroll = false;

    // A retry belongs to the generation it was started in; cancelling moves the generation on.
    quint64 m_focusRetryGeneration = 0;
    bool m_focusRetryRunning = false;
    ChatScrollSettling m_settling;
    QSet<QUuid> m_visibleRows;
};

} // namespace kavlo
