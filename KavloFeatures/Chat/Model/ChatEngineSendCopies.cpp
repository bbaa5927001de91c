// Recognising a send's stored copy: which stored own message may carry what a send wrote, and which
// send each such message belongs to.
//
// A message may be an attempt's copy only by evidence no other message carries:
// - it carries a file under a storage path the attempt's upload wrote: that alone makes it the
//   attempt's copy, whatever else was edited or removed on another device (the same file posted from
//   there was stored under a path of its own);
// - otherwise, it is an own message of the send's conversation and thread with the draft's text (as
//   first seen: an edit made elsewhere before it was recognised does not make it another message)
//   and mentions, and files that are the attempt's uploads; a message edited before it was ever
//   seen is told by its files alone, so a send without files cannot tell it;
// - it arrived after the write went out and was stored after the backend's time then, and its
//   creation time is none the backend gave before the write went out (ChatEngineBackendTime.cpp);
// - once a read has covered the attempt as far as the message's place, it is one that read held, or
//   a late commit of it (ChatEngineSendReads.cpp).
//
// One case no evidence separates: a message with the same words posted from another device while a
// write is out or an attempt is not covered yet, or within `lateCommitWindow` after the read that
// covered it. It is taken for the copy, and the user's words survive: the row becomes a stored
// message with those very words, and the send's own copy, should it come after all, shows as a
// message of its own. So between sends composed alike: the copy of one may end the other, whose own
// copy then shows as a message of its own, and the send whose copy was taken is judged by its reads
// like any other.
//
// While a message's attachments and mentions are still being read it may be a copy ("perhaps"). A
// message is paired with a send when it can be that send's alone; sends composed alike that copies
// could each be, none with a write out, pair as many as can by a matching of who can be whose. A
// message that ended a send is never offered to another, however often a page brings it back.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/MessageOrder.h"
#include "KavloFeatures/Chat/Model/SentCopyEvidence.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>

namespace kavlo {

using detail::areSameMentions;
using detail::areUploadedFiles;
using detail::carriesAnUpload;
using detail::isSameSend;

bool ChatEngine::awaitsCopy(const QUuid &localMessageID) const
{
    const auto machine = m_sends.constFind(localMessageID);
    return machine != m_sends.cend()
        && (machine->stage == SendStage::writing || !machine->unsettled.isEmpty() || !machine->ruledOut.isEmpty());
}

bool ChatEngine::awaitsCopyIn(const QUuid &conversationID) const
{
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        if (send->conversationID == conversationID && awaitsCopy(send.key()))
            return true;
    }
    return false;
}

ChatEngine::CopyMatch ChatEngine::attemptCopyMatch(
    const PendingMessageSend &send, const SendAttempt &attempt, const Message &message, quint64 arrivedAt) const
{
    // A file under a storage path this attempt's upload wrote: no other message can carry one, so
    // this is its copy whatever was edited or removed on another device before it was seen.
    if (message.decorationsKnown && carriesAnUpload(attempt.files, message.attachments))
        return CopyMatch::yes;
    if (arrivedAt <= attempt.wroteAt)
        return CopyMatch::no;
    // The backend stores a message after every message it had stored when the write went out: one
    // stored at or before the backend's time then is another message, whether or not it had been
    // seen here. Only the backend's own times are compared.
    if (attempt.storedAfter && !(*attempt.storedAfter < message.createdAt))
        return CopyMatch::no;
    // A creation time the backend gave before the write went out (that message's own, in a page or on
    // the stream, or a conversation's last activity) is one of a message stored before it, however
    // close to the write the margin would let it be.
    if (m_givenBackendTimes.wasGivenAmongFirst(message.createdAt, attempt.timesGivenBefore))
        return CopyMatch::no;
    // A read that covered the attempt as far as the message's place and did not hold it shows it is
    // another message, once it was stored too long after the read began to be a late commit of the
    // attempt. One below where a read still paging back has reached is not ruled out yet.
    if (attempt.coveringRead && !attempt.coveringRead->contains(message.id())
        && (!attempt.coverReachedBack || !(message.createdAt < *attempt.coverReachedBack))
        && isStoredPastLateCommits(attempt, message.createdAt))
        return CopyMatch::no;
    if (!mayCarrySentDraft(send, message))
        return CopyMatch::no;
    if (!message.decorationsKnown)
        return CopyMatch::perhaps;
    // A message edited since it was first seen may have had its mentions edited too.
    if (!message.isEdited && !areSameMentions(send.draft.mentionedUserIDs, message.mentionedUserIDs))
        return CopyMatch::no;
    // A file is its upload's by the storage path that upload wrote, which no other message carries:
    // the same file posted from another device was stored under a path of its own (a message with
    // one of them matched above). Uploads that named no path are told by name, size and type. A
    // send without files matches a message without any.
    if (send.draft.attachments.isEmpty())
        return message.attachments.isEmpty() ? CopyMatch::yes : CopyMatch::no;
    return areUploadedFiles(attempt.files, message.attachments) ? CopyMatch::yes : CopyMatch::no;
}

