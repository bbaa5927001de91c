// Optimistic sends: the local row, the send raced against its timer, and the stored message or a
// failed row to retry.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/UploadService.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"
#include "KavloFeatures/Chat/Model/ChatFailureClassifier.h"

#include <QFile>
#include <QPointer>
#include <QSet>

namespace kavlo {

namespace {

//! A staged copy could not be read back for the upload.
class StagedFileReadError final : public KavloError {
public:
    explicit StagedFileReadError(QString description)
        : KavloError(std::move(description))
    {
    }
};

//! The MIME type without parameters or case, when there is one.
std::optional<QString> sentAttachmentType(const std::optional<QString> &mimeType)
{
    if (!mimeType)
        return std::nullopt;
    QString type = mimeType->section(u';', 0, 0).trimmed().toLower();
    if (type.isEmpty())
        return std::nullopt;
    return type;
}

bool isSameSentAttachment(const MessageAttachment &sent, const MessageAttachment &stored)
{
    if (sent.byteSize != stored.byteSize || !canonicallyEqual(sent.name, stored.name))
        return false;
    // A backend may store no type; only two types that are both known can disagree.
    const std::optional<QString> sentType = sentAttachmentType(sent.mimeType);
    const std::optional<QString> storedType = sentAttachmentType(stored.mimeType);
    return !sentType || !storedType || *sentType == *storedType;
}

//! Whether `message` carries everything the draft sent: body, thread, mentions, and attachments by
//! name, size and type in any order. The attachment kind is left out: each backend derives it from
//! the name and the type.
bool carriesSentDraft(const MessageDraft &draft, const Message &message)
{
    if (draft.replyToMessageID != message.parentMessageID || !canonicallyEqual(draft.body, message.body))
        return false;
    if (QSet<QUuid>(draft.mentionedUserIDs.cbegin(), draft.mentionedUserIDs.cend())
        != QSet<QUuid>(message.mentionedUserIDs.cbegin(), message.mentionedUserIDs.cend()))
        return false;
    if (draft.attachments.size() != message.attachments.size())
        return false;
    QList<bool> matched(message.attachments.size(), false);
    for (const MessageAttachment &sent : draft.attachments) {
        qsizetype found = -1;
        for (qsizetype index = 0; index < message.attachments.size() && found < 0; ++index) {
            if (!matched.at(index) && isSameSentAttachment(sent, message.attachments.at(index)))
                found = index;
        }
        if (found < 0)
            return false;
        matched[found] = true;
    }
    return true;
}

bool isSendTimeout(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MessageSendTimeoutError &) {
        return true;
    } catch (...) {
        return false;
    }
}

//! What one child of the send's race ended with.
struct SendOutcome {
    std::optional<Message> message;
    std::exception_ptr error;
};

using OutcomeSink = AsyncStream<SendOutcome>::Continuation;

QCoro::Task<void> uploadAndSend(ConversationRepository *repository, UploadService *uploads, PendingMessageSend send,
    OutcomeSink sink, std::stop_token stop)
{
    SendOutcome outcome;
    try {
        MessageDraft draft = send.draft;
        if (!send.attachmentUploadDrafts.isEmpty()) {
            QList<MessageAttachment> uploaded;
            // One file at a time, so only one file's bytes are held at once.
            for (const PendingComposerAttachmentDraft &staged : std::as_const(send.attachmentUploadDrafts)) {
                QFile file(staged.stagingFileURL.toLocalFile());
                if (!file.open(QIODevice::ReadOnly))
                    throw StagedFileReadError(file.errorString());
                MessageAttachmentUploadDraft upload(staged.fileName, staged.mimeType, staged.caption, file.readAll());
                file.close();
                // The call is its own statement, not inside the co_await: g++ 12 can destroy a
                // by-value argument of a call within a co_await expression twice, and a second
                // release of the stop token frees its state under the send's stop source.
                QCoro::Task<MessageAttachment> uploading = uploads->uploadMessageAttachment(
                    std::move(upload), send.workspaceID, send.conversationID, send.authorID, stop);
                MessageAttachment stored = co_await std::move(uploading);
                if (stop.stop_requested())
                    throw CancellationError();
                uploaded.append(std::move(stored));
            }
            draft.attachments = uploaded;
        }
        // Stopping aborts the request. A message that comes back all the same was stored before
        // the abort reached it: that answer is kept, not thrown away.
        QCoro::Task<Message> sending
            = repository->sendMessage(std::move(draft), send.conversationID, send.authorID, stop);
        outcome.message = co_await std::move(sending);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    sink.yield(std::move(outcome));
}

QCoro::Task<void> timer(Clock *clock, std::chrono::microseconds timeout, OutcomeSink sink, std::stop_token stop)
{
    SendOutcome outcome;
    try {
        co_await clock->sleep(timeout, stop);
        outcome.error = std::make_exception_ptr(MessageSendTimeoutError());
    } catch (...) {
        outcome.error = std::current_exception();
    }
    sink.yield(std::move(outcome));
}

//! Cancels both children however the race's frame ends.
struct RaceGuard {
    TaskHandle sender;
    TaskHandle timer;
    RaceGuard() = default;
    RaceGuard(const RaceGuard &) = delete;
    RaceGuard &operator=(const RaceGuard &) = delete;
    ~RaceGuard()
    {
        sender.cancel();
        timer.cancel();
    }
};

} // namespace

QCoro::Task<Message> ChatEngine::sendMessageWithTimeout(PendingMessageSend send)
{
    // Taken now: the send goes on with these even if the container is replaced meanwhile.
    ConversationRepository *repository = &m_host.conversationRepository();
    UploadService *uploads = &m_host.uploadService();
    Clock *clock = &m_clock;
    const std::chrono::microseconds timeout = m_durations.messageSendTimeout;

    auto made = AsyncStream<SendOutcome>::makeStream();
    AsyncStream<SendOutcome> outcomes = std::move(made.first);
    OutcomeSink sink = std::move(made.second);
    RaceGuard race;
    race.sender = TaskHandle::start([repository, uploads, send, sink](std::stop_token stop) {
        return uploadAndSend(repository, uploads, send, sink, std::move(stop));
    });
    race.timer = TaskHandle::start(
        [clock, timeout, sink](std::stop_token stop) { return timer(clock, timeout, sink, std::move(stop)); });
    sink = {}; // the children hold the only producers now

    std::optional<SendOutcome> first = co_await outcomes.next();
    // Cancelling the send aborts its upload or request, so the loser returns promptly and the
    // outcome is reported once nothing of the send runs any more.
    race.sender.cancel();
    race.timer.cancel();
    std::optional<SendOutcome> second = co_await outcomes.next();
    if (!first)
        throw MessageSendTimeoutError();
    if (first->message)
        co_return Message(std::move(*first->message));
    // The timer won, but the answer arrived before the abort could stop the request: the message
    // is stored, and showing it failed would invite a second copy.
    if (second && second->message)
        co_return Message(std::move(*second->message));
    std::rethrow_exception(first->error);
}

std::optional<QUuid> ChatEngine::sendComposedMessage(
    const QString &body, QList<PendingComposerAttachmentDraft> stagedFiles, QList<QUuid> mentionedUserIDs)
{
    if (m_host.appPhase() != KavloAppPhase::ready)
        return std::nullopt;
    const auto workspaceID = m_host.selectedWorkspaceID();
    const auto userID = m_host.currentUserID();
    const auto conversationID = m_host.selectedConversationID();
    if (!workspaceID || !userID || !conversationID || !m_conversations->find(*conversationID))
        return std::nullopt;
    const QString text = body.trimmed();
    if (text.isEmpty() && stagedFiles.isEmpty())
        return std::nullopt;

    QList<MessageAttachment> attachments;
    for (const PendingComposerAttachmentDraft &staged : std::as_const(stagedFiles)) {
        attachments.append(MessageAttachment(staged.id, staged.kind, staged.fileName, staged.caption, staged.byteSize,
            std::nullopt, std::nullopt, staged.mimeType));
    }
    const std::optional<QUuid> root = m_activeThreadRootMessageID;
    const Message local(QUuid::createUuid(), *conversationID, *userID, text, m_clock.now(), 0, false, attachments,
        std::nullopt, root, mentionedUserIDs);
    const MessageDraft draft(text, attachments, root, mentionedUserIDs);
    appendPendingMessage(local, draft, *workspaceID, stagedFiles, *userID);
    sendPendingMessage(local.id());
    return local.id();
}

void ChatEngine::appendPendingMessage(const Message &message, const MessageDraft &draft, const QUuid &workspaceID,
    const QList<PendingComposerAttachmentDraft> &attachmentUploadDrafts, const QUuid &authorID)
{
    const ChangeScope scope(*this);
    const QUuid cid = message.conversationID();
    m_pendingMessageSends.insert(
        message.id(), PendingMessageSend { message.id(), workspaceID, cid, authorID, draft, attachmentUploadDrafts });
    m_sendProgress.insert(message.id(), SendProgress { message, ++m_arrivalSequence, false, std::nullopt, 0 });
    setDeliveryState(message.id(), MessageDeliveryState::sending());
    markConversationDirty(cid);
    m_messagesByConversation[cid].upsert(message);
    noteMessagesChanged(cid);
    integrateSentMessage(message, cid, true);
}

void ChatEngine::sendPendingMessage(const QUuid &localMessageID)
{
    const auto send = m_pendingMessageSends.constFind(localMessageID);
    if (send == m_pendingMessageSends.cend() || m_runningSendIDs.contains(localMessageID))
        return;
    m_runningSendIDs.insert(localMessageID);
    // A message that arrived before this attempt is not its stored copy; only an earlier attempt
    // that ran out of time can still have one on its way.
    if (const auto progress = m_sendProgress.find(localMessageID);
        progress != m_sendProgress.end() && !progress->mayBeStored)
        progress->awaitsCopySince = ++m_arrivalSequence;
    const PendingMessageSend copy = *send;
    m_tasks.start([this, copy](std::stop_token) { return runSend(copy); });
}

QCoro::Task<void> ChatEngine::runSend(PendingMessageSend send)
{
    const QPointer<ChatEngine> self(this);
    std::optional<Message> stored;
    std::exception_ptr failure;
    try {
        stored.emplace(co_await sendMessageWithTimeout(send));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_runningSendIDs.remove(send.localMessageID);
    if (!m_pendingMessageSends.contains(send.localMessageID)) {
        // Dropped meanwhile (workspace switch, conversation removed): its staged files were kept
        // for this send, which is over now.
        m_host.deleteStagedFiles(send.attachmentUploadDrafts);
        co_return;
    }
    if (stored)
        handleSendSuccess(send.localMessageID, *stored);
    else
        handleSendFailure(send.localMessageID, failure);
}

void ChatEngine::retrySendMessage(const QUuid &localMessageID)
{
    if (!m_pendingMessageSends.contains(localMessageID) || m_runningSendIDs.contains(localMessageID))
        return;
    const auto state = m_messageDeliveryStates.constFind(localMessageID);
    if (state == m_messageDeliveryStates.cend() || state->kind() != MessageDeliveryState::Kind::failed)
        return;
    const ChangeScope scope(*this);
    setDeliveryState(localMessageID, MessageDeliveryState::sending());
    if (const auto cid = conversationID(localMessageID))
        markConversationDirty(*cid);
    sendPendingMessage(localMessageID);
}

std::optional<QUuid> ChatEngine::conversationID(const QUuid &containingMessageID) const
{
    for (auto timeline = m_messagesByConversation.cbegin(); timeline != m_messagesByConversation.cend(); ++timeline) {
        if (timeline->contains(containingMessageID))
            return timeline.key();
    }
    return std::nullopt;
}

void ChatEngine::integrateSentMessage(
    const Message &message, const QUuid &conversationID, bool shouldAdjustThreadReplyState)
{
    const ChangeScope scope(*this);
    m_messagesByConversation[conversationID].upsert(message);
    noteMessagesChanged(conversationID);
    markConversationDirty(conversationID);
    if (message.parentMessageID) {
        const QUuid root = *message.parentMessageID;
        if (shouldAdjustThreadReplyState) {
            incrementThreadReplyCount(root, conversationID);
            clearUnreadThreadReplyIndicator(root, conversationID);
        }
        upsertThreadMessageLocally(message, root);
        markThreadDirty(root);
    }
    Conversation *listed = m_conversations->find(conversationID);
    if (!listed)
        return;
    const Timestamp previous = listed->lastActivityAt;
    listed->lastActivityAt = message.createdAt;
    listed->unreadCount = 0;
    if (listed->lastActivityAt != previous)
        m_conversations->sortByActivity();
}

void ChatEngine::handleSendSuccess(const QUuid &localMessageID, const Message &deliveredMessage)
{
    const auto found = m_pendingMessageSends.constFind(localMessageID);
    if (found == m_pendingMessageSends.cend())
        return;
    const ChangeScope scope(*this);
    const QUuid cid = found->conversationID;
    completeSend(localMessageID, deliveredMessage);
    // A message that stood in this row, or one no send could claim while this one was awaited,
    // may now belong to another send alone.
    claimStoredCopies(cid);
}

void ChatEngine::completeSend(const QUuid &localMessageID, const Message &deliveredMessage)
{
    const auto found = m_pendingMessageSends.constFind(localMessageID);
    if (found == m_pendingMessageSends.cend())
        return;
    const ChangeScope scope(*this);
    const PendingMessageSend send = *found;
    m_pendingMessageSends.erase(found);
    std::optional<QUuid> standIn;
    quint64 standInArrivedAt = 0;
    if (const auto progress = m_sendProgress.constFind(localMessageID); progress != m_sendProgress.cend()) {
        standIn = progress->standIn;
        standInArrivedAt = progress->standInArrivedAt;
        m_sendProgress.erase(progress);
    }
    // The message is stored, so its staged files are done with; a send still running would read
    // them yet, and deletes them itself when it ends and finds its record gone.
    if (!send.attachmentUploadDrafts.isEmpty() && !m_runningSendIDs.contains(localMessageID))
        m_host.deleteStagedFiles(send.attachmentUploadDrafts);

    const QUuid cid = send.conversationID;
    const QUuid deliveredID = deliveredMessage.id();
    // The stored message is this send's. Should another running send show it as its stand-in,
    // that row goes back to waiting for its own answer.
    QList<QUuid> showingIt;
    for (auto other = m_sendProgress.cbegin(); other != m_sendProgress.cend(); ++other) {
        if (other->standIn == deliveredID)
            showingIt.append(other.key());
    }
    for (const QUuid &other : std::as_const(showingIt)) {
        releaseStandIn(other);
        restoreLocalRow(other);
        setDeliveryState(other, MessageDeliveryState::sending());
    }
    m_unclaimedOwnMessages.remove(deliveredID);

    setDeliveryState(localMessageID, std::nullopt);
    if (standIn && *standIn != deliveredID) {
        // What stood in the row was another message: it stays a row of its own, free to be
        // another send's copy, and the stored message comes in beside it.
        setDeliveryState(*standIn, std::nullopt);
        m_unclaimedOwnMessages.insert(*standIn, UnclaimedMessage { cid, standInArrivedAt });
    } else {
        const QUuid shown = standIn.value_or(localMessageID);
        replaceMessage(cid, shown, deliveredMessage);
        if (send.draft.replyToMessageID)
            replaceThreadMessage(*send.draft.replyToMessageID, shown, deliveredMessage);
    }
    setDeliveryState(deliveredID, MessageDeliveryState::delivered());
    markConversationDirty(cid);
    integrateSentMessage(deliveredMessage, cid, false);
}

void ChatEngine::handleSendFailure(const QUuid &localMessageID, const std::exception_ptr &error)
{
    const auto found = m_pendingMessageSends.constFind(localMessageID);
    if (found == m_pendingMessageSends.cend())
        return;
    const ChangeScope scope(*this);
    const PendingMessageSend send = *found;
    const QUuid cid = send.conversationID;
    if (!send.attachmentUploadDrafts.isEmpty()) {
        captureError(m_host.telemetry(), error, QStringLiteral("message_attachment_upload_failed"),
            { { QStringLiteral("workspace_id"), lowercaseUUIDString(send.workspaceID) },
                { QStringLiteral("conversation_id"), lowercaseUUIDString(cid) },
                { QStringLiteral("attachment_count"), QString::number(send.attachmentUploadDrafts.size()) } });
    }
    if (isConversationAccessDenied(error)) {
        m_pendingMessageSends.remove(localMessageID);
        if (const auto progress = m_sendProgress.constFind(localMessageID); progress != m_sendProgress.cend()) {
            if (progress->standIn)
                setDeliveryState(*progress->standIn, std::nullopt);
            m_sendProgress.erase(progress);
        }
        if (!send.attachmentUploadDrafts.isEmpty())
            m_host.deleteStagedFiles(send.attachmentUploadDrafts);
        setDeliveryState(localMessageID, std::nullopt);
        handleConversationAccessDenied(cid, true);
        return;
    }
    if (const auto progress = m_sendProgress.find(localMessageID); progress != m_sendProgress.end()) {
        // Only a send that ran out of time may have been stored after all: its copy, should it
        // show up, is its outcome (claimStoredCopies).
        if (isSendTimeout(error))
            progress->mayBeStored = true;
        if (progress->standIn) {
            const MessageTimeline *timeline = messages(cid);
            const Message *shown = timeline ? timeline->find(*progress->standIn) : nullptr;
            if (progress->mayBeStored && shown) {
                // The message standing in can belong to this send alone, and an attempt of it may
                // have been stored: it is the send's stored copy.
                const Message stored = *shown;
                completeSend(localMessageID, stored);
                claimStoredCopies(cid);
                return;
            }
            // The backend refused this attempt, and no earlier one can have been stored: the
            // message standing in is someone else's, and the row comes back to be retried.
            releaseStandIn(localMessageID);
            restoreLocalRow(localMessageID);
        }
    }
    setDeliveryState(localMessageID, MessageDeliveryState::failed(errorDescription(error)));
    markConversationDirty(cid);
    claimStoredCopies(cid);
}

bool ChatEngine::awaitsStoredCopy(const QUuid &localMessageID) const
{
    if (m_runningSendIDs.contains(localMessageID))
        return true;
    const auto progress = m_sendProgress.constFind(localMessageID);
    return progress != m_sendProgress.cend() && progress->mayBeStored;
}

bool ChatEngine::couldBeStoredCopy(const QUuid &localMessageID, const Message &message, quint64 arrivedAt) const
{
    const auto send = m_pendingMessageSends.constFind(localMessageID);
    const auto progress = m_sendProgress.constFind(localMessageID);
    if (send == m_pendingMessageSends.cend() || progress == m_sendProgress.cend())
        return false;
    if (progress->standIn || arrivedAt <= progress->awaitsCopySince || !awaitsStoredCopy(localMessageID))
        return false;
    return send->conversationID == message.conversationID() && send->authorID == message.authorID()
        && carriesSentDraft(send->draft, message);
}

void ChatEngine::noteOwnMessageArrived(const Message &message)
{
    const QUuid cid = message.conversationID();
    bool awaited = false;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend() && !awaited; ++send) {
        awaited = send->conversationID == cid && send->authorID == message.authorID() && awaitsStoredCopy(send.key());
    }
    if (!awaited)
        return;
    m_unclaimedOwnMessages.insert(message.id(), UnclaimedMessage { cid, ++m_arrivalSequence });
    claimStoredCopies(cid);
}

void ChatEngine::claimStoredCopies(const QUuid &conversationID)
{
    const ChangeScope scope(*this);
    for (;;) {
        const MessageTimeline *timeline = messages(conversationID);
        if (!timeline)
            break;
        std::optional<std::pair<QUuid, QUuid>> claim; // local id, stored message id
        for (auto held = m_unclaimedOwnMessages.cbegin(); held != m_unclaimedOwnMessages.cend() && !claim; ++held) {
            if (held->conversationID != conversationID)
                continue;
            const Message *message = timeline->find(held.key());
            if (!message)
                continue;
            std::optional<QUuid> only;
            bool several = false;
            for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend() && !several; ++send) {
                if (!couldBeStoredCopy(send.key(), *message, held->arrivedAt))
                    continue;
                several = only.has_value();
                only = send.key();
            }
            if (!only || several)
                continue;
            // The send must not have another unclaimed message that could be its copy either.
            bool alone = true;
            for (auto rival = m_unclaimedOwnMessages.cbegin(); rival != m_unclaimedOwnMessages.cend() && alone;
                 ++rival) {
                if (rival.key() == held.key() || rival->conversationID != conversationID)
                    continue;
                const Message *other = timeline->find(rival.key());
                alone = !other || !couldBeStoredCopy(*only, *other, rival->arrivedAt);
            }
            if (alone)
                claim.emplace(*only, held.key());
        }
        if (!claim)
            break;

        const auto [localID, messageID] = *claim;
        const quint64 arrivedAt = m_unclaimedOwnMessages.value(messageID).arrivedAt;
        m_unclaimedOwnMessages.remove(messageID);
        const Message copy = *timeline->find(messageID);
        if (!m_runningSendIDs.contains(localID)) {
            // No answer will come: the attempt ran out of time, and this is what it stored.
            completeSend(localID, copy);
            continue;
        }
        // The row shows the stored message while the attempt runs; the attempt's own answer
        // decides whether it stays (handleSendSuccess, handleSendFailure).
        const auto progress = m_sendProgress.find(localID);
        progress->standIn = messageID;
        progress->standInArrivedAt = arrivedAt;
        const std::optional<QUuid> root = progress->localRow.parentMessageID;
        setDeliveryState(localID, std::nullopt);
        setDeliveryState(messageID, MessageDeliveryState::sending());
        replaceMessage(conversationID, localID, copy);
        if (const MessageTimeline *thread = root ? threadMessages(*root) : nullptr; thread && thread->contains(localID))
            replaceThreadMessage(*root, localID, copy);
    }

