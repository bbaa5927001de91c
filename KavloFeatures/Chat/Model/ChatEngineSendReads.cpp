// The covering reads: the reads of where an attempt's copy would be that rule on it, how far they
// reach back, and how they wait while they fail.
//
// The read covering an attempt is the first read of its conversation's (or thread's) newest page
// that began no sooner than the settling read's usual wait after the attempt ended
// (`readWaitedFor`: a copy the backend commits a moment late is in it), whichever send's read it is
// or whether the user asked for the page, with the older pages read after it until they reach back
// past the write. A read begun sooner (another send's, or one pulled forward by another send's
// Retry) rules nothing on the attempt, which waits for a read of its own: each attempt pages back
// from its own stopping point, and at most `settlingReadPageLimit` pages of its own, past which the
// attempt is judged by what they held (a page read from a newer point for another attempt adds what
// it holds below this one's, but is not one of its pages). A message newer than everything the
// newest page held was committed after the read began; one older than where the read has reached so
// far stays a candidate until the read gets there; one deeper than its pages go is not looked for.
//
// Late commits: the backend stamps a row with its transaction's start and shows it once the
// transaction commits, seconds later on a busy backend, so a copy stamped before the read began may
// be committed after it. One the read did not hold, stamped more than `lateCommitWindow` after the
// read began as far as the backend's times tell (`isStoredPastLateCommits`), is another message. A
// read that ruled the attempt out lets a Retry write, and a late commit of it still ends the send
// however late it comes, once the backend's times put its stamp within that of the read's start (its
// own time does, when it comes within that of the read).
//
// Only a read that was answered rules anything out. Reads that fail back off (`settlingReadWait`:
// ever longer, up to `settlingReadLongestWait`, until a read of the place is answered), and past
// `settlingReadFailureLimit` failures in a row each waits for the backend to be reached first: a
// request of any of its services answered with a success status (the live client core says so,
// through the host's `BackendReachability`), or the change stream's word that it is in touch again.
// Nothing else the stream brings counts: a stream that lives while every read is refused starts no
// reads. Meanwhile the row offers Retry and the attempts stay unsettled, so a copy that arrives still
// ends the send.

#include "KavloCore/Services/ConversationRepository.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/SentCopyEvidence.h"

#include <QPointer>

#include <algorithm>

namespace kavlo {

using detail::carriesAnUpload;

//! How long a send's follow-up read waits before its try number `tries` (0 for the first): 2 s, then
//! twice as long each time, up to a minute.
std::chrono::microseconds ChatEngine::followUpWait(int tries)
{
    constexpr std::chrono::microseconds firstWait = std::chrono::seconds(2);
    constexpr std::chrono::microseconds longestWait = std::chrono::minutes(1);
    return std::min<std::chrono::microseconds>(firstWait * (qint64(1) << std::min(tries, 5)), longestWait);
}

ChatEngine::ReadStart ChatEngine::readStartsNow()
{
    return ReadStart { ++m_arrivalSequence, m_clock.steadyNow() };
}

bool ChatEngine::readWaitedFor(const SendAttempt &attempt, ReadStart began)
{
    return attempt.endedAt < began.order && !(began.time < attempt.endedTime + settlingReadWait(0));
}

void ChatEngine::noteSettlingPage(
    const SettleScope &scope, ReadStart began, std::optional<Timestamp> before, const MessagePage &page)
{
    m_settlingReadTries.remove(scope);
    m_settlingReadsAwaitingConnection.remove(scope);
    // Whether the page adds to the attempt's covering read. A newest page begins one: for an attempt
    // that has none, and that ended long enough before the read began (one that ended too short a
    // while before waits for a read of its own: its late commit may not be in this one). An older
    // page goes on with one: only a read that reached back to the page's cursor takes it, and a page
    // read from a newer point than this read's own adds what it holds below that point.
    const auto takesPage = [&](const SendAttempt &attempt) {
        if (before)
            return attempt.coverReachedBack && !(*before < *attempt.coverReachedBack);
        return !attempt.coveringRead && readWaitedFor(attempt, began);
    };
    bool covered = false;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        const auto machine = m_sends.find(send.key());
        if (settleScope(*send) != scope || machine == m_sends.end())
            continue;
        for (SendAttempt &attempt : machine->unsettled) {
            if (!takesPage(attempt))
                continue;
            if (!before) {
                attempt.coveringRead.emplace();
                attempt.coveringReadBegan = began.time;
            }
            coverAttempt(*send, attempt, page, before);
            covered = true;
        }
    }
    if (covered)
        reconcileSends(scope.first);
}