bool ChatEngine::mayCarrySentDraft(const PendingMessageSend &send, const Message &message) const
{
    if (send.draft.replyToMessageID != message.parentMessageID)
        return false;
    if (!message.isEdited)
        return canonicallyEqual(send.draft.body, message.body);
    if (const auto first = m_firstSeenOwnTexts.constFind(message.id()); first != m_firstSeenOwnTexts.cend())
        return canonicallyEqual(send.draft.body, first->body);
    // Edited before it was ever seen: its text tells nothing, its files' storage paths do.
    return !send.draft.attachments.isEmpty();
}

ChatEngine::SendCopyMatch ChatEngine::sendCopyMatch(
    const QUuid &localMessageID, const Message &message, quint64 arrivedAt) const
{
    const auto send = m_pendingMessageSends.constFind(localMessageID);
    const auto machine = m_sends.constFind(localMessageID);
    SendCopyMatch result;
    if (send == m_pendingMessageSends.cend() || machine == m_sends.cend() || machine->standIn
        || send->conversationID != message.conversationID() || send->authorID != message.authorID())
        return result;
    if (machine->writing) {
        result.match = attemptCopyMatch(*send, *machine->writing, message, arrivedAt);
        if (result.match == CopyMatch::yes) {
            result.ofWrite = true;
            return result;
        }
    }
    for (const QList<SendAttempt> *attempts : { &machine->unsettled, &machine->ruledOut }) {
        for (const SendAttempt &attempt : *attempts)
            result.match = std::max(result.match, attemptCopyMatch(*send, attempt, message, arrivedAt));
    }
    return result;
}

const Message *ChatEngine::heldMessage(
    const QUuid &conversationID, const QUuid &messageID, const std::optional<QUuid> &rootMessageID) const
{
    if (const MessageTimeline *timeline = messages(conversationID)) {
        if (const Message *message = timeline->find(messageID))
            return message;
    }
    if (rootMessageID) {
        if (const MessageTimeline *thread = threadMessages(*rootMessageID))
            return thread->find(messageID);
    }
    return nullptr;
}

QList<Message> ChatEngine::unheldOwnMessages(const QUuid &conversationID, const QList<Message> &incoming) const
{
    QList<Message> unheld;
    if (incoming.isEmpty() || !awaitsCopyIn(conversationID))
        return unheld;
    for (const Message &message : incoming) {
        if (message.conversationID() == conversationID && isOwn(message)
            && !heldMessage(conversationID, message.id(), message.parentMessageID))
            unheld.append(message);
    }
    return unheld;
}