    // Nothing left to claim them once no send of the conversation awaits a stored copy.
    bool awaited = false;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend() && !awaited; ++send)
        awaited = send->conversationID == conversationID && awaitsStoredCopy(send.key());
    const MessageTimeline *timeline = messages(conversationID);
    m_unclaimedOwnMessages.removeIf([&](const auto &held) {
        return held.value().conversationID == conversationID
            && (!awaited || !timeline || !timeline->contains(held.key()));
    });
}

void ChatEngine::releaseStandIn(const QUuid &localMessageID)
{
    const auto progress = m_sendProgress.find(localMessageID);
    if (progress == m_sendProgress.end() || !progress->standIn)
        return;
    const QUuid messageID = *std::exchange(progress->standIn, std::nullopt);
    setDeliveryState(messageID, std::nullopt);
    m_unclaimedOwnMessages.insert(
        messageID, UnclaimedMessage { progress->localRow.conversationID(), progress->standInArrivedAt });
}

void ChatEngine::restoreLocalRow(const QUuid &localMessageID)
{
    const auto progress = m_sendProgress.constFind(localMessageID);
    if (progress == m_sendProgress.cend())
        return;
    const Message row = progress->localRow;
    const QUuid cid = row.conversationID();
    m_messagesByConversation[cid].upsert(row);
    noteMessagesChanged(cid);
    markConversationDirty(cid);
    if (row.parentMessageID) {
        upsertThreadMessageLocally(row, *row.parentMessageID);
        markThreadDirty(*row.parentMessageID);
    }
}

void ChatEngine::replaceMessage(const QUuid &conversationID, const QUuid &replacingID, const Message &message)
{
    m_messagesByConversation[conversationID].replace(replacingID, message);
    noteMessagesChanged(conversationID);
    markConversationDirty(conversationID);
}

void ChatEngine::replaceThreadMessage(const QUuid &rootMessageID, const QUuid &replacingID, const Message &message)
{
    m_threadMessagesByRootMessageID[rootMessageID].replace(replacingID, message);
    noteThreadMessagesChanged(rootMessageID);
    markThreadDirty(rootMessageID);
}

} // namespace kavlo
