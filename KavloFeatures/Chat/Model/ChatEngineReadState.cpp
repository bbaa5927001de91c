// Read state of conversations (with the notifications of a conversation read), and recovery when
// access to a conversation is lost.

#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ChatFailureClassifier.h"

#include <QPointer>

namespace kavlo {

void ChatEngine::markConversationReadLocally(const QUuid &conversationID)
{
    Conversation *listed = m_conversations->find(conversationID);
    if (!listed)
        return;
    const ChangeScope scope(*this);
    listed->unreadCount = 0;
    Timestamp newest = listed->lastActivityAt;
    if (const MessageTimeline *timeline = messages(conversationID); timeline && !timeline->isEmpty())
        newest = std::max(newest, timeline->last().createdAt);
    m_lastKnownConversationActivityByID.insert(conversationID, newest);
    markConversationDirty(conversationID);
}

void ChatEngine::syncConversationReadState(const QUuid &conversationID, bool shouldShowToast)
{
    const auto user = m_host.currentUserID();
    if (!user || m_inFlightReadStateSyncConversationIDs.contains(conversationID))
        return;
    m_inFlightReadStateSyncConversationIDs.insert(conversationID);
    const QUuid userID = *user;
    m_tasks.start([this, conversationID, userID, shouldShowToast](
                      std::stop_token) { return runReadStateSync(conversationID, userID, shouldShowToast); });
}

QCoro::Task<void> ChatEngine::runReadStateSync(QUuid conversationID, QUuid userID, bool shouldShowToast)
{
    const QPointer<ChatEngine> self(this);
    std::exception_ptr failure;
    try {
        co_await m_host.conversationRepository().markConversationRead(conversationID, userID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        handleConversationReadStateFailure(failure, conversationID, shouldShowToast);
        m_inFlightReadStateSyncConversationIDs.remove(conversationID);
        co_return;
    }
    m_readStateSyncSuppressedConversationIDs.remove(conversationID);
    markConversationReadLocally(conversationID);
    if (const auto workspace = workspaceID(conversationID)) {
        const SearchResultDestination destination = SearchResultDestination::conversation(conversationID);
        const bool hadUnread = m_host.hasUnreadNotification(destination, *workspace);
        m_host.markNotificationsReadLocally(destination, *workspace);
        if (hadUnread) {
            co_await m_host.syncNotificationReadState(destination, *workspace, shouldShowToast);
            if (!self)
                co_return;
        }
    }
    m_inFlightReadStateSyncConversationIDs.remove(conversationID);
}

void ChatEngine::handleConversationReadStateFailure(
    const std::exception_ptr &error, const QUuid &conversationID, bool shouldShowToast)
{
    if (isCancellation(error))
        return;
    if (isConversationReadStatePolicyError(error)) {
        m_readStateSyncSuppressedConversationIDs.insert(conversationID);
        refreshConversationAccessIfNeeded(conversationID);
        return;
    }
    if (isConversationAccessDenied(error)) {
        handleConversationAccessDenied(conversationID, true);
        return;
    }
    if (shouldShowToast) {
        m_host.showToast(
            ToastState::after(QStringLiteral("Unable to update unread state"), failureDescription(error, QString()),
                QStringLiteral("bubble.left.and.bubble.right"), std::chrono::seconds(6)));
    }
}

bool ChatEngine::shouldIgnoreStaleReadStateUpdate(
    const Conversation &conversation, qint64 incomingUnreadCount, std::optional<Timestamp> incomingLastReadAt) const
{
    if (incomingUnreadCount > 0 || incomingUnreadCount >= conversation.unreadCount)
        return false;
    Timestamp newest = conversation.lastActivityAt;
    if (const MessageTimeline *timeline = messages(conversation.id()); timeline && !timeline->isEmpty())
        newest = std::max(newest, timeline->last().createdAt);
    if (const auto known = m_lastKnownConversationActivityByID.constFind(conversation.id());
        known != m_lastKnownConversationActivityByID.cend())
        newest = std::max(newest, *known);
    if (!incomingLastReadAt)
        return true;
    return *incomingLastReadAt < newest;
}

std::optional<QUuid> ChatEngine::workspaceID(const QUuid &conversationID) const
{
    const Conversation *listed = m_conversations->find(conversationID);
    return listed ? std::optional<QUuid>(listed->workspaceID()) : std::nullopt;
}

// Access recovery ----------------------------------------------------------------------------------

void ChatEngine::refreshConversationAccessIfNeeded(const QUuid &conversationID)
{
    const auto workspace = m_host.selectedWorkspaceID();
    if (!workspace || m_inFlightConversationAccessRefreshIDs.contains(conversationID))
        return;
    m_inFlightConversationAccessRefreshIDs.insert(conversationID);
    const QUuid workspaceID = *workspace;
    const quint64 generation = m_workspaceGeneration;
    m_tasks.start([this, workspaceID, conversationID, generation](
                      std::stop_token) { return runAccessRefresh(workspaceID, conversationID, generation); });
}

QCoro::Task<void> ChatEngine::runAccessRefresh(QUuid workspaceID, QUuid conversationID, quint64 generation)
{
    const QPointer<ChatEngine> self(this);
    std::optional<QList<Conversation>> listed;
    std::exception_ptr failure;
    try {
        listed.emplace(co_await m_host.conversationRepository().conversations(workspaceID));
    } catch (...) {
        failure = std::current_exception();
    }
    // A workspace installed since has its own view of what the user may see (an access recovery
    // reloads whichever workspace is open by then): this answer is older than that, and the key
    // it would clear may be a newer check's.
    if (!self || m_workspaceGeneration != generation)
        co_return;
    m_inFlightConversationAccessRefreshIDs.remove(conversationID);
    if (failure) {
        if (isConversationAccessDenied(failure))
            handleConversationAccessDenied(conversationID, false);
        co_return;
    }
    if (m_host.selectedWorkspaceID() != workspaceID)
        co_return;
    const bool stillListed = std::any_of(listed->cbegin(), listed->cend(),
        [&](const Conversation &conversation) { return conversation.id() == conversationID; });
    if (!stillListed)
        removeConversationLocally(conversationID);
}

void ChatEngine::handleConversationAccessDenied(const QUuid &conversationID, bool shouldShowToast)
{
    const bool recovering = m_accessRecoveryConversationIDs.contains(conversationID);
    removeConversationLocally(conversationID);
    if (shouldShowToast) {
        m_host.showToast(ToastState::after(QStringLiteral("Channel access changed"),
            QStringLiteral("This conversation is no longer available for your account. Reloading workspace data."),
            QStringLiteral("lock.slash"), std::chrono::seconds(6)));
    }
    m_accessRecoveryConversationIDs.insert(conversationID);
    if (recovering)
        return;
    m_tasks.start([this, conversationID](std::stop_token) { return runAccessRecoveryReload(conversationID); });
}

QCoro::Task<void> ChatEngine::runAccessRecoveryReload(QUuid conversationID)
{
    const QPointer<ChatEngine> self(this);
    co_await m_host.reloadWorkspace(m_host.selectedWorkspaceID());
    if (!self)
        co_return;
    m_accessRecoveryConversationIDs.remove(conversationID);
}

} // namespace kavlo
