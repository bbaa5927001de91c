/*
 * Turns reports about replies, loading and visible rows into scroll calls on the view and load
 * calls on the model. Showing a thread stores both ids first, because the focus lookup returns
 * nothing without them, and then positions the list at a focus or at the latest reply. Paging is a
 * round trip: the first row coming into view is kept as an anchor, a load is requested, and the
 * end of loading scrolls back to that anchor.
 */
#include "KavloFeatures/Chat/Screen/ChatThreadScrollController.h"

namespace kavlo {

ChatThreadScrollController::ChatThreadScrollController(
    ChatScrollModel &model, ChatScrollView &view, ChatScrollScheduler &scheduler)
    : m_model(model)
    , m_view(view)
    , m_settling(scheduler)
{
}

ChatThreadScrollController::~ChatThreadScrollController() = default;

void ChatThreadScrollController::threadShown(const QUuid &conversationID, const QUuid &rootMessageID)
{
    m_conversationID = conversationID;
    m_rootMessageID = rootMessageID;
    // Resetting after the positioning would undo it: the suppress flag would be cleared and the
    // restart would void the two settling turns.
    resetThreadScrollState();
    prepareThreadInitialPositioning();
}

void ChatThreadScrollController::pendingFocusChanged()
{
    applyPendingThreadFocusIfPossible();
}

void ChatThreadScrollController::lastReplyChanged()
{
    if (applyPendingThreadFocusIfPossible())
        return;
    // An applied focus spends its one skip here, so the next reply change does not pull the list
    // down to the bottom.
    if (m_suppressNextThreadAutoScroll)
        m_suppressNextThreadAutoScroll = false;
    else
        scrollToLatestThreadMessage(true);
}

void ChatThreadScrollController::replyCountChanged()
{
    applyPendingThreadFocusIfPossible();
}

void ChatThreadScrollController::loadingOlderMessagesChanged(bool wasLoading, bool isLoading)
{
    if (wasLoading && !isLoading)
        restoreOlderThreadMessagesAnchor();
}

void ChatThreadScrollController::visibleRowsChanged(const QList<QUuid> &visibleRowIDs)
{
    QList<QUuid> cameIntoView;
    for (const QUuid &id : visibleRowIDs) {
        if (!m_visibleRows.contains(id) && !cameIntoView.contains(id))
            cameIntoView.append(id);
    }
    m_visibleRows = QSet<QUuid>(visibleRowIDs.cbegin(), visibleRowIDs.cend());
    if (!m_rootMessageID)
        return;
    for (const QUuid &id : cameIntoView) {
        if (m_model.selectedThreadFirstRowID() == id)
            autoLoadOlderThreadMessagesIfNeeded(id);
    }
}

void ChatThreadScrollController::retryOlderMessages()
{
    // The last auto-load id is left alone: a retry loads directly and does not pass the check that
    // allows one automatic load per anchor.
    if (const auto first = m_model.selectedThreadFirstRowID())
        m_pendingOlderThreadMessagesAnchorID = *first;
    m_model.loadOlderThreadMessages();
}

void ChatThreadScrollController::resetThreadScrollState()
{
    m_pendingOlderThreadMessagesAnchorID.reset();
    m_lastAutoLoadThreadAnchorMessageID.reset();
    m_suppressNextThreadAutoScroll = false;
    m_settling.restart();
    m_visibleRows.clear();
}

void ChatThreadScrollController::prepareThreadInitialPositioning()
{
    if (applyPendingThreadFocusIfPossible())
        return;
    if (pendingFocus()) {
        // The focused reply is not loaded yet: stay where the list opens and let the focus apply
        // when the replies change.
        m_settling.end();
        return;
    }
    scrollToLatestThreadMessage(false);
    m_settling.settleAfterLayout();
}

bool ChatThreadScrollController::applyPendingThreadFocusIfPossible()
{
    if (!m_conversationID || !m_rootMessageID)
        return false;
    const auto focus = pendingFocus();
    if (!focus)
        return false;
    // The root is accepted without a row lookup; another focus waits until the model has its row.
    if (*focus != *m_rootMessageID && !m_model.selectedThreadHasRow(*focus))
        return false;
    const auto consumed = m_model.consumePendingChatMessageFocus(*m_conversationID, m_rootMessageID);
    if (!consumed)
        return false;
    scrollIfPresent(*consumed, ChatScrollEdge::centre, true);
    m_suppressNextThreadAutoScroll = true;
    m_settling.end();
    return true;
}

void ChatThreadScrollController::scrollToLatestThreadMessage(bool animated)
{
    if (!m_rootMessageID)
        return;
    // With no last row the target falls back to the root message.
    const QUuid target = m_model.selectedThreadLastRowID().value_or(*m_rootMessageID);
    scrollIfPresent(target, ChatScrollEdge::bottom, animated);
}

void ChatThreadScrollController::autoLoadOlderThreadMessagesIfNeeded(const QUuid &anchorID)
{
    if (m_settling.isSettling())
        return;
    const ConversationPaginationState pagination = m_model.selectedThreadPaginationState();
    if (!pagination.hasOlderMessages || pagination.isLoadingOlderMessages || pagination.loadErrorMessage)
        return;
    // If a load ends with row A still first, A coming into view again does not request another
    // load.
    if (m_lastAutoLoadThreadAnchorMessageID == anchorID)
        return;
    m_lastAutoLoadThreadAnchorMessageID = anchorID;
    m_pendingOlderThreadMessagesAnchorID = anchorID;
    m_model.loadOlderThreadMessages();
}

void ChatThreadScrollController::restoreOlderThreadMessagesAnchor()
{
    const auto anchor = m_pendingOlderThreadMessagesAnchorID;
    if (!anchor)
        return;
    // Cleared before scrolling, so one load restores the position once. The top edge leaves the
    // newly loaded replies above the row that was first before.
    m_pendingOlderThreadMessagesAnchorID.reset();
    scrollIfPresent(*anchor, ChatScrollEdge::top, false);
}

void ChatThreadScrollController::scrollIfPresent(const QUuid &messageID, ChatScrollEdge edge, bool animated)
{
    if (m_view.hasRow(messageID))
        m_view.scrollToRow(messageID, edge, animated);
}

std::optional<QUuid> ChatThreadScrollController::pendingFocus() const
{
    if (!m_conversationID || !m_rootMessageID)
        return std::nullopt;
    return m_model.pendingChatMessageFocus(*m_conversationID, m_rootMessageID);
}

} // namespace kavlo
