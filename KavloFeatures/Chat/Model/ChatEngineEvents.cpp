// The receiving end of the conversation change stream: batches of events applied to the
// conversation list, timelines, threads, counts and typing indicators.

#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/MessageOrder.h"

#include <QPointer>

#include <algorithm>

namespace kavlo {

namespace {
constexpr Timestamp distantPast = Timestamp::fromMicrosecondsSinceEpoch(std::numeric_limits<std::int64_t>::min());
} // namespace

const QList<ConversationEvent> &ChatEngine::pendingConversationEvents() const
{
    return m_batcher.pendingConversationEvents();
}

qint64 ChatEngine::stateApplyBatchCount() const
{
    return m_batcher.stateApplyBatchCount();
}

void ChatEngine::enqueueConversationEvent(ConversationEvent event)
{
    m_batcher.enqueueConversationEvent(std::move(event));
}

void ChatEngine::flushPendingConversationEvents()
{
    m_batcher.flushPendingConversationEvents();
}

void ChatEngine::applyConversationEvents(const QList<ConversationEvent> &events)
{
    if (events.isEmpty())
        return;
    const ChangeScope scope(*this);
    bool shouldSort = false;
    for (const ConversationEvent &event : events) {
        applyConversationEvent(event, false);
        switch (event.kind()) {
        case ConversationEvent::Kind::conversationUpserted:
        case ConversationEvent::Kind::conversationRemoved:
        case ConversationEvent::Kind::messageCreated:
            shouldSort = true;
            break;
        default:
            break;
        }
    }
    if (shouldSort)
        m_conversations->sortByActivity();
    advanceLiveUpdatesSince(events);
    // The stream's word that it is subscribed again and has read what it missed: the backend was
    // reached just now. Any other event says nothing of that: a stream that stays up while the
    // backend refuses every read brings typing and teammates' messages all the same. Taken once the
    // batch is in, so that what goes out now (a read mark owed) knows what the batch told (a read
    // made on another device since).
    if (std::any_of(events.cbegin(), events.cend(),
            [](const ConversationEvent &event) { return event.kind() == ConversationEvent::Kind::caughtUp; }))
        noteBackendReached();
}

void ChatEngine::advanceLiveUpdatesSince(const QList<ConversationEvent> &events)
{
    // Delivered in touch, so held: a stream opened later need not read them again. It reads from the
    // newest of them less the look-back, which a row committed after them was stamped within, so
    // that a resubscription reads what the user missed, however long the window has been open. What
    // a stream delivers while out of touch may lie past rows it has not read yet (a live message
    // that came while its catch-up failed): the time stays at the last point known whole until the
    // stream says how far it has delivered everything.
    std::optional<Timestamp> newest;
    const auto reach = [&newest](Timestamp time) {
        if (!newest || *newest < time)
            newest = time;
    };
    for (const ConversationEvent &event : events) {
        switch (event.kind()) {
        case ConversationEvent::Kind::outOfTouch:
            m_liveUpdatesInTouch = false;
            break;
        case ConversationEvent::Kind::caughtUp:
            m_liveUpdatesInTouch = true;
            if (event.deliveredThrough())
                reach(*event.deliveredThrough());
            break;
        case ConversationEvent::Kind::messageCreated:
        case ConversationEvent::Kind::messageUpdated:
            if (m_liveUpdatesInTouch)
                reach(
                    std::max(event.message().createdAt, event.message().updatedAt.value_or(event.message().createdAt)));
            break;
        case ConversationEvent::Kind::conversationUpserted:
            if (m_liveUpdatesInTouch)
                reach(event.conversation().lastActivityAt);
            break;
        default:
            break;
        }
    }
    const std::optional<Timestamp> bound = backendTimeAtLeast();
    if (!m_liveUpdatesSince || !newest || !bound)
        return;
    m_liveUpdatesSince = std::max(*m_liveUpdatesSince, std::min(*newest, *bound));
}

void ChatEngine::applyConversationEvent(const ConversationEvent &event, bool shouldSortConversations)
{
    const ChangeScope scope(*this);
    switch (event.kind()) {
    case ConversationEvent::Kind::conversationUpserted:
        applyConversationUpserted(event.conversation(), shouldSortConversations);
        return;
    case ConversationEvent::Kind::conversationRemoved:
        removeConversationLocally(event.conversationID());
        if (shouldSortConversations)
            m_conversations->sortByActivity();
        return;
    case ConversationEvent::Kind::messageCreated:
        applyMessageCreated(event.message(), shouldSortConversations);
        return;
    case ConversationEvent::Kind::messageUpdated:
        applyMessageUpdated(event.message());
        return;
    case ConversationEvent::Kind::readStateUpdated:
        applyReadStateUpdated(event.conversationID(), event.unreadCount(), event.lastReadAt());
        return;
    case ConversationEvent::Kind::typingStateChanged:
        applyTypingStateChange(event.conversationID(), event.userID(), event.isTyping(), event.expiresAt());
        return;
    case ConversationEvent::Kind::caughtUp:
    case ConversationEvent::Kind::outOfTouch:
        // Nothing changed; that the backend was reached, and how far the stream delivered
        // everything, are the batch's to note.
        return;
    }
}

void ChatEngine::applyConversationUpserted(const Conversation &conversation, bool shouldSortConversations)
{
    const QUuid id = conversation.id();
    noteBackendTime(conversation.lastActivityAt);
    noteBackendActivity(id, conversation.lastActivityAt);
    // A list made by live messages alone is not the conversation's history: load the first page
    // until one has arrived.
    const bool needsHydration = !m_firstPageLoadedConversationIDs.contains(id);
    const Conversation *existing = m_conversations->find(id);
    Conversation merged = conversation;
    bool coversTheCount = true;
    if (existing && !isSelected(id) && existing->unreadCount > 0 && conversation.unreadCount < existing->unreadCount) {
        merged.unreadCount = existing->unreadCount;
    } else if (const auto known = m_lastKnownConversationActivityByID.constFind(id);
               known != m_lastKnownConversationActivityByID.cend() && conversation.unreadCount > 0
               && conversation.lastActivityAt <= *known && (!existing || existing->unreadCount == 0)) {
        merged.unreadCount = 0;
        syncConversationReadState(id, false);
    } else if (existing && owesReadMark(id) && conversation.unreadCount > existing->unreadCount) {
        // The backend's count lacks a read mark still owed to it. The count shown then covers no
        // more than before: a teammate's message the same pass brings still counts.
        merged.unreadCount = existing->unreadCount;
        coversTheCount = false;
    }
    const auto coverage = m_authoritativeUnreadCoverageByConversation.constFind(id);
    const Timestamp current = coverage == m_authoritativeUnreadCoverageByConversation.cend() ? distantPast : *coverage;
    if (coversTheCount)
        m_authoritativeUnreadCoverageByConversation.insert(id, std::max(current, merged.lastActivityAt));
    upsertConversationLocally(merged, shouldSortConversations);
    if (needsHydration)
        hydrateConversationMessagesIfNeeded(id);
}

void ChatEngine::applyMessageCreated(const Message &created, bool shouldSortConversations)
{
    const QUuid cid = created.conversationID();
    if (const MessageTimeline *timeline = messages(cid); timeline && timeline->contains(created.id())) {
        // Held already: the stream brings it again (a pass from a baseline or a catch-up announces
        // every row since its floor as created, an edited one too). It changes what is held where it
        // is the newer version (an edit made after the page was read), or tells the attachments and
        // mentions the held copy could not read (a send awaiting that copy learns whether it is);
        // what a created message does to counts and activity was done when it first came.
        const Message *held = timeline->find(created.id());
        if (isNewerMessageVersion(created, *held, readOrder(created.id(), std::nullopt, true))
            || (!held->decorationsKnown && created.decorationsKnown))
            applyMessageUpdated(created);
        return;
    }
    // A reply the open thread already holds keeps what it shows there.
    const Message message = heldVersionOf(created, std::nullopt, true);
    const QList<Message> unheld = unheldOwnMessages(cid, { message });
    noteStoredMessage(message, true);
    m_messagesByConversation[cid].upsert(message);
    noteMessagesChanged(cid);
    markConversationDirty(cid);

    if (message.parentMessageID) {
        const QUuid root = *message.parentMessageID;
        incrementThreadReplyCount(root, cid);
        upsertThreadMessageLocally(message, root);
        if (!isOwn(message) && (!isSelected(cid) || m_activeThreadRootMessageID != root))
            markUnreadThreadReplyIndicator(root, cid);
        markThreadDirty(root);
        markConversationDirty(cid);
    }

    bool changed = false;
    if (Conversation *listed = m_conversations->find(cid)) {
        const Timestamp previous = listed->lastActivityAt;
        if (message.createdAt >= previous)
            listed->lastActivityAt = message.createdAt;
        changed = listed->lastActivityAt != previous;
        const auto coverage = m_authoritativeUnreadCoverageByConversation.constFind(cid);
        if (!isSelected(cid) && !isOwn(message)
            && (coverage == m_authoritativeUnreadCoverageByConversation.cend() || *coverage < message.createdAt)) {
            listed->unreadCount += 1;
            m_lastKnownConversationActivityByID.insert(cid, message.createdAt);
        }
    }
    const auto user = m_host.currentUserID();
    if (user && isSelected(cid) && message.authorID() != *user)
        syncConversationReadState(cid, false);
    if (shouldSortConversations && changed)
        m_conversations->sortByActivity();
    // It may be the stored copy of an own send still awaited: claimed, its row takes the send's
    // place, so the message shows once.
    offerOwnMessages(cid, unheld);
}

void ChatEngine::applyMessageUpdated(const Message &updated)
{
    const QUuid cid = updated.conversationID();
    // An edit that comes while the message's attachments cannot be read keeps those it shows; an
    // update older than the copy shown (a pass that read the row before a later change came) leaves
    // that copy.
    const Message message = heldVersionOf(updated, std::nullopt, true);
    const QList<Message> unheld = unheldOwnMessages(cid, { message });
    noteStoredMessage(message, true);
    upsertMessageLocally(message, cid);
    markConversationDirty(cid);
    if (message.parentMessageID) {
        const QUuid root = *message.parentMessageID;
        refreshThreadReplyCountLocally(root, cid);
        upsertThreadMessageLocally(message, root);
        markThreadDirty(root);
    }
    // A message first seen through its update may be an own send's stored copy, like a created
    // one; an unclaimed own message may only now carry what a send sent (its files came later).
    offerOwnMessages(cid, unheld);
}

void ChatEngine::applyReadStateUpdated(
    const QUuid &conversationID, qint64 unreadCount, std::optional<Timestamp> lastReadAt)
{
    if (m_readStateSyncSuppressedConversationIDs.contains(conversationID))
        return;
    Conversation *listed = m_conversations->find(conversationID);
    if (!listed)
        return;
    // A read the backend tells of (made here or on another device) covers the marks owed up to it:
    // they are not sent again, and its count is the backend's with them.
    if (lastReadAt) {
        const auto told = m_toldReadTimes.find(conversationID);
        if (told == m_toldReadTimes.end())
            m_toldReadTimes.insert(conversationID, *lastReadAt);
        else if (*told < *lastReadAt)
            *told = *lastReadAt;
        if (const auto owed = m_owedReadMarks.constFind(conversationID);
            owed != m_owedReadMarks.cend() && isReadToldThrough(conversationID, owed->readThrough))
            m_owedReadMarks.erase(owed);
    }
    const auto raiseCoverage = [&] {
        const auto held = m_authoritativeUnreadCoverageByConversation.constFind(conversationID);
        const Timestamp current = held == m_authoritativeUnreadCoverageByConversation.cend() ? distantPast : *held;
        m_authoritativeUnreadCoverageByConversation.insert(conversationID, std::max(current, backendActivity(*listed)));
    };
    if (isSelected(conversationID)) {
        listed->unreadCount = 0;
        raiseCoverage();
        if (unreadCount > 0)
            syncConversationReadState(conversationID, false);
        return;
    }
    // A count the backend gives while a read mark is owed to it lacks that mark.
    if ((owesReadMark(conversationID) && unreadCount > listed->unreadCount)
        || shouldIgnoreStaleReadStateUpdate(*listed, unreadCount, lastReadAt))
        return;
    listed->unreadCount = unreadCount;
    raiseCoverage();
    markConversationDirty(conversationID);
}

void ChatEngine::incrementThreadReplyCount(const QUuid &rootMessageID, const QUuid &conversationID)
{
    // The timeline counts the reply as it goes in (its base is the backend's count of the root);
    // here the count is written into the root row.
    refreshThreadReplyCountLocally(rootMessageID, conversationID);
}

void ChatEngine::refreshThreadReplyCountLocally(const QUuid &rootMessageID, const QUuid &conversationID)
{
    // The timeline keeps the root row's count current on every change; what is left is telling
    // the renderer.
    const MessageTimeline *timeline = messages(conversationID);
    if (!timeline || !timeline->contains(rootMessageID))
        return;
    noteMessagesChanged(conversationID);
    markConversationDirty(conversationID);
}

void ChatEngine::upsertThreadMessageLocally(const Message &message, const QUuid &rootMessageID)
{
    if (m_activeThreadRootMessageID != rootMessageID)
        return;
    m_threadMessagesByRootMessageID[rootMessageID].upsert(message);
    noteThreadMessagesChanged(rootMessageID);
    markThreadDirty(rootMessageID);
}

void ChatEngine::markUnreadThreadReplyIndicator(const QUuid &rootMessageID, const QUuid &conversationID)
{
    m_unreadThreadReplyRootMessageIDsByConversation[conversationID].insert(rootMessageID);
    m_changedUnreadThreadReplies.insert(conversationID);
    markConversationDirty(conversationID);
}

void ChatEngine::upsertMessageLocally(const Message &message, const QUuid &conversationID)
{
    m_messagesByConversation[conversationID].upsert(message);
    noteMessagesChanged(conversationID);
    markConversationDirty(conversationID);
}

// Which copy is held -----------------------------------------------------------------------------

MessageCopyReadOrder ChatEngine::readOrder(
    const QUuid &messageID, std::optional<quint64> readBegan, bool fromStream) const
{
    if (fromStream && m_heardFromStream.contains(messageID))
        return MessageCopyReadOrder::readAfterOther;
    if (fromStream)
        readBegan = m_liveUpdatesReadBegan;
    const auto heard = m_heardAt.constFind(messageID);
    return readBegan && heard != m_heardAt.cend() && *heard < *readBegan ? MessageCopyReadOrder::readAfterOther
                                                                         : MessageCopyReadOrder::unordered;
}

Message ChatEngine::heldVersionOf(Message incoming, std::optional<quint64> readBegan, bool fromStream) const
{
    const Message *held = heldMessage(incoming.conversationID(), incoming.id(), incoming.parentMessageID);
    if (!held)
        return incoming;
    const Message &older
        = wasChangedBefore(incoming, *held, readOrder(incoming.id(), readBegan, fromStream)) ? incoming : *held;
    Message kept = &older == held ? std::move(incoming) : *held;
    // What one read could not tell of the attachments and mentions, the other may have; where
    // neither could, those shown stay.
    if (!kept.decorationsKnown && (older.decorationsKnown || &older == held)) {
        kept.attachments = older.attachments;
        kept.mentionedUserIDs = older.mentionedUserIDs;
        kept.decorationsKnown = older.decorationsKnown;
    }
    return kept;
}

QList<Message> ChatEngine::heldVersionsOf(QList<Message> incoming, std::optional<quint64> readBegan) const
{
    // By index: only a message that changes detaches the list.
    for (qsizetype index = 0; index < incoming.size(); ++index) {
        Message kept = heldVersionOf(incoming.at(index), readBegan);
        if (!(kept == incoming.at(index)) || kept.updatedAt != incoming.at(index).updatedAt)
            incoming[index] = std::move(kept);
    }
    return incoming;
}

// Typing of other users -------------------------------------------------------------------------

QHash<QUuid, Timestamp> ChatEngine::typingExpirations(const QUuid &conversationID) const
{
    return m_typingExpirationsByConversation.value(conversationID);
}

void ChatEngine::applyTypingStateChange(
    const QUuid &conversationID, const QUuid &userID, bool isTyping, std::optional<Timestamp> expiresAt)
{
    const ChangeScope scope(*this);
    QHash<QUuid, Timestamp> typers = m_typingExpirationsByConversation.value(conversationID);
    if (isTyping)
        typers.insert(userID, expiresAt ? *expiresAt : m_clock.now() + m_durations.typingIndicatorTTL);
    else
        typers.remove(userID);
    if (typers.isEmpty())
        m_typingExpirationsByConversation.remove(conversationID);
    else
        m_typingExpirationsByConversation.insert(conversationID, typers);
    m_changedTyping.insert(conversationID);
    scheduleTypingExpiryCleanup(conversationID);
}

void ChatEngine::scheduleTypingExpiryCleanup(const QUuid &conversationID)
{
    m_typingExpiryTaskByConversation.value(conversationID).cancel();
    const auto typers = m_typingExpirationsByConversation.constFind(conversationID);
    if (typers == m_typingExpirationsByConversation.cend()) {
        m_typingExpiryTaskByConversation.remove(conversationID);
        return;
    }
    Timestamp earliest = *std::min_element(typers->cbegin(), typers->cend());
    // Expiry times come from realtime records: one far in the past or future must neither overflow
    // the subtraction nor arm a timer for centuries. A long wait is cut to a day; waking early only
    // re-arms the timer.
    const std::int64_t earliestMicros = earliest.microsecondsSinceEpoch();
    const std::int64_t nowMicros = m_clock.now().microsecondsSinceEpoch();
    constexpr std::int64_t longestWait = std::chrono::microseconds(std::chrono::hours(24)).count();
    std::int64_t untilExpiry = 0;
    if (__builtin_sub_overflow(earliestMicros, nowMicros, &untilExpiry))
        untilExpiry = earliestMicros > nowMicros ? longestWait : 0;
    const auto wait = std::chrono::microseconds(std::clamp<std::int64_t>(
        untilExpiry, std::chrono::microseconds(std::chrono::milliseconds(100)).count(), longestWait));
    m_typingExpiryTaskByConversation.insert(
        conversationID, TaskHandle::start([this, conversationID, wait](std::stop_token stop) -> QCoro::Task<void> {
            return [](ChatEngine *self, QUuid conversationID, std::chrono::microseconds wait,
                       std::stop_token stop) -> QCoro::Task<void> {
                // Cancelled by the engine before it goes; the sleep then throws.
                co_await self->m_clock.sleep(wait, stop);
                const ChangeScope scope(*self);
                const Timestamp now = self->m_clock.now();
                auto typers = self->m_typingExpirationsByConversation.find(conversationID);
                if (typers != self->m_typingExpirationsByConversation.end()) {
                    typers->removeIf([&](const auto &entry) { return entry.value() <= now; });
                    if (typers->isEmpty())
                        self->m_typingExpirationsByConversation.erase(typers);
                    self->m_changedTyping.insert(conversationID);
                }
                self->scheduleTypingExpiryCleanup(conversationID);
            }(this, conversationID, wait, std::move(stop));
        }));
}

} // namespace kavlo