void ChatEngine::offerOwnMessages(const QUuid &conversationID, const QList<Message> &messages)
{
    if (!awaitsCopyIn(conversationID))
        return;
    const ChangeScope scope(*this);
    for (const Message &message : messages) {
        bool awaited = false;
        for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend() && !awaited; ++send) {
            awaited = send->conversationID == conversationID && send->authorID == message.authorID()
                && awaitsCopy(send.key());
        }
        // A message that ended a send is that send's, however often a page brings it back into view;
        // one still unclaimed arrived when it first did.
        if (!awaited || m_messagesThatEndedSends.contains(message.id()))
            continue;
        if (const auto held = m_unclaimedOwnMessages.find(message.id()); held != m_unclaimedOwnMessages.end()) {
            // What a read could not tell stays as it was known.
            const Message known = held->message;
            held->message = message;
            if (!message.decorationsKnown && known.decorationsKnown) {
                held->message.attachments = known.attachments;
                held->message.mentionedUserIDs = known.mentionedUserIDs;
                held->message.decorationsKnown = true;
            }
            continue;
        }
        m_unclaimedOwnMessages.insert(
            message.id(), UnclaimedMessage { conversationID, ++m_arrivalSequence, message.parentMessageID, message });
    }
    // Messages held unclaimed may also have changed with what came (their attachments were read).
    reconcileSends(conversationID);
}

void ChatEngine::releaseStandIn(const QUuid &localMessageID)
{
    const auto machine = m_sends.find(localMessageID);
    if (machine == m_sends.end() || !machine->standIn)
        return;
    const QUuid messageID = *std::exchange(machine->standIn, std::nullopt);
    setDeliveryState(messageID, std::nullopt);
    const QUuid cid = machine->localRow.conversationID();
    const std::optional<QUuid> root = machine->localRow.parentMessageID;
    if (const Message *message = heldMessage(cid, messageID, root))
        m_unclaimedOwnMessages.insert(messageID, UnclaimedMessage { cid, machine->standInArrivedAt, root, *message });
}

void ChatEngine::restoreLocalRow(const QUuid &localMessageID)
{
    const auto machine = m_sends.constFind(localMessageID);
    if (machine == m_sends.cend())
        return;
    const Message row = machine->localRow;
    const QUuid cid = row.conversationID();
    m_messagesByConversation[cid].upsertUnsent(row);
    noteMessagesChanged(cid);
    markConversationDirty(cid);
    // Into its thread's list too, open or not: a list kept for the thread shows it when it opens.
    if (const std::optional<QUuid> root = row.parentMessageID) {
        if (m_activeThreadRootMessageID == root || m_threadMessagesByRootMessageID.contains(*root)) {
            m_threadMessagesByRootMessageID[*root].upsertUnsent(row);
            noteThreadMessagesChanged(*root);
        }
        markThreadDirty(*root);
    }
}

// Pairing copies with sends -----------------------------------------------------------------------

QList<ChatEngine::Candidate> ChatEngine::unclaimedCandidates(const QUuid &conversationID) const
{
    QList<Candidate> candidates;
    for (auto held = m_unclaimedOwnMessages.cbegin(); held != m_unclaimedOwnMessages.cend(); ++held) {
        if (held->conversationID == conversationID)
            candidates.append(Candidate { held.key(), held->message, held->arrivedAt });
    }
    std::sort(candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return messagePrecedes(a.message, b.message); });
    return candidates;
}

void ChatEngine::refreshUnclaimedMessages(const QUuid &conversationID)
{
    for (auto held = m_unclaimedOwnMessages.begin(); held != m_unclaimedOwnMessages.end(); ++held) {
        if (held->conversationID != conversationID)
            continue;
        if (const Message *message = heldMessage(conversationID, held.key(), held->rootMessageID))
            held->message = *message;
    }
}

