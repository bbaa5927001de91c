// Read state of conversations (with the notifications of a conversation read), and recovery when
// access to a conversation is lost.

#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ChatFailureClassifier.h"

#include <QPointer>

namespace kavlo {

namespace {

//! When the newest message the timeline holds that the backend stored was created: a row still
//! being sent is dated here, by this machine's clock, and says nothing of what the backend has read.
std::optional<Timestamp> newestStoredMessageTime(
    const MessageTimeline *timeline, const QHash<QUuid, PendingMessageSend> &pendingSends)
{
    if (!timeline)
        return std::nullopt;
    for (qsizetype index = timeline->size() - 1; index >= 0; --index) {
        if (!pendingSends.contains(timeline->at(index).id()))
            return timeline->at(index).createdAt;
    }
    return std::nullopt;
}

} // namespace

void ChatEngine::markConversationReadLocally(const QUuid &conversationID)
{
    Conversation *listed = m_conversations->find(conversationID);
    if (!listed)
        return;
    const ChangeScope scope(*this);
    listed->unreadCount = 0;
    m_lastKnownConversationActivityByID.insert(conversationID, backendActivity(*listed));
    markConversationDirty(conversationID);
}

void ChatEngine::syncConversationReadState(const QUuid &conversationID, bool shouldShowToast)
{
    const auto user = m_host.currentUserID();
    if (!user || m_inFlightReadStateSyncConversationIDs.contains(conversationID))
        return;
    m_inFlightReadStateSyncConversationIDs.insert(conversationID);
    const QUuid userID = *user;
    const Timestamp readThrough = readThroughNow(conversationID);
    m_tasks.start([this, conversationID, userID, shouldShowToast, readThrough](std::stop_token) {
        return runReadStateSync(conversationID, userID, shouldShowToast, readThrough, false);
    });
}

Timestamp ChatEngine::readThroughNow(const QUuid &conversationID) const
{
    // Only the backend's times: a row still being sent is dated here, and a read mark up to it
    // would count as read what teammates post meanwhile.
    Timestamp newest = ConversationStreamBaseline::distantPast;
    if (const auto covered = m_authoritativeUnreadCoverageByConversation.constFind(conversationID);
        covered != m_authoritativeUnreadCoverageByConversation.cend())
        newest = *covered;
    if (const std::optional<Timestamp> stored
        = newestStoredMessageTime(messages(conversationID), m_pendingMessageSends))
        newest = std::max(newest, *stored);
    return newest;
}

QCoro::Task<void> ChatEngine::runReadStateSync(
    QUuid conversationID, QUuid userID, bool shouldShowToast, Timestamp readThrough, bool again)
{
    const QPointer<ChatEngine> self(this);
    std::exception_ptr failure;
    try {
        ConversationRepository &repository = m_host.conversationRepository();
        if (again)
            co_await repository.markConversationReadThrough(conversationID, userID, readThrough);
        else
            co_await repository.markConversationRead(conversationID, userID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Kept until the backend has it: sent again once the backend answers, up to where the user
        // had read then, however long that takes.
        if (handleConversationReadStateFailure(failure, conversationID, shouldShowToast)
            && m_conversations->find(conversationID) && !isReadToldThrough(conversationID, readThrough)) {
            // Each failure in a row waits longer before the next try, so a backend that answers
            // everything but the mark is not sent it on every answer.
            OwedReadMark &owed = m_owedReadMarks[conversationID];
            owed.readThrough = std::max(owed.readThrough, readThrough);
            owed.notBefore = m_clock.steadyNow() + followUpWait(owed.failures);
            ++owed.failures;
        }
        m_inFlightReadStateSyncConversationIDs.remove(conversationID);
        co_return;
    }
    m_readStateSyncSuppressedConversationIDs.remove(conversationID);
    // A mark as the conversation stands covers every mark owed; one sent again covers those up to it.
    if (const auto owed = m_owedReadMarks.constFind(conversationID);
        owed != m_owedReadMarks.cend() && (!again || !(readThrough < owed->readThrough)))
        m_owedReadMarks.erase(owed);
    // A mark sent again leaves the count alone: what came since it was made is still unread.
    const Conversation *listed = m_conversations->find(conversationID);
    if (!again)
        markConversationReadLocally(conversationID);
    if (const auto workspace = workspaceID(conversationID);
        workspace && listed && (!again || listed->unreadCount == 0)) {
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

void ChatEngine::sendOwedReadMarks()
{
    const auto user = m_host.currentUserID();
    if (m_owedReadMarks.isEmpty() || !user)
        return;
    const Clock::SteadyTime now = m_clock.steadyNow();
    std::optional<Clock::SteadyTime> waitingUntil;
    QList<QUuid> covered;
    for (auto owed = m_owedReadMarks.cbegin(); owed != m_owedReadMarks.cend(); ++owed) {
        const QUuid conversationID = owed.key();
        if (now < owed->notBefore) {
            waitingUntil = std::min(waitingUntil.value_or(owed->notBefore), owed->notBefore);
            continue;
        }
        if (m_inFlightReadStateSyncConversationIDs.contains(conversationID))
            continue;
        // Covered by a read the backend told of since (another device's): sending it would move the
        // read position back to the mark's time.
        if (isReadToldThrough(conversationID, owed->readThrough)) {
            covered.append(conversationID);
            continue;
        }
        // Open again: the user reads it as it stands.
        if (isSelected(conversationID)) {
            syncConversationReadState(conversationID, false);
            continue;
        }
        m_inFlightReadStateSyncConversationIDs.insert(conversationID);
        const Timestamp readThrough = owed->readThrough;
        m_tasks.start([this, conversationID, userID = *user, readThrough](std::stop_token) {
            return runReadStateSync(conversationID, userID, false, readThrough, true);
        });
    }
    for (const QUuid &conversationID : std::as_const(covered))
        m_owedReadMarks.remove(conversationID);
    // The backend answers now: a mark still waiting goes once its wait is over. One wake, for the
    // first of them; it sends the marks due and sets the next.
    m_owedReadMarksWake.cancel();
    m_owedReadMarksWake = {};
    if (!waitingUntil)
        return;
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(*waitingUntil - now);
    m_owedReadMarksWake = m_tasks.start([this, wait](std::stop_token stop) -> QCoro::Task<void> {
        return [](ChatEngine *self, std::chrono::microseconds wait, std::stop_token stop) -> QCoro::Task<void> {
            co_await self->m_clock.sleep(wait, stop);
            // Dropped, not cancelled: this body is the one running.
            self->m_owedReadMarksWake = {};
            self->sendOwedReadMarks();
        }(this, wait, std::move(stop));
    });
}

bool ChatEngine::handleConversationReadStateFailure(
    const std::exception_ptr &error, const QUuid &conversationID, bool shouldShowToast)
{
    if (isCancellation(error))
        return false;
    if (isConversationReadStatePolicyError(error)) {
        m_readStateSyncSuppressedConversationIDs.insert(conversationID);
        refreshConversationAccessIfNeeded(conversationID);
        return false;
    }
    if (isConversationAccessDenied(error)) {
        handleConversationAccessDenied(conversationID, true);
        return false;
    }
    if (shouldShowToast) {
        m_host.showToast(
            ToastState::after(QStringLiteral("Unable to update unread state"), failureDescription(error, QString()),
                QStringLiteral("bubble.left.and.bubble.right"), std::chrono::seconds(6)));
    }
    return true;
}

bool ChatEngine::shouldIgnoreStaleReadStateUpdate(
    const Conversation &conversation, qint64 incomingUnreadCount, std::optional<Timestamp> incomingLastReadAt) const
{
    if (incomingUnreadCount > 0 || incomingUnreadCount >= conversation.unreadCount)
        return false;
    // Stale only against the backend's own times: a read time before a row still being sent, which
    // this machine dated, is no older than what the backend counted.
    Timestamp newest = backendActivity(conversation);
    if (const auto known = m_lastKnownConversationActivityByID.constFind(conversation.id());
        known != m_lastKnownConversationActivityByID.cend())
        newest = std::max(newest, *known);
    if (!incomingLastReadAt)
        return true;
    return *incomingLastReadAt < newest;
}

Timestamp ChatEngine::backendActivity(const Conversation &listed) const
{
    // Only the conversation's own times as the backend gave them: a send moves its conversation's
    // last activity to its row's date, which this machine gave (a clock minutes fast dates it
    // minutes ahead), and the backend's clock as learned from another conversation says nothing of
    // what this one held when the backend counted it.
    Timestamp newest = m_backendActivityByConversation.value(listed.id(), ConversationStreamBaseline::distantPast);
    if (const std::optional<Timestamp> stored = newestStoredMessageTime(messages(listed.id()), m_pendingMessageSends))
        newest = std::max(newest, *stored);
    return newest;
}

void ChatEngine::noteBackendActivity(const QUuid &conversationID, Timestamp lastActivityAt)
{
    const auto held = m_backendActivityByConversation.find(conversationID);
    if (held == m_backendActivityByConversation.end())
        m_backendActivityByConversation.insert(conversationID, lastActivityAt);
    else if (*held < lastActivityAt)
        *held = lastActivityAt;
}

bool ChatEngine::isReadToldThrough(const QUuid &conversationID, Timestamp readThrough) const
{
    const auto told = m_toldReadTimes.constFind(conversationID);
    return told != m_toldReadTimes.cend() && !(*told < readThrough);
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
