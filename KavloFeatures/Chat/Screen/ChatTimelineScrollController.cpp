/*
 * Drives the timeline's scroll position from what the model and the view report. Showing a
 * conversation resets the state kept for the previous one, then applies a pending focus or jumps
 * to the newest message and lets two settling turns pass before paging. An applied focus stays
 * pending in the model until its row comes into view; meanwhile a timed retry scrolls to it again
 * and paging is held off. Older pages make a round trip: the first row becomes the anchor, the
 * model loads, and the end of loading puts that row at the top edge.
 */
#include "KavloFeatures/Chat/Screen/ChatTimelineScrollController.h"

namespace kavlo {

ChatTimelineScrollController::ChatTimelineScrollController(
    ChatScrollModel &model, ChatScrollView &view, ChatScrollScheduler &scheduler)
    : m_model(model)
    , m_view(view)
    , m_scheduler(scheduler)
    , m_alive(std::make_shared<ChatTimelineScrollController *>(this))
    , m_settling(scheduler)
{
}

ChatTimelineScrollController::~ChatTimelineScrollController() = default;

void ChatTimelineScrollController::conversationShown(const QUuid &conversationID)
{
    m_conversationID = conversationID;
    resetConversationScrollState();
    prepareConversationInitialPositioning();
}

void ChatTimelineScrollController::pendingFocusChanged()
{
    applyPendingConversationFocusIfPossible();
}

void ChatTimelineScrollController::lastMessageChanged()
{
    // True as soon as a focus is pending, even if its row is not rendered yet, so a new message
    // does not scroll the list away from an awaited focus.
    if (applyPendingConversationFocusIfPossible())
        return;
    if (m_suppressNextConversationAutoScroll)
        m_suppressNextConversationAutoScroll = false;
    else
        scrollToLatestMessage(true);
    m_model.recordChatListRenderPass();
}

void ChatTimelineScrollController::renderedMessageCountChanged()
{
    applyPendingConversationFocusIfPossible();
}

void ChatTimelineScrollController::loadingOlderMessagesChanged(bool wasLoading, bool isLoading)
{
    if (wasLoading && !isLoading)
        restoreOlderMessagesAnchor();
}

void ChatTimelineScrollController::visibleRowsChanged(const QList<QUuid> &visibleRowIDs)
{
    QSet<QUuid> nowVisible(visibleRowIDs.cbegin(), visibleRowIDs.cend());
    QList<QUuid> cameIntoView;
    for (const QUuid &id : visibleRowIDs) {
        if (!m_visibleRows.contains(id) && !cameIntoView.contains(id))
            cameIntoView.append(id);
    }
    // Record the new range first: the triggers below may scroll, and the view's next report must
    // be compared with what the reader saw now.
    m_visibleRows = std::move(nowVisible);
    if (!m_conversationID)
        return;
    for (const QUuid &id : cameIntoView) {
        // Paging is tried before the focus is consumed: when the first row is itself the focus, it
        // is still pending here and autoLoadOlderMessagesIfNeeded returns without loading.
        if (m_model.selectedConversationFirstRowID() == id)
            autoLoadOlderMessagesIfNeeded(id);
        consumePendingConversationFocusIfNeeded(id);
    }
}

void ChatTimelineScrollController::retryOlderMessages()
{
    if (const auto first = m_model.selectedConversationFirstRowID())
        m_pendingOlderMessagesAnchorID = *first;
    m_model.loadOlderMessages();
}

void ChatTimelineScrollController::resetConversationScrollState()
{
    // Moves the retry generation on, so a delayed attempt for the previous conversation returns at
    // its first check.
    cancelFocusRetry();
    m_pendingOlderMessagesAnchorID.reset();
    m_lastAutoLoadAnchorMessageID.reset();
    m_suppressNextConversationAutoScroll = false;
    m_settling.restart();
    // Rows of the previous conversation are gone; whatever the view reports next comes into view.
    m_visibleRows.clear();
}

void ChatTimelineScrollController::prepareConversationInitialPositioning()
{
    if (applyPendingConversationFocusIfPossible())
        return;
    scrollToLatestMessage(false);
    m_model.recordChatListRenderPass();
    // Posted after the jump is requested, so the two turns count from it; automatic paging stays
    // blocked meanwhile.
    m_settling.settleAfterLayout();
}

bool ChatTimelineScrollController::applyPendingConversationFocusIfPossible()
{
    const auto focus = pendingFocus();
    if (!focus)
        return false;
    if (m_model.hasRenderedMessageRow(*focus))
        scrollIfPresent(*focus, ChatScrollEdge::centre, true);
    // Started even when the scroll above was made: attempts go on until the focus is consumed or
    // they run out, which covers a row the view does not have yet.
    scheduleConversationFocusRetry(*focus);
    m_suppressNextConversationAutoScroll = true;
    m_settling.end();
    m_model.recordChatListRenderPass();
    // A row the reader already sees will not come into view again; without this the focus would
    // stay pending and hold off paging until the reader scrolled it away and back.
    if (m_visibleRows.contains(*focus) && m_model.hasRenderedMessageRow(*focus))
        consumePendingConversationFocusIfNeeded(*focus);
    return true;
}

// With 30 attempts 120 ms apart, attempt 1 runs about 120 ms after scheduling and attempt 30 about
// 3.6 s after it; then the chain stops.
void ChatTimelineScrollController::scheduleConversationFocusRetry(const QUuid &messageID)
{
    cancelFocusRetry();
    m_focusRetryRunning = true;
    const std::weak_ptr<ChatTimelineScrollController *> alive = m_alive;
    const quint64 generation = m_focusRetryGeneration;
    m_scheduler.postAfter(focusRetryInterval, [this, alive, generation, messageID] {
        if (!alive.expired())
            runFocusRetryAttempt(generation, messageID, 1);
    });
}

void ChatTimelineScrollController::runFocusRetryAttempt(quint64 generation, QUuid messageID, int attempt)
{
    if (generation != m_focusRetryGeneration)
        return; // cancelled
    if (pendingFocus() != messageID) {
        m_focusRetryRunning = false;
        return;
    }
    if (m_model.hasRenderedMessageRow(messageID))
        scrollIfPresent(messageID, ChatScrollEdge::centre, true);
    // The generation is compared again because the scroll can lead to a new visible range, which
    // may consume the focus and cancel this retry. The running flag then belongs to a newer
    // generation and is left alone.
    if (attempt >= focusRetryAttempts || generation != m_focusRetryGeneration) {
        if (generation == m_focusRetryGeneration)
            m_focusRetryRunning = false;
        return;
    }
    const std::weak_ptr<ChatTimelineScrollController *> alive = m_alive;
    m_scheduler.postAfter(focusRetryInterval, [this, alive, generation, messageID, attempt] {
        if (!alive.expired())
            runFocusRetryAttempt(generation, messageID, attempt + 1);
    });
}

void ChatTimelineScrollController::scrollToLatestMessage(bool animated)
{
    if (const auto last = m_model.selectedConversationLastMessageID())
        scrollIfPresent(*last, ChatScrollEdge::bottom, animated);
}

void ChatTimelineScrollController::autoLoadOlderMessagesIfNeeded(const QUuid &anchorID)
{
    if (m_settling.isSettling())
        return;
    const ConversationPaginationState pagination = m_model.selectedConversationPaginationState();
    if (!pagination.hasOlderMessages || pagination.isLoadingOlderMessages || pagination.loadErrorMessage)
        return;
    // If row A is still the first row after its load, its return into view does not load again.
    if (m_lastAutoLoadAnchorMessageID == anchorID)
        return;
    if (pendingFocus())
        return;
    // Both ids are stored before the load, so a loading change reported during the call already
    // finds its anchor.
    m_lastAutoLoadAnchorMessageID = anchorID;
    m_pendingOlderMessagesAnchorID = anchorID;
    m_model.loadOlderMessages();
}

void ChatTimelineScrollController::restoreOlderMessagesAnchor()
{
    const auto anchor = m_pendingOlderMessagesAnchorID;
    if (!anchor)
        return;
    m_pendingOlderMessagesAnchorID.reset();
    scrollIfPresent(*anchor, ChatScrollEdge::top, false);
}

void ChatTimelineScrollController::consumePendingConversationFocusIfNeeded(const QUuid &rowID)
{
    if (!m_conversationID || pendingFocus() != rowID)
        return;
    m_model.consumePendingChatMessageFocus(*m_conversationID, std::nullopt);
    cancelFocusRetry();
}

void ChatTimelineScrollController::scrollIfPresent(const QUuid &messageID, ChatScrollEdge edge, bool animated)
{
    if (m_view.hasRow(messageID))
        m_view.scrollToRow(messageID, edge, animated);
}

void ChatTimelineScrollController::cancelFocusRetry()
{
    ++m_focusRetryGeneration;
    m_focusRetryRunning = false;
}

std::optional<QUuid> ChatTimelineScrollController::pendingFocus() const
{
    if (!m_conversationID)
        return std::nullopt;
    return m_model.pendingChatMessageFocus(*m_conversationID, std::nullopt);
}

} // namespace kavlo