// Copies and the sends they belong to. A copy that can be one send's alone, while that send can
// take no other, is its copy (standing in for it while its write is out). A send with no write
// out that several copies could be, none of them another send's, takes the earliest. Sends
// composed alike that copies could each be, none with a write out, pair as many as can, by a
// matching of who can be whose: no send is left without a copy a read showed it may have while
// another took that copy and could have taken another. The matching serves first the sends a
// read has covered (they can be nothing else), then those whose attempts ended first: a read
// that covers them later began earlier than any other's, so it holds every copy it gets now.
// Last come those whose every attempt a read ruled out: a late commit is the least likely copy.
void ChatEngine::pairCopiesWithSends(const QUuid &conversationID)
{
    const auto pairingOrder = [&](const QUuid &localID) {
        const SendMachine &machine = *m_sends.constFind(localID);
        bool open = false;
        quint64 firstEnd = std::numeric_limits<quint64>::max();
        for (const SendAttempt &attempt : machine.unsettled) {
            open = open || !attempt.isCovered();
            firstEnd = std::min(firstEnd, attempt.endedAt);
        }
        return std::tuple(machine.unsettled.isEmpty(), open, firstEnd);
    };
    for (;;) {
        const QList<Candidate> candidates = unclaimedCandidates(conversationID);
        QList<QUuid> sends = sendsIn(conversationID);
        std::stable_sort(sends.begin(), sends.end(),
            [&](const QUuid &a, const QUuid &b) { return pairingOrder(a) < pairingOrder(b); });
        const QList<CopyClaim> claims = copyClaims(candidates, sends);
        if (claims.isEmpty())
            break;
        // A message taken here no longer keeps the attempts of other sends whose reads held it
        // unsettled: they are ruled out in this same round, where a Retry may be waiting for that.
        reconcileSends(conversationID);

        for (const auto &claim : std::as_const(claims)) {
            const QUuid localID = sends.at(claim.send);
            const Candidate &candidate = candidates.at(claim.candidate);
            const Message copy = candidate.message;
            m_unclaimedOwnMessages.remove(candidate.id);
            if (!claim.ofWrite) {
                // An attempt that ended, or one before the upload now running: this is what it stored.
                endSend(localID, copy, false);
                continue;
            }
            // The row shows the stored message while the write runs; its own answer decides whether
            // it stays (handleSendSuccess, handleSendFailure).
            SendMachine &machine = *m_sends.find(localID);
            machine.standIn = candidate.id;
            machine.standInArrivedAt = candidate.arrivedAt;
            const std::optional<QUuid> root = machine.localRow.parentMessageID;
            setDeliveryState(localID, std::nullopt);
            setDeliveryState(candidate.id, MessageDeliveryState::sending());
            replaceMessage(conversationID, localID, copy);
            if (const MessageTimeline *thread = root ? threadMessages(*root) : nullptr;
                thread && thread->contains(localID))
                replaceThreadMessage(*root, localID, copy);
        }
    }
}

void ChatEngine::forgetUnclaimedWhenNoneAwaits(const QUuid &conversationID)
{
    // Nothing can claim an unclaimed message once no send of the conversation awaits a copy. One out
    // of view stays: a read that covered a send may have held it, and a claim brings it back.
    const bool awaited = awaitsCopyIn(conversationID);
    if (!awaited) {
        m_unclaimedOwnMessages.removeIf(
            [&](const auto &held) { return held.value().conversationID == conversationID; });
        m_firstSeenOwnTexts.removeIf([&](const auto &seen) { return seen.value().conversationID == conversationID; });
        m_messagesThatEndedSends.removeIf([&](const auto &ended) { return ended.value() == conversationID; });
    }
}

QList<ChatEngine::CopyClaim> ChatEngine::copyClaims(const QList<Candidate> &candidates, const QList<QUuid> &sends) const
{
    // Which send each candidate can be the copy of, and the other way round.
    QList<QList<qsizetype>> takers(candidates.size());
    QList<QList<qsizetype>> takes(sends.size());
    QHash<std::pair<qsizetype, qsizetype>, bool> ofWrite;
    for (qsizetype c = 0; c < candidates.size(); ++c) {
        for (qsizetype s = 0; s < sends.size(); ++s) {
            const SendCopyMatch match
                = sendCopyMatch(sends.at(s), candidates.at(c).message, candidates.at(c).arrivedAt);
            if (match.match == CopyMatch::yes) {
                takers[c].append(s);
                takes[s].append(c);
                ofWrite.insert({ s, c }, match.ofWrite);
            }
        }
    }
    QList<std::pair<qsizetype, qsizetype>> claims; // send, candidate
    for (qsizetype c = 0; c < candidates.size() && claims.isEmpty(); ++c) {
        if (takers.at(c).isEmpty())
            continue;
        // The sends and candidates linked with this one through who can be whose.
        QList<qsizetype> linkedSends;
        QList<qsizetype> linkedCandidates { c };
        for (qsizetype next = 0; next < linkedCandidates.size(); ++next) {
            for (qsizetype s : takers.at(linkedCandidates.at(next))) {
                if (linkedSends.contains(s))
                    continue;
                linkedSends.append(s);
                for (qsizetype other : takes.at(s)) {
                    if (!linkedCandidates.contains(other))
                        linkedCandidates.append(other);
                }
            }
        }
        if (linkedSends.size() == 1) {
            // Candidates come in message order: this is the send's earliest.
            const qsizetype s = linkedSends.first();
            if (takes.at(s).size() == 1 || m_sends.constFind(sends.at(s))->stage != SendStage::writing)
                claims.append({ s, c });
            continue;
        }
        const PendingMessageSend &model = *m_pendingMessageSends.constFind(sends.at(linkedSends.first()));
        bool alike = true;
        for (qsizetype s : std::as_const(linkedSends)) {
            alike = alike && m_sends.constFind(sends.at(s))->stage != SendStage::writing
                && isSameSend(model, *m_pendingMessageSends.constFind(sends.at(s)));
        }
        if (!alike)
            continue;
        const QHash<qsizetype, qsizetype> sendOf = matchAlikeSends(std::move(linkedSends), takes, candidates, sends);
        for (auto pair = sendOf.cbegin(); pair != sendOf.cend(); ++pair)
            claims.append({ pair.value(), pair.key() });
    }
    QList<CopyClaim> found;
    for (const auto &claim : std::as_const(claims))
        found.append(CopyClaim { claim.first, claim.second, ofWrite.value(claim) });
    return found;
}

