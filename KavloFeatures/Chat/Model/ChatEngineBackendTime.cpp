// The backend's time: what the engine learns of the backend's clock from the times it gave, and the
// time it gives a row being sent.
//
// A send's copy is stored after the backend's time when its write went out, as the backend's own
// times tell, less a margin (`BackendClockBound`: learned from the creation times and last
// activities the backend gave, plus the steady time passed since they came; a time far ahead of the
// rest counts once another confirms it, a write's answer given after a set-back brings it down, and
// `margin` below it a set-back of the backend's clock by seconds refuses no copy), whether or not it
// had been seen here; and its creation time is none the backend gave before the write went out
// (that message's own, in a page or on the stream, or a conversation's last activity; never a time
// this client wrote): such a message was stored before the write, however close to it the margin
// would let it be.
//
// Nothing the machine times or bounds reads this machine's wall clock (the hold-back runs on the
// steady clock too): a step of it either way, by seconds or hours, changes nothing here. The steady
// clock counts the time the computer sleeps: the backend's clock ran on meanwhile, and a write out
// as it fell asleep was out the whole time.

#include "KavloFeatures/Chat/Model/ChatEngine.h"

#include <QSet>

#include <algorithm>

namespace kavlo {

Timestamp ChatEngine::unsentRowTime(const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) const
{
    // The date the row shows; a wall clock minutes or a day slow would put it above newer messages,
    // out of view in a busy channel, with its Retry.
    Timestamp time = m_clock.now();
    if (const std::optional<Timestamp> backend = backendTimeAtLeast(); backend && time < *backend)
        time = *backend;
    const auto after = [&time](const MessageTimeline *shown) {
        if (shown && !shown->isEmpty())
            time = std::max(time, shown->last().createdAt.saturatingPlus(std::chrono::microseconds(1)));
    };
    after(messages(conversationID));
    if (rootMessageID)
        after(threadMessages(*rootMessageID));
    return time;
}

void ChatEngine::noteStoredMessage(const Message &message, bool fromStream)
{
    noteBackendTime(message.createdAt);
    m_heardAt.insert(message.id(), m_arrivalSequence);
    if (fromStream)
        m_heardFromStream.insert(message.id());
    else
        m_heardFromStream.remove(message.id());
    // The text an own message was stored with, for a send that may yet recognise it as its copy
    // after an edit.
    const QUuid cid = message.conversationID();
    if (!message.isEdited && !m_firstSeenOwnTexts.contains(message.id()) && isOwn(message) && awaitsCopyIn(cid))
        m_firstSeenOwnTexts.insert(message.id(), FirstSeenText { cid, message.body });
}

void ChatEngine::noteStoredMessages(const QList<Message> &messages)
{
    for (const Message &message : messages)
        noteStoredMessage(message);
}

void ChatEngine::noteBackendTime(Timestamp backendTime)
{
    // A scope of its own: the sends it asks to decide again are decided as it ends (or as its
    // caller's scope does), never while the unclaimed messages are walked here.
    const ChangeScope scope(*this);
    // Only the backend's own times are taken: a creation time, a conversation's last activity, never
    // a time this client wrote (a local row's, or the last activity it set from one); and never this
    // machine's wall clock, which a time service or the user may step either way, by seconds or by
    // hours, at any moment.
    const Clock::SteadyTime now = m_clock.steadyNow();
    const std::optional<Timestamp> knownBefore = m_backendClock.atLeast(now);
    m_givenBackendTimes.note(backendTime);
    m_backendClock.noteTime(backendTime, now);
    // A message held unclaimed that the bound put too long after the read that missed it may be a
    // late copy after all now that the backend's clock is known to read later: its sends decide
    // again, whichever conversation the newer time came from.
    if (!m_unclaimedOwnMessages.isEmpty() && m_backendClock.atLeast(now) != knownBefore) {
        QSet<QUuid> conversations;
        for (const UnclaimedMessage &held : std::as_const(m_unclaimedOwnMessages))
            conversations.insert(held.conversationID);
        for (const QUuid &conversationID : std::as_const(conversations))
            reconcileSends(conversationID);
    }
    if (m_givenBackendTimes.isDueForForgetting())
        forgetSpentBackendTimes();
}

void ChatEngine::forgetSpentBackendTimes()
{
    std::optional<Timestamp> floor = m_backendClock.storedAfter(m_clock.steadyNow());
    for (const SendMachine &machine : std::as_const(m_sends)) {
        const auto lower = [&floor](const SendAttempt &attempt) {
            if (floor && attempt.storedAfter && *attempt.storedAfter < *floor)
                floor = attempt.storedAfter;
        };
        if (machine.writing)
            lower(*machine.writing);
        for (const QList<SendAttempt> *attempts : { &machine.unsettled, &machine.ruledOut }) {
            for (const SendAttempt &attempt : *attempts)
                lower(attempt);
        }
    }
    if (floor)
        m_givenBackendTimes.forgetAtOrBelow(*floor);
}

std::optional<Timestamp> ChatEngine::backendTimeAtLeast() const
{
    return m_backendClock.atLeast(m_clock.steadyNow());
}

} // namespace kavlo