void ChatEngine::coverAttempt(
    const PendingMessageSend &send, SendAttempt &attempt, const MessagePage &page, std::optional<Timestamp> before)
{
    // A newest page holds every message newer than its oldest, so a copy stored after that one (and
    // before the read) is in it; an older page goes on from where the pages before it reached. A
    // page with nothing older holds all there is.
    const std::optional<Timestamp> stoppedAt = attempt.coverReachedBack;
    std::optional<Timestamp> oldest = stoppedAt;
    for (const Message &message : page.messages) {
        if (stoppedAt && !(message.createdAt < *stoppedAt))
            continue;
        if (!oldest || message.createdAt < *oldest)
            oldest = message.createdAt;
        if (message.authorID() == send.authorID
            && (mayCarrySentDraft(send, message) || carriesAnUpload(attempt.files, message.attachments)))
            attempt.coveringRead->insert(message.id());
    }
    // Only a page read from the attempt's own stopping point is one of its pages: one read from a
    // newer point for another attempt holds fewer of its messages than a page does, and counting it
    // would spend its pages above where its copy lies.
    if (!before || (stoppedAt && *before == *stoppedAt))
        attempt.coverPages += 1;
    const bool reachesBack = !page.hasMore || (oldest && attempt.storedAfter && !(*attempt.storedAfter < *oldest));
    // Past the last page a read goes to, the attempt is judged by what the pages held: a copy
    // stored before so many messages is not looked for any further.
    if (reachesBack || attempt.coverPages >= settlingReadPageLimit || !oldest)
        attempt.coverReachedBack.reset();
    else
        attempt.coverReachedBack = oldest;
}

bool ChatEngine::isStoredPastLateCommits(const SendAttempt &attempt, Timestamp createdAt) const
{
    const std::optional<Timestamp> readBegan = m_backendClock.atLeast(attempt.coveringReadBegan);
    return readBegan && readBegan->saturatingPlus(lateCommitWindow) < createdAt;
}

void ChatEngine::ruleOutCoveredAttempts(const QUuid &conversationID)
{
    for (const QUuid &localID : sendsIn(conversationID)) {
        const PendingMessageSend &send = *m_pendingMessageSends.constFind(localID);
        SendMachine &machine = *m_sends.find(localID);
        const auto isRuledOut = [&](const SendAttempt &attempt) {
            if (!attempt.isCovered())
                return false;
            for (const QUuid &id : *attempt.coveringRead) {
                if (const auto unclaimed = m_unclaimedOwnMessages.constFind(id);
                    unclaimed != m_unclaimedOwnMessages.cend()
                    && attemptCopyMatch(send, attempt, unclaimed->message, unclaimed->arrivedAt) != CopyMatch::no)
                    return false;
                for (const SendMachine &other : std::as_const(m_sends)) {
                    if (other.standIn != id)
                        continue;
                    const Message *message = heldMessage(conversationID, id, send.draft.replyToMessageID);
                    if (message && attemptCopyMatch(send, attempt, *message, other.standInArrivedAt) != CopyMatch::no)
                        return false;
                }
            }
            return true;
        };
        for (qsizetype index = 0; index < machine.unsettled.size();) {
            if (isRuledOut(machine.unsettled.at(index)))
                machine.ruledOut.append(machine.unsettled.takeAt(index));
            else
                ++index;
        }
    }
}

void ChatEngine::scheduleNeededSettlingReads(const QUuid &conversationID)
{
    // Each unsettled attempt gets a read of where its copy would be, begun no sooner than the
    // settling read's usual wait after it ended.
    for (const QUuid &localID : sendsIn(conversationID)) {
        const SettleScope scope = settleScope(*m_pendingMessageSends.constFind(localID));
        if (awaitsSettlingRead(scope))
            scheduleSettlingRead(scope);
    }
}

std::chrono::microseconds ChatEngine::settlingReadWait(int failedInARow)
{
    if (failedInARow < settlingReadFailureLimit)
        return followUpWait(failedInARow);
    constexpr std::chrono::microseconds pastTheLimit = std::chrono::minutes(2);
    const int doublings = std::min(failedInARow - settlingReadFailureLimit, 4);
    return std::min<std::chrono::microseconds>(pastTheLimit * (qint64(1) << doublings), settlingReadLongestWait);
}

void ChatEngine::noteBackendReached()
{
    sendOwedReadMarks();
    if (m_settlingReadsAwaitingConnection.isEmpty())
        return;
    const ChangeScope change(*this);
    // The reads go on, each after the wait its failures so far call for: a backend that answers
    // something but keeps refusing the reads is read ever more rarely, never more often.
    for (const SettleScope &scope : std::exchange(m_settlingReadsAwaitingConnection, {}))
        reconcileSends(scope.first);
}