QHash<qsizetype, qsizetype> ChatEngine::matchAlikeSends(QList<qsizetype> linkedSends,
    const QList<QList<qsizetype>> &takes, const QList<Candidate> &candidates, const QList<QUuid> &sends) const
{
    // A maximum matching by augmenting paths, in the pairing order; each send's earliest
    // copy first. Sends that may yet find their copy elsewhere come later, so that should
    // it turn up there, the others have kept theirs. First come the sends one of whose
    // attempts a finished read has covered with a copy here in its range: that copy is all
    // the attempt can have. Then those whose only claims rest on reads still paging back
    // (older attempts' copies lie deeper, perhaps out of reach). Last those for which a
    // message held now, its mentions or files still being read, may prove to be the copy:
    // it is there to take, where a deeper copy may never be found.
    std::sort(linkedSends.begin(), linkedSends.end());
    const auto mayFindAnother = [&](qsizetype s) {
        const PendingMessageSend &send = *m_pendingMessageSends.constFind(sends.at(s));
        bool coveredHere = false;
        bool pagingBack = false;
        for (const SendAttempt &attempt : m_sends.constFind(sends.at(s))->unsettled) {
            pagingBack = pagingBack || attempt.coverReachedBack;
            if (!attempt.isCovered())
                continue;
            for (qsizetype c : takes.at(s)) {
                coveredHere = coveredHere
                    || attemptCopyMatch(send, attempt, candidates.at(c).message, candidates.at(c).arrivedAt)
                        == CopyMatch::yes;
            }
        }
        const bool perhapsHeld = std::any_of(candidates.cbegin(), candidates.cend(), [&](const Candidate &candidate) {
            return sendCopyMatch(sends.at(s), candidate.message, candidate.arrivedAt).match == CopyMatch::perhaps;
        });
        return std::pair(perhapsHeld, pagingBack && !coveredHere);
    };
    std::stable_sort(linkedSends.begin(), linkedSends.end(),
        [&](qsizetype a, qsizetype b) { return mayFindAnother(a) < mayFindAnother(b); });
    QHash<qsizetype, qsizetype> sendOf; // candidate -> send
    std::function<bool(qsizetype, QSet<qsizetype> &)> augment = [&](qsizetype s, QSet<qsizetype> &tried) {
        for (qsizetype other : takes.at(s)) {
            if (tried.contains(other))
                continue;
            tried.insert(other);
            if (!sendOf.contains(other) || augment(sendOf.value(other), tried)) {
                sendOf.insert(other, s);
                return true;
            }
        }
        return false;
    };
    for (qsizetype s : std::as_const(linkedSends)) {
        QSet<qsizetype> tried;
        augment(s, tried);
    }
    return sendOf;
}

} // namespace kavlo
