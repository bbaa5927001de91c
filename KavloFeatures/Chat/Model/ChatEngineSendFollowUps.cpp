// What the send machine schedules besides its covering reads: a read again of a message whose
// attachments may show it is a send's copy, the end of a row's hold-back, and the timer of a Retry
// waiting for its read. Each runs on the steady clock and acts only while the ticket it was started
// with is still the one scheduled; `pruneSendFollowUps` cancels those no send needs any more.

#include "KavloCore/Services/ConversationRepository.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"

#include <QPointer>

#include <algorithm>

namespace kavlo {

void ChatEngine::forgetSendFollowUps()
{
    for (auto *followUps : { &m_scheduledDecorationRereads, &m_scheduledHoldBackEnds, &m_scheduledRetryDeadlines }) {
        for (const FollowUp &followUp : std::as_const(*followUps))
            followUp.task.cancel();
        followUps->clear();
    }
    for (const SettlingRead &read : std::as_const(m_scheduledSettlingReads))
        read.task.cancel();
    m_scheduledSettlingReads.clear();
    m_decorationRereadTries.clear();
    m_settlingReadTries.clear();
    m_settlingReadsAwaitingConnection.clear();
}

void ChatEngine::pruneSendFollowUps()
{
    const auto prune = [](auto &followUps, const auto &needed) {
        followUps.removeIf([&](const auto &entry) {
            if (needed(entry.key()))
                return false;
            entry.value().task.cancel();
            return true;
        });
    };
    prune(m_scheduledDecorationRereads, [&](const QUuid &id) { return m_unclaimedOwnMessages.contains(id); });
    prune(m_scheduledHoldBackEnds, [&](const QUuid &id) {
        const auto machine = m_sends.constFind(id);
        return machine != m_sends.cend() && machine->stage == SendStage::ended && machine->holdBackUntil
            && m_clock.steadyNow() < *machine->holdBackUntil;
    });
    prune(m_scheduledRetryDeadlines, [&](const QUuid &id) {
        const auto machine = m_sends.constFind(id);
        return machine != m_sends.cend() && machine->stage == SendStage::settling;
    });
    prune(m_scheduledSettlingReads, [&](const SettleScope &scope) { return awaitsSettlingRead(scope); });
    m_decorationRereadTries.removeIf([&](const auto &tries) {
        return !m_unclaimedOwnMessages.contains(tries.key()) && !m_scheduledDecorationRereads.contains(tries.key());
    });
    // The failed reads of a place, and whether its reads wait for the backend, stay until a read of
    // it is answered: a send that ends meanwhile does not let the next one's reads start over.
}

bool ChatEngine::takeFollowUp(QHash<QUuid, FollowUp> &followUps, const QUuid &key, quint64 ticket)
{
    const auto scheduled = followUps.constFind(key);
    if (scheduled == followUps.cend() || scheduled->ticket != ticket)
        return false;
    followUps.erase(scheduled);
    return true;
}

void ChatEngine::scheduleHoldBackEnd(const QUuid &localMessageID, Clock::SteadyTime at)
{
    const auto send = m_pendingMessageSends.constFind(localMessageID);
    if (send == m_pendingMessageSends.cend() || m_scheduledHoldBackEnds.contains(localMessageID)
        || !m_installedWorkspaceID)
        return;
    const quint64 ticket = ++m_nextTicket;
    const std::chrono::microseconds wait = std::max<std::chrono::microseconds>(
        std::chrono::duration_cast<std::chrono::microseconds>(at - m_clock.steadyNow()), {});
    const TaskHandle task = m_tasks.start([this, localMessageID, conversationID = send->conversationID, wait, ticket,
                                              workspaceID = *m_installedWorkspaceID](std::stop_token stop) {
        return runHoldBackEnd(localMessageID, conversationID, wait, ticket, workspaceID, std::move(stop));
    });
    m_scheduledHoldBackEnds.insert(localMessageID, FollowUp { ticket, task });
}

QCoro::Task<void> ChatEngine::runHoldBackEnd(QUuid localMessageID, QUuid conversationID, std::chrono::microseconds wait,
    quint64 ticket, QUuid workspaceID, std::stop_token stop)
{
    const QPointer<ChatEngine> self(this);
    co_await m_clock.sleep(wait, stop);
    if (!self)
        co_return;
    if (!takeFollowUp(m_scheduledHoldBackEnds, localMessageID, ticket))
        co_return;
    if (m_installedWorkspaceID == workspaceID && m_pendingMessageSends.contains(localMessageID))
        reconcileSends(conversationID);
}

void ChatEngine::scheduleRetryDeadline(const QUuid &localMessageID)
{
    const auto machine = m_sends.constFind(localMessageID);
    if (machine == m_sends.cend() || machine->stage != SendStage::settling
        || m_scheduledRetryDeadlines.contains(localMessageID) || !m_installedWorkspaceID)
        return;
    const quint64 ticket = ++m_nextTicket;
    const std::chrono::microseconds wait = std::max<std::chrono::microseconds>(
        std::chrono::duration_cast<std::chrono::microseconds>(machine->retryDeadline - m_clock.steadyNow()), {});
    const TaskHandle task = m_tasks.start(
        [this, localMessageID, wait, ticket, workspaceID = *m_installedWorkspaceID](std::stop_token stop) {
            return runRetryDeadline(localMessageID, wait, ticket, workspaceID, std::move(stop));
        });
    m_scheduledRetryDeadlines.insert(localMessageID, FollowUp { ticket, task });
}

QCoro::Task<void> ChatEngine::runRetryDeadline(
    QUuid localMessageID, std::chrono::microseconds wait, quint64 ticket, QUuid workspaceID, std::stop_token stop)
{
    const QPointer<ChatEngine> self(this);
    co_await m_clock.sleep(wait, stop);
    if (!self)
        co_return;
    if (!takeFollowUp(m_scheduledRetryDeadlines, localMessageID, ticket))
        co_return;
    if (m_installedWorkspaceID == workspaceID)
        failRetry(localMessageID);
}

void ChatEngine::rereadUnknownDecorations(const QUuid &conversationID, const QUuid &messageID, Clock::SteadyTime until)
{
    if (m_scheduledDecorationRereads.contains(messageID) || !m_installedWorkspaceID)
        return;
    const Clock::SteadyTime now = m_clock.steadyNow();
    if (!(now < until))
        return;
    // The last read comes when the hold-back (or a Retry's timer) ends.
    const int tries = m_decorationRereadTries.value(messageID);
    const std::chrono::microseconds wait = std::min<std::chrono::microseconds>(
        followUpWait(tries), std::chrono::duration_cast<std::chrono::microseconds>(until - now));
    m_decorationRereadTries.insert(messageID, tries + 1);
    const quint64 ticket = ++m_nextTicket;
    const TaskHandle task = m_tasks.start(
        [this, conversationID, messageID, wait, ticket, workspaceID = *m_installedWorkspaceID](std::stop_token stop) {
            return runDecorationReread(conversationID, messageID, wait, ticket, workspaceID, std::move(stop));
        });
    m_scheduledDecorationRereads.insert(messageID, FollowUp { ticket, task });
}

QCoro::Task<void> ChatEngine::runDecorationReread(QUuid conversationID, QUuid messageID, std::chrono::microseconds wait,
    quint64 ticket, QUuid workspaceID, std::stop_token stop)
{
    const QPointer<ChatEngine> self(this);
    // The read stays scheduled until it has ended, whatever ends it, so that a later wish to read
    // the message again schedules a read of its own; one cancelled or replaced meanwhile does not act.
    const auto isCurrent = [&] {
        const auto scheduled = m_scheduledDecorationRereads.constFind(messageID);
        return !stop.stop_requested() && scheduled != m_scheduledDecorationRereads.cend()
            && scheduled->ticket == ticket;
    };
    co_await m_clock.sleep(wait, stop);
    if (!self || !isCurrent())
        co_return;
    // Installing the open workspace again keeps its sends and the messages that may be theirs, so
    // a read of the same workspace still counts; another workspace's lists are gone.
    if (m_installedWorkspaceID != workspaceID || !m_unclaimedOwnMessages.contains(messageID)) {
        m_scheduledDecorationRereads.remove(messageID);
        co_return;
    }
    std::optional<Message> read;
    try {
        read = co_await m_host.conversationRepository().message(conversationID, messageID);
    } catch (...) {
        // A failed read is tried again, later, while the message may still be a send's.
    }
    if (!self || !isCurrent())
        co_return;
    m_scheduledDecorationRereads.remove(messageID);
    if (m_installedWorkspaceID != workspaceID)
        co_return;
    if (read && read->id() == messageID && read->decorationsKnown) {
        insertLookedUpMessage(*read);
        co_return;
    }
    // Still unknown: the machine decides again whether it is worth another read.
    if (m_unclaimedOwnMessages.contains(messageID))
        reconcileSends(conversationID);
}

} // namespace kavlo