void ChatEngine::noteSettlingReadFailed(const SettleScope &scope)
{
    if (++m_settlingReadTries[scope] >= settlingReadFailureLimit)
        m_settlingReadsAwaitingConnection.insert(scope);
    // A Retry waiting for a read of this place writes nothing: the row shows failed again.
    QList<QUuid> waiting;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        const auto machine = m_sends.constFind(send.key());
        if (settleScope(*send) == scope && machine != m_sends.cend() && machine->stage == SendStage::settling)
            waiting.append(send.key());
    }
    for (const QUuid &localID : std::as_const(waiting))
        failRetry(localID);
}

ChatEngine::SettleScope ChatEngine::settleScope(const PendingMessageSend &send)
{
    return { send.conversationID, send.draft.replyToMessageID.value_or(QUuid()) };
}

bool ChatEngine::awaitsNewestSettlingPage(const SettleScope &scope, bool onlyWaitedFor) const
{
    const Clock::SteadyTime now = m_clock.steadyNow();
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        const auto machine = m_sends.constFind(send.key());
        if (settleScope(*send) != scope || machine == m_sends.cend())
            continue;
        for (const SendAttempt &attempt : machine->unsettled) {
            if (!attempt.coveringRead && (!onlyWaitedFor || !(now < attempt.endedTime + settlingReadWait(0))))
                return true;
        }
    }
    return false;
}

std::optional<Timestamp> ChatEngine::olderSettlingPageCursor(const SettleScope &scope) const
{
    // Reads that still page back go on from the newest place one of them reached: each takes what
    // lies below its own.
    std::optional<Timestamp> cursor;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        const auto machine = m_sends.constFind(send.key());
        if (settleScope(*send) != scope || machine == m_sends.cend())
            continue;
        for (const SendAttempt &attempt : machine->unsettled) {
            if (attempt.coverReachedBack && (!cursor || *cursor < *attempt.coverReachedBack))
                cursor = attempt.coverReachedBack;
        }
    }
    return cursor;
}

std::optional<Clock::SteadyTime> ChatEngine::retryReadDueFor(const SendMachine &machine) const
{
    std::optional<Clock::SteadyTime> due;
    bool pagingBack = false;
    for (const SendAttempt &attempt : machine.unsettled) {
        pagingBack = pagingBack || attempt.coverReachedBack;
        if (attempt.coveringRead)
            continue;
        const Clock::SteadyTime after = attempt.endedTime + settlingReadWait(0);
        if (!due || *due < after)
            due = after;
    }
    if (!due && pagingBack)
        return m_clock.steadyNow();
    return due;
}

std::optional<Clock::SteadyTime> ChatEngine::retryReadDue(const SettleScope &scope) const
{
    std::optional<Clock::SteadyTime> due;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        const auto machine = m_sends.constFind(send.key());
        if (settleScope(*send) != scope || machine == m_sends.cend() || machine->stage != SendStage::settling)
            continue;
        const std::optional<Clock::SteadyTime> at = retryReadDueFor(*machine);
        if (at && (!due || *at < *due))
            due = at;
    }
    return due;
}

bool ChatEngine::servesWaitingRetries(const SettleScope &scope, const SettlingRead &read) const
{
    const Clock::SteadyTime now = m_clock.steadyNow();
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        const auto machine = m_sends.constFind(send.key());
        if (settleScope(*send) != scope || machine == m_sends.cend() || machine->stage != SendStage::settling)
            continue;
        for (const SendAttempt &attempt : machine->unsettled) {
            if (attempt.coveringRead || (read.newest && readWaitedFor(attempt, read.began)))
                continue;
            // A read sent now would serve it where this one does not.
            if (!(now < attempt.endedTime + settlingReadWait(0)))
                return false;
        }
    }
    return true;
}

void ChatEngine::scheduleSettlingRead(const SettleScope &scope)
{
    if (!m_installedWorkspaceID)
        return;
    // A Retry waiting for this read wants it soon, whatever the reads' back-off or pause: its row
    // shows as sending meanwhile.
    const std::optional<Clock::SteadyTime> retryDue = retryReadDue(scope);
    const Clock::SteadyTime now = m_clock.steadyNow();
    if (const auto scheduled = m_scheduledSettlingReads.find(scope); scheduled != m_scheduledSettlingReads.end()) {
        // A read out that cannot tell what the Retry waits for (it began too soon after an attempt
        // ended, or reads an older page) gives way, as does one due later than the Retry wants.
        if (!retryDue
            || (scheduled->out ? servesWaitingRetries(scope, *scheduled)
                               : !(std::max(*retryDue, now) < scheduled->dueAt)))
            return;
        const TaskHandle task = scheduled->task;
        m_scheduledSettlingReads.erase(scheduled);
        task.cancel();
    }
    if (!retryDue && m_settlingReadsAwaitingConnection.contains(scope))
        return;
    // The first read waits a moment, so that the copy of a message the backend stored as the
    // answer was lost can come through the change stream first, and a late commit can land; a read
    // that fails is tried again later, as `settlingReadWait` says. A read that pages back goes on
    // at once.
    std::chrono::microseconds wait { 0 };
    if (retryDue) {
        wait = std::max<std::chrono::microseconds>(
            std::chrono::duration_cast<std::chrono::microseconds>(*retryDue - now), {});
    } else if (const int failed = m_settlingReadTries.value(scope); failed > 0 || awaitsNewestSettlingPage(scope)) {
        wait = settlingReadWait(failed);
    }
    const quint64 ticket = ++m_nextTicket;
    const TaskHandle task
        = m_tasks.start([this, scope, wait, ticket, workspaceID = *m_installedWorkspaceID](std::stop_token stop) {
              return runSettlingRead(scope, wait, ticket, workspaceID, std::move(stop));
          });
    m_scheduledSettlingReads.insert(scope, SettlingRead { ticket, task, now + wait, false });
}

