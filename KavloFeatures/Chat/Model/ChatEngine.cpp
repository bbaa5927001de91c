#include "KavloFeatures/Chat/Model/ChatEngine.h"

#include "KavloCore/Services/BackendReachability.h"
#include "KavloCore/Services/ConversationRepository.h"

#include <algorithm>

namespace kavlo {

ChatEngine::ChatEngine(ChatEngineHost &host, Clock &clock, ChatEngineDurations durations, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_clock(clock)
    , m_durations(durations)
    , m_conversations(new ConversationListModel(this))
    , m_batcher(clock, [this](QList<ConversationEvent> batch) { applyConversationEvents(batch); })
{
    using ChatHooks = LiveUpdatesSubscription<ConversationEvent>::Hooks;
    m_chatSubscription
        = std::make_unique<LiveUpdatesSubscription<ConversationEvent>>(LiveUpdatesStream::chat, host, clock,
            durations.resubscribeDelay, QStringLiteral("Live updates paused"), QStringLiteral("bolt.horizontal.circle"),
            ChatHooks {
                [this](const QUuid &workspaceID) {
                    // What the stream reads, it reads after every copy heard by now.
                    m_liveUpdatesReadBegan = readStartsNow().order;
                    return m_host.conversationRepository().conversationEvents(workspaceID, liveUpdatesBaseline());
                },
                [this](ConversationEvent event) { m_batcher.enqueueConversationEvent(std::move(event)); },
                [this] {
                    // A new stream reads from the baseline: whole until it says otherwise.
                    m_batcher.clear();
                    m_liveUpdatesInTouch = true;
                },
                [this] { m_batcher.flushPendingConversationEvents(); },
                [this] { emit liveUpdatesPauseDetailChanged(); },
                {},
            });
    // Settling reads that wait for the backend go on once it has answered any request.
    if (BackendReachability *reachability = host.backendReachability())
        connect(reachability, &BackendReachability::reached, this, &ChatEngine::noteBackendReached);
}

ChatEngine::~ChatEngine()
{
    m_tasks.cancelAll();
    for (const TaskHandle &task : std::as_const(m_typingExpiryTaskByConversation))
        task.cancel();
    m_chatSubscription->stop();
    m_batcher.clear();
}

// Change scope ------------------------------------------------------------------------------------

void ChatEngine::endChange()
{
    // What an operation did to the sends of a conversation is decided once, as the operation ends and
    // while its scope is still open: views hear of the outcome only, and a decision that asks for
    // another is taken in the same round.
    while (m_changeDepth == 1 && !m_conversationsToReconcile.isEmpty()) {
        const QUuid conversationID = *m_conversationsToReconcile.cbegin();
        m_conversationsToReconcile.erase(m_conversationsToReconcile.cbegin());
        decideSends(conversationID);
    }
    if (--m_changeDepth > 0)
        return;
    // Signals may reach code that starts another operation; it opens a scope of its own.
    m_conversations->publish();
    for (const QUuid &id : std::exchange(m_changedTimelines, {}))
        emit messagesChanged(id);
    for (const QUuid &id : std::exchange(m_changedThreads, {}))
        emit threadMessagesChanged(id);
    for (const QUuid &id : std::exchange(m_changedPaginations, {}))
        emit messagePaginationChanged(id);
    for (const QUuid &id : std::exchange(m_changedThreadPaginations, {}))
        emit threadPaginationChanged(id);
    for (const QUuid &id : std::exchange(m_changedUnreadThreadReplies, {}))
        emit unreadThreadRepliesChanged(id);
    for (const QUuid &id : std::exchange(m_changedTyping, {}))
        emit typingExpirationsChanged(id);
    if (std::exchange(m_activeThreadChanged, false))
        emit activeThreadRootMessageIDChanged();
    if (std::exchange(m_deliveryStatesChanged, false))
        emit messageDeliveryStatesChanged();
    if (std::exchange(m_renderInvalidated, false))
        emit renderStateInvalidated();
}

void ChatEngine::markConversationDirty(const QUuid &conversationID)
{
    m_dirtyConversationRenderConversationIDs.insert(conversationID);
    m_renderInvalidated = true;
}

void ChatEngine::markThreadDirty(const QUuid &rootMessageID)
{
    m_dirtyThreadRenderRootMessageIDs.insert(rootMessageID);
    m_renderInvalidated = true;
}

void ChatEngine::noteMessagesChanged(const QUuid &conversationID)
{
    m_changedTimelines.insert(conversationID);
}

void ChatEngine::noteThreadMessagesChanged(const QUuid &rootMessageID)
{
    m_changedThreads.insert(rootMessageID);
}

void ChatEngine::setMessagePagination(const QUuid &conversationID, const ConversationPaginationState &state)
{
    auto &held = m_messagePaginationByConversation[conversationID];
    if (held == state)
        return;
    held = state;
    m_changedPaginations.insert(conversationID);
}

void ChatEngine::setThreadPagination(const QUuid &rootMessageID, const ConversationPaginationState &state)
{
    auto &held = m_threadPaginationByRootMessageID[rootMessageID];
    if (held == state)
        return;
    held = state;
    m_changedThreadPaginations.insert(rootMessageID);
}

void ChatEngine::setDeliveryState(const QUuid &messageID, std::optional<MessageDeliveryState> state)
{
    if (state) {
        const auto held = m_messageDeliveryStates.constFind(messageID);
        if (held != m_messageDeliveryStates.cend() && *held == *state)
            return;
        m_messageDeliveryStates.insert(messageID, *state);
    } else if (!m_messageDeliveryStates.remove(messageID)) {
        return;
    }
    m_deliveryStatesChanged = true;
}

void ChatEngine::takeDirtyRenderMarks(QSet<QUuid> *conversationIDs, QSet<QUuid> *threadRootIDs)
{
    if (conversationIDs)
        *conversationIDs = std::exchange(m_dirtyConversationRenderConversationIDs, {});
    if (threadRootIDs)
        *threadRootIDs = std::exchange(m_dirtyThreadRenderRootMessageIDs, {});
}

bool ChatEngine::isSelected(const QUuid &conversationID) const
{
    return m_host.selectedConversationID() == conversationID;
}

bool ChatEngine::isOwn(const Message &message) const
{
    const auto user = m_host.currentUserID();
    return user && *user == message.authorID();
}

// Installing and clearing ------------------------------------------------------------------------

void ChatEngine::installWorkspace(ChatWorkspaceSnapshot snapshot)
{
    const ChangeScope scope(*this);
    const bool sameWorkspace = m_installedWorkspaceID == snapshot.workspaceID;
    QSet<QUuid> listed;
    for (const Conversation &conversation : std::as_const(snapshot.conversations))
        listed.insert(conversation.id());
    const ConversationStreamBaseline baseline = ConversationStreamBaseline::readBefore(snapshot.conversations);
    const KeptThroughInstall kept = keptThroughInstall(snapshot, sameWorkspace, listed, baseline.messagesFloor());
    dropPendingSends(kept.droppedSends, {});
    if (!sameWorkspace) {
        forgetSendFollowUps();
        m_firstSeenOwnTexts.clear();
        m_messagesThatEndedSends.clear();
        // Another workspace may be on another backend, whose clock this one's times say nothing of.
        m_backendClock.reset();
        m_givenBackendTimes.reset();
        m_heardAt.clear();
        m_heardFromStream.clear();
    }
    // A read mark still owed stays owed, and the count the snapshot read without it counts only what
    // was stored after the mark: the teammates' messages after its time, where the snapshot's page
    // reaches back to it; else no more than the count shown.
    m_owedReadMarks.removeIf([&](const auto &owed) { return !sameWorkspace || !listed.contains(owed.key()); });
    m_toldReadTimes.removeIf([&](const auto &told) { return !sameWorkspace || !listed.contains(told.key()); });
    for (Conversation &conversation : snapshot.conversations) {
        const auto owed = m_owedReadMarks.constFind(conversation.id());
        if (owed == m_owedReadMarks.cend())
            continue;
        if (const std::optional<qint64> after = unreadAfterReadMark(conversation.id(), owed->readThrough, snapshot))
            conversation.unreadCount = std::min(conversation.unreadCount, *after);
        else if (const Conversation *shown = m_conversations->find(conversation.id()))
            conversation.unreadCount = std::min(conversation.unreadCount, shown->unreadCount);
    }
    // The conversations' last activity is the backend's time of their newest message.
    for (const Conversation &conversation : std::as_const(snapshot.conversations))
        noteBackendTime(conversation.lastActivityAt);

    m_installedWorkspaceID = snapshot.workspaceID;
    m_conversations->replaceAll(snapshot.conversations);
    resetPerConversationState();
    installTimelines(snapshot, kept);
    m_liveUpdatesSince = baseline.messagesSince;
    m_messagePaginationByConversation = snapshot.paginationByConversation;
    for (const QUuid &id : m_messagePaginationByConversation.keys())
        m_changedPaginations.insert(id);

    m_pendingMessageSends = kept.sends;
    // Own messages still unclaimed stay so in the same workspace, also those its pages no longer
    // show: a reload that takes a message out of view says nothing of whose copy it is.
    m_unclaimedOwnMessages.removeIf(
        [&](const auto &held) { return !sameWorkspace || !listed.contains(held.value().conversationID); });
    if (m_messageDeliveryStates != kept.states) {
        m_messageDeliveryStates = kept.states;
        m_deliveryStatesChanged = true;
    }
    for (const Conversation &conversation : std::as_const(snapshot.conversations)) {
        m_authoritativeUnreadCoverageByConversation.insert(conversation.id(), conversation.lastActivityAt);
        noteBackendActivity(conversation.id(), conversation.lastActivityAt);
    }
    // The paused banner goes: a new workspace starts with live updates running.
    m_chatSubscription->setPauseDetail(std::nullopt);
    // The kept sends meet what the snapshot brought: a stored copy among it, or an unclaimed
    // message that can now be told apart.
    QSet<QUuid> awaiting;
    for (const PendingMessageSend &send : std::as_const(m_pendingMessageSends))
        awaiting.insert(send.conversationID);
    for (const QUuid &conversationID : std::as_const(awaiting))
        offerOwnMessages(conversationID, kept.unheldBySnapshot.value(conversationID));
}

std::optional<qint64> ChatEngine::unreadAfterReadMark(
    const QUuid &conversationID, Timestamp readThrough, const ChatWorkspaceSnapshot &snapshot) const
{
    const auto page = snapshot.messagesByConversation.constFind(conversationID);
    if (page == snapshot.messagesByConversation.cend())
        return std::nullopt;
    // A page cut after the mark's time leaves older messages after it unread and unseen.
    if (const auto paging = snapshot.paginationByConversation.constFind(conversationID);
        paging != snapshot.paginationByConversation.cend() && paging->hasOlderMessages
        && (!paging->oldestLoadedAt || readThrough < *paging->oldestLoadedAt))
        return std::nullopt;
    QSet<QUuid> counted;
    const auto count = [&](const Message &message) {
        if (readThrough < message.createdAt && !isOwn(message) && !m_pendingMessageSends.contains(message.id()))
            counted.insert(message.id());
    };
    for (const Message &message : *page)
        count(message);
    // What is held since the mark and the page lacks committed after its read (the old stream brought it).
    if (const MessageTimeline *timeline = messages(conversationID)) {
        for (qsizetype i = timeline->indexAtOrAfter(readThrough, QUuid()); i < timeline->size(); ++i)
            count(timeline->at(i));
    }
    return counted.size();
}

ChatEngine::KeptThroughInstall ChatEngine::keptThroughInstall(
    ChatWorkspaceSnapshot &snapshot, bool sameWorkspace, const QSet<QUuid> &listed, Timestamp floor) const
{
    KeptThroughInstall kept;
    // Sends that survive: same workspace, conversation still listed. Their local rows go back into
    // the new timelines; the rest are dropped.
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        if (sameWorkspace && listed.contains(send->conversationID))
            kept.sends.insert(send.key(), *send);
        else
            kept.droppedSends.append(send.key());
    }
    // A running send's row may show a stored message standing in for it: that row is kept.
    for (const PendingMessageSend &send : std::as_const(kept.sends)) {
        const auto machine = m_sends.constFind(send.localMessageID);
        const QUuid rowID = machine != m_sends.cend() && machine->standIn ? *machine->standIn : send.localMessageID;
        if (const MessageTimeline *timeline = messages(send.conversationID)) {
            if (const Message *row = timeline->find(rowID))
                kept.rows.insert(rowID, *row);
        }
        if (const auto state = m_messageDeliveryStates.constFind(rowID); state != m_messageDeliveryStates.cend())
            kept.states.insert(rowID, *state);
    }
    if (!sameWorkspace)
        return kept;
    // Decided while the views' lists still stand: a page's message keeps the copy shown where that
    // is the newer version (an edit the old stream brought after the page was read) and the
    // attachments and mentions shown where the page could not read them, with the page's count of a
    // root's replies, on which the replies kept count; and the own messages no list held are news
    // that sends awaiting their stored copies are offered once the snapshot is in.
    for (auto page = snapshot.messagesByConversation.begin(); page != snapshot.messagesByConversation.end(); ++page) {
        for (Message &message : *page) {
            const qint64 replies = message.replyCount;
            message = heldVersionOf(message, snapshot.readBegan);
            message.replyCount = replies;
        }
        if (!listed.contains(page.key()))
            continue;
        if (QList<Message> unheld = unheldOwnMessages(page.key(), *page); !unheld.isEmpty())
            kept.unheldBySnapshot.insert(page.key(), std::move(unheld));
    }
    // Stored messages held since the baseline's floor that the pages lack may have committed after
    // their page was read (the old stream brought them, or the user's own send): they stay where
    // they show. Older ones a page lacks were there to read, so the backend no longer has them; so
    // were those before a page's oldest message, which the page left for the older pages.
    for (const QUuid &conversationID : listed) {
        const MessageTimeline *timeline = messages(conversationID);
        if (!timeline)
            continue;
        Timestamp from = floor;
        if (const auto paging = snapshot.paginationByConversation.constFind(conversationID);
            paging != snapshot.paginationByConversation.cend() && paging->hasOlderMessages && paging->oldestLoadedAt)
            from = std::max(from, *paging->oldestLoadedAt);
        for (qsizetype i = timeline->indexAtOrAfter(from, QUuid()); i < timeline->size(); ++i) {
            const Message &held = timeline->at(i);
            if (!kept.rows.contains(held.id()) && !kept.sends.contains(held.id()))
                kept.carried.append(held);
        }
    }
    return kept;
}

void ChatEngine::installTimelines(const ChatWorkspaceSnapshot &snapshot, const KeptThroughInstall &kept)
{
    // The snapshot's pages replace the timelines; only those and the kept rows are news to views.
    m_messagesByConversation.clear();
    for (auto page = snapshot.messagesByConversation.cbegin(); page != snapshot.messagesByConversation.cend(); ++page) {
        MessageTimeline &timeline = m_messagesByConversation[page.key()];
        timeline.mergePage(*page, true);
        noteStoredMessages(*page);
        m_firstPageLoadedConversationIDs.insert(page.key());
        noteMessagesChanged(page.key());
    }
    // A kept stored message the page brought again is the page's, which is newer. A kept reply goes
    // back into its thread's list as well, where its row (and its Retry) shows when the thread opens.
    for (const Message &row : std::as_const(kept.rows)) {
        const bool unsent = kept.sends.contains(row.id());
        MessageTimeline &timeline = m_messagesByConversation[row.conversationID()];
        if (!timeline.contains(row.id())) {
            if (unsent)
                timeline.upsertUnsent(row);
            else
                timeline.upsert(row);
            noteMessagesChanged(row.conversationID());
        }
        if (row.parentMessageID) {
            MessageTimeline &thread = m_threadMessagesByRootMessageID[*row.parentMessageID];
            if (unsent)
                thread.upsertUnsent(row);
            else
                thread.upsert(row);
            noteThreadMessagesChanged(*row.parentMessageID);
        }
    }
    for (const Message &row : std::as_const(kept.carried)) {
        MessageTimeline &timeline = m_messagesByConversation[row.conversationID()];
        if (!timeline.contains(row.id())) {
            timeline.upsert(row);
            noteMessagesChanged(row.conversationID());
        }
    }
}

void ChatEngine::clearWorkspace()
{
    const ChangeScope scope(*this);
    m_chatSubscription->stop();
    dropPendingSends(m_pendingMessageSends.keys(), {});
    m_unclaimedOwnMessages.clear();
    m_firstSeenOwnTexts.clear();
    m_messagesThatEndedSends.clear();
    m_backendClock.reset();
    m_givenBackendTimes.reset();
    m_heardAt.clear();
    m_heardFromStream.clear();
    m_owedReadMarks.clear();
    m_toldReadTimes.clear();
    m_owedReadMarksWake.cancel();
    forgetSendFollowUps();
    m_installedWorkspaceID.reset();
    m_liveUpdatesSince.reset();
    m_conversations->replaceAll({});
    resetPerConversationState();
    for (const QUuid &id : m_messagesByConversation.keys())
        noteMessagesChanged(id);
    m_messagesByConversation.clear();
    if (!m_messageDeliveryStates.isEmpty()) {
        m_messageDeliveryStates.clear();
        m_deliveryStatesChanged = true;
    }
    m_chatSubscription->setPauseDetail(std::nullopt);
}

void ChatEngine::resetPerConversationState()
{
    // Work started before compares the generation and drops its result; events queued for the
    // old lists go with them.
    m_batcher.clear();
    ++m_workspaceGeneration;
    m_firstPageLoadedConversationIDs.clear();
    for (const QUuid &id : m_messagePaginationByConversation.keys())
        m_changedPaginations.insert(id);
    m_messagePaginationByConversation.clear();
    if (m_activeThreadRootMessageID) {
        m_activeThreadRootMessageID.reset();
        m_activeThreadChanged = true;
    }
    for (const QUuid &id : m_threadMessagesByRootMessageID.keys())
        noteThreadMessagesChanged(id);
    m_threadMessagesByRootMessageID.clear();
    m_threadPaginationByRootMessageID.clear();
    for (const QUuid &id : m_unreadThreadReplyRootMessageIDsByConversation.keys())
        m_changedUnreadThreadReplies.insert(id);
    m_unreadThreadReplyRootMessageIDsByConversation.clear();
    for (const QUuid &id : m_typingExpirationsByConversation.keys())
        m_changedTyping.insert(id);
    m_typingExpirationsByConversation.clear();
    for (const TaskHandle &task : std::exchange(m_typingExpiryTaskByConversation, {}))
        task.cancel();
    m_inFlightReadStateSyncConversationIDs.clear();
    m_readStateSyncSuppressedConversationIDs.clear();
    m_lastKnownConversationActivityByID.clear();
    m_backendActivityByConversation.clear();
    m_authoritativeUnreadCoverageByConversation.clear();
    m_dirtyConversationRenderConversationIDs.clear();
    m_dirtyThreadRenderRootMessageIDs.clear();
    m_accessRecoveryConversationIDs.clear();
    m_inFlightConversationHydrationIDs.clear();
    m_inFlightThreadHydrationRootMessageIDs.clear();
    m_inFlightConversationAccessRefreshIDs.clear();
    m_renderInvalidated = true;
}

void ChatEngine::stopLiveUpdates()
{
    m_chatSubscription->stop();
    m_batcher.clear();
}

void ChatEngine::markAllConversationRenderStateDirty()
{
    const ChangeScope scope(*this);
    for (const Conversation &conversation : m_conversations->conversations())
        markConversationDirty(conversation.id());
    for (const QUuid &rootMessageID : m_threadMessagesByRootMessageID.keys())
        markThreadDirty(rootMessageID);
}

void ChatEngine::startLiveUpdates(const QUuid &workspaceID)
{
    m_chatSubscription->start(workspaceID);
}

std::optional<ConversationStreamBaseline> ChatEngine::liveUpdatesBaseline() const
{
    if (!m_liveUpdatesSince)
        return std::nullopt;
    return ConversationStreamBaseline { m_conversations->conversations(), *m_liveUpdatesSince };
}

const std::optional<QString> &ChatEngine::liveUpdatesPauseDetail() const
{
    return m_chatSubscription->pauseDetail();
}

void ChatEngine::retryChatLiveUpdates()
{
    m_chatSubscription->retryOpenWorkspace();
}

// Conversations ----------------------------------------------------------------------------------

void ChatEngine::sortConversationsByActivity()
{
    const ChangeScope scope(*this);
    m_conversations->sortByActivity();
}

void ChatEngine::upsertConversationLocally(const Conversation &conversation, bool shouldSortConversations)
{
    const ChangeScope scope(*this);
    if (Conversation *held = m_conversations->find(conversation.id())) {
        const Timestamp previousActivity = held->lastActivityAt;
        const bool renamed = held->name != conversation.name;
        Conversation merged = conversation;
        merged.lastActivityAt = std::max(conversation.lastActivityAt, previousActivity);
        const bool movedForward = merged.lastActivityAt > previousActivity;
        *held = std::move(merged);
        if (shouldSortConversations && (movedForward || renamed))
            m_conversations->sortByActivity();
        return;
    }
    m_conversations->append(conversation);
    if (shouldSortConversations)
        m_conversations->sortByActivity();
}

void ChatEngine::removeConversationLocally(const QUuid &conversationID)
{
    const ChangeScope scope(*this);
    const Conversation *removed = m_conversations->find(conversationID);
    const MessageTimeline *timeline = messages(conversationID);
    std::optional<Timestamp> lastLoaded;
    if (timeline && !timeline->isEmpty())
        lastLoaded = timeline->last().createdAt;
    if (removed) {
        m_lastKnownConversationActivityByID.insert(
            conversationID, lastLoaded ? std::max(removed->lastActivityAt, *lastLoaded) : removed->lastActivityAt);
    } else if (lastLoaded) {
        m_lastKnownConversationActivityByID.insert(conversationID, *lastLoaded);
    }

    QList<QUuid> messageIDs;
    if (timeline) {
        messageIDs.reserve(timeline->size());
        for (qsizetype i = 0; i < timeline->size(); ++i)
            messageIDs.append(timeline->at(i).id());
    }
    if (m_activeThreadRootMessageID && timeline && timeline->contains(*m_activeThreadRootMessageID))
        closeThread();

    m_conversations->remove(conversationID);
    if (m_messagesByConversation.remove(conversationID))
        noteMessagesChanged(conversationID);
    m_firstPageLoadedConversationIDs.remove(conversationID);
    if (m_messagePaginationByConversation.remove(conversationID))
        m_changedPaginations.insert(conversationID);
    m_authoritativeUnreadCoverageByConversation.remove(conversationID);
    m_backendActivityByConversation.remove(conversationID);
    if (m_unreadThreadReplyRootMessageIDsByConversation.remove(conversationID))
        m_changedUnreadThreadReplies.insert(conversationID);
    if (m_typingExpirationsByConversation.remove(conversationID))
        m_changedTyping.insert(conversationID);
    m_dirtyConversationRenderConversationIDs.remove(conversationID);

    QList<PendingComposerAttachmentDraft> composerFiles = m_host.discardComposerState(conversationID);
    QList<QUuid> sends;
    for (const PendingMessageSend &send : std::as_const(m_pendingMessageSends)) {
        if (send.conversationID == conversationID)
            sends.append(send.localMessageID);
    }
    dropPendingSends(sends, std::move(composerFiles));
    m_unclaimedOwnMessages.removeIf([&](const auto &held) { return held.value().conversationID == conversationID; });
    m_firstSeenOwnTexts.removeIf([&](const auto &seen) { return seen.value().conversationID == conversationID; });
    m_messagesThatEndedSends.removeIf([&](const auto &ended) { return ended.value() == conversationID; });
    // Its settling reads' failures go with it (they count until a read of the place is answered).
    m_settlingReadTries.removeIf([&](const auto &tries) { return tries.key().first == conversationID; });
    m_settlingReadsAwaitingConnection.removeIf([&](const SettleScope &scope) { return scope.first == conversationID; });
    for (const QUuid &id : std::as_const(messageIDs))
        setDeliveryState(id, std::nullopt);

    m_inFlightConversationHydrationIDs.remove(conversationID);
    for (const QUuid &id : std::as_const(messageIDs)) {
        m_inFlightThreadHydrationRootMessageIDs.remove(id);
        if (m_threadMessagesByRootMessageID.remove(id))
            noteThreadMessagesChanged(id);
        if (m_threadPaginationByRootMessageID.remove(id))
            m_changedThreadPaginations.insert(id);
        m_dirtyThreadRenderRootMessageIDs.remove(id);
    }
    m_renderInvalidated = true;

    m_inFlightConversationAccessRefreshIDs.remove(conversationID);
    m_inFlightReadStateSyncConversationIDs.remove(conversationID);
    m_owedReadMarks.remove(conversationID);
    m_toldReadTimes.remove(conversationID);
    m_readStateSyncSuppressedConversationIDs.remove(conversationID);
    m_accessRecoveryConversationIDs.remove(conversationID);
    if (isSelected(conversationID))
        m_host.selectDashboard();
}

} // namespace kavlo