QCoro::Task<void> ChatEngine::runSettlingRead(
    SettleScope scope, std::chrono::microseconds wait, quint64 ticket, QUuid workspaceID, std::stop_token stop)
{
    const QPointer<ChatEngine> self(this);
    const auto isCurrent = [&] {
        const auto scheduled = m_scheduledSettlingReads.constFind(scope);
        return !stop.stop_requested() && scheduled != m_scheduledSettlingReads.cend() && scheduled->ticket == ticket;
    };
    co_await m_clock.sleep(wait, stop);
    if (!self || !isCurrent())
        co_return;
    if (m_installedWorkspaceID != workspaceID) {
        m_scheduledSettlingReads.remove(scope);
        co_return;
    }
    // The newest page first, for every attempt that has no covering read and whose wait is over;
    // then older pages, for covering reads that have not reached back yet. An attempt that ended a
    // moment ago gets a read of its own once its wait is over.
    const bool newest = awaitsNewestSettlingPage(scope, true);
    const std::optional<Timestamp> before = newest ? std::nullopt : olderSettlingPageCursor(scope);
    if (!newest && !before) {
        m_scheduledSettlingReads.remove(scope);
        reconcileSends(scope.first);
        co_return;
    }
    const QUuid conversationID = scope.first;
    const QUuid root = scope.second;
    const ReadStart began = readStartsNow();
    SettlingRead &going = *m_scheduledSettlingReads.find(scope);
    going.out = true;
    going.newest = newest;
    going.began = began;
    ConversationRepository &repository = m_host.conversationRepository();
    std::optional<MessagePage> page;
    try {
        // A conversation's page is stopped with the read when it is no longer needed, rather than
        // left to run to its end.
        if (root.isNull())
            page.emplace(co_await repository.messagesPage(conversationID, before, messagePageSize, stop));
        else
            page.emplace(co_await repository.threadMessagesPage(conversationID, root, before, messagePageSize));
    } catch (...) {
        // Tried again, later.
    }
    if (!self || !isCurrent())
        co_return;
    if (m_installedWorkspaceID != workspaceID) {
        m_scheduledSettlingReads.remove(scope);
        co_return;
    }
    const ChangeScope change(*this);
    if (page) {
        // The page's messages that may be the copy of a send it settles come into view (those held
        // already only when the page reads what they could not), to be offered as copies. The read
        // stays scheduled meanwhile, so that none is scheduled beside it.
        noteStoredMessages(page->messages);
        const auto mayBeCopy = [&](const Message &message) {
            for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
                if (settleScope(*send) == scope && send->authorID == message.authorID()
                    && mayCarrySentDraft(*send, message))
                    return true;
            }
            return false;
        };
        for (const Message &message : std::as_const(page->messages)) {
            if (!isOwn(message) || !mayBeCopy(message))
                continue;
            const Message *held = heldMessage(conversationID, message.id(), message.parentMessageID);
            if (!held || (!held->decorationsKnown && message.decorationsKnown))
                insertLookedUpMessage(message);
        }
        noteSettlingPage(scope, began, before, *page);
    }
    if (const auto scheduled = m_scheduledSettlingReads.constFind(scope);
        scheduled != m_scheduledSettlingReads.cend() && scheduled->ticket == ticket)
        m_scheduledSettlingReads.erase(scheduled);
    // A read that failed is tried again later, ever more rarely, and past `settlingReadFailureLimit`
    // failures only once the backend was reached again; it never judges a send. A covering read
    // that has not reached back goes on with the next older page, and an attempt that ended while
    // the read was out gets a read of its own.
    if (!page)
        noteSettlingReadFailed(scope);
    reconcileSends(conversationID);
}

} // namespace kavlo
