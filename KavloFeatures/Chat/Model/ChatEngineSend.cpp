// Optimistic sends: the local row, the send raced against its timer, and the stored message or a
// failed row to retry.
//
// A send's life
// -------------
// Each optimistic message is one send, recorded under its local id until it ends: its record
// (`PendingMessageSend`) holds what the user composed, its `SendMachine` what is known of its
// attempts. An attempt is one upload of the staged files and one write of the message: the first,
// and one more for each Retry that writes. An attempt whose write went out and that ended without
// an answer saying what became of it (the timer, a dropped connection, an answer that cannot be
// read) may have been stored all the same: it stays unsettled until a copy of it is recognised or a
// read shows it was not stored.
//
//   state            what is true                              the row shows
//   ---------------  ----------------------------------------  ----------------------------------
//   uploading        an attempt uploads the files; no write    sending
//   writing          the attempt's write is out                sending, or a copy standing in
//   awaiting a copy  no attempt runs; one is unsettled         failed with Retry; sending while a
//                                                              message that may be its copy is
//                                                              told apart, for `copyHoldBack` at
//                                                              most
//   settling         Retry was pressed while an attempt was    sending, for the send's timer
//                    unsettled: a read of where its copy       (after the read's due time) at
//                    would be decides; nothing goes out        most
//   not stored       no attempt runs; none is unsettled (a     failed with Retry
//                    read ruled out each that may have been
//                    stored)
//   delivered        ended by its own answer                   the stored message, delivered
//   claimed          ended by a copy that proved to be it      the copy, delivered
//   dropped          access lost, conversation removed,        nothing
//                    another workspace installed
//
//   from               event                                          to
//   -----------------  ---------------------------------------------  ------------------------------
//   (composed)         the send starts                                uploading
//   uploading          files up, the send still recorded              writing: the write goes out
//   uploading          a file unreadable, an upload fails             awaiting a copy, or not stored
//   writing            its answer                                     delivered
//   writing            refused, or the request never left             awaiting a copy, or not stored
//   writing            the timer, or no answer that can be read       awaiting a copy: the attempt is
//                                                                     unsettled
//   uploading/writing  access to the conversation lost                dropped
//   writing            a message that can only be the copy of this    writing, the copy standing in
//                      write arrives                                  until the answer decides
//   any but writing    a message that can only be the copy of an      claimed
//                      unsettled attempt, or the late commit of one
//                      a read ruled out, arrives or is read
//   awaiting a copy,   the read covering an attempt (below) holds no  the attempt is ruled out; not
//   settling           message that may still be its copy             stored (settling: uploading,
//                                                                     then writing) once no attempt
//                                                                     is left unsettled
//   awaiting a copy    settling reads failed                          awaiting a copy: the reads wait
//                      `settlingReadFailureLimit` times in a row      for the backend to be reached
//                                                                     again; nothing is judged
//   awaiting a copy    Retry                                          settling: a read is due the
//                                                                     settling read's usual wait after
//                                                                     the last attempt ended, at once
//                                                                     when that has passed, also while
//                                                                     reads wait for the backend or
//                                                                     another send's read goes sooner
//   settling           a settling read there fails, or the send's     awaiting a copy, failed with
//                      timer runs out before the attempts are ruled   Retry; nothing was written
//                      out
//   not stored         Retry                                          uploading
//   any                the open workspace installed again             unchanged (rows, in their
//                                                                     threads too; unclaimed messages
//                                                                     stay unclaimed out of view)
//   any                another workspace, the conversation removed    dropped
//
// The rule every step keeps: a row holding what the user composed leaves only into a message the
// backend stored for that very send, and where nothing tells a copy from another message both
// rows show. And a send writes again only once every earlier attempt is ruled out: Retry never
// stores a message twice on the strength of not knowing. (A read can rule out only what was
// committed when it began: a copy the backend commits after the read that ruled its attempt out,
// once a Retry wrote again, is stored twice, and both show.)
//
// Retry while an attempt is unsettled reads before it writes: the row shows as sending, a read of
// where the copy would be goes out (the settling read's usual wait after the last attempt ended, at
// once when that has passed, whatever the reads' back-off or pause, and no sooner for another
// send's read that is out or due sooner), and the write waits until the reads have ruled every
// unsettled attempt out. A copy they find ends the send; a read that fails, or reads that have not
// decided within the send's timer, leave the row failed with Retry and nothing written. Nothing is
// uploaded while it waits. Retries that may write together write in the order they were pressed.
//
// Pairing, ruling attempts out, what each row shows and the reads and wake-ups still due are all
// decided in one place, `decideSends`, once at the end of every operation that touched the
// conversation's sends (`reconcileSends` asks for it); the handlers only record what happened. A
// copy recognised that way is a message from the change stream or a read, not the send's answer:
// it ends the send and changes nothing else (the conversation's unread count and last activity stay
// as the message's arrival left them).
//
// The rest of the machine, a subject a file: what makes a message a send's copy
// (ChatEngineSendCopies.cpp), the reads that rule on an attempt (ChatEngineSendReads.cpp), the
// backend's time (ChatEngineBackendTime.cpp), and the wake-ups it schedules
// (ChatEngineSendFollowUps.cpp).

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/RequestNotSentError.h"
#include "KavloCore/Services/StoredMessageIncompleteError.h"
#include "KavloCore/Services/UploadService.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"
#include "KavloFeatures/Chat/Model/ChatFailureClassifier.h"
#include "KavloFeatures/Chat/Model/MessageOrder.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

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

//! What one child of the send's race ended with.
struct SendOutcome {
    std::optional<Message> message;
    std::exception_ptr error;
    bool fromSender = false;
    //! The message's request may have reached the backend: whatever came back (or did not) may
    //! leave it stored. A failure before it went out, or one the backend says stored nothing
    //! (`RequestNotSentError`), leaves nothing stored.
    bool requestSent = false;
};

using OutcomeSink = AsyncStream<SendOutcome>::Continuation;

QCoro::Task<void> sendDraft(ConversationRepository *repository, MessageDraft draft, QUuid conversationID,
    QUuid authorID, OutcomeSink sink, std::stop_token stop)
{
    SendOutcome outcome;
    outcome.fromSender = true;
    try {
        // Stopping aborts the request. A message that comes back all the same was stored before
        // the abort reached it: that answer is kept, not thrown away.
        outcome.requestSent = true;
        // The call is its own statement, not inside the co_await: g++ 12 can destroy a by-value
        // argument of a call within a co_await expression twice, and a second release of the stop
        // token frees its state under the send's stop source.
        QCoro::Task<Message> sending = repository->sendMessage(std::move(draft), conversationID, authorID, stop);
        outcome.message = co_await std::move(sending);
    } catch (const RequestNotSentError &notSent) {
        outcome.error = notSent.underlying();
        outcome.requestSent = false;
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

//! Uploads the staged files one at a time, so only one file's bytes are held at once, and returns
//! them as the upload service stored them, in staging order.
QCoro::Task<QList<MessageAttachment>> uploadStagedFiles(
    UploadService *uploads, PendingMessageSend send, std::stop_token stop)
{
    QList<MessageAttachment> uploaded;
    for (const PendingComposerAttachmentDraft &staged : std::as_const(send.attachmentUploadDrafts)) {
        QFile file(staged.stagingFileURL.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            throw StagedFileReadError(file.errorString());
        MessageAttachmentUploadDraft upload(staged.fileName, staged.mimeType, staged.caption, file.readAll());
        file.close();
        QCoro::Task<MessageAttachment> uploading = uploads->uploadMessageAttachment(
            std::move(upload), send.workspaceID, send.conversationID, send.authorID, stop);
        MessageAttachment stored = co_await std::move(uploading);
        if (stop.stop_requested())
            throw CancellationError();
        uploaded.append(std::move(stored));
    }
    co_return QList<MessageAttachment>(std::move(uploaded));
}

//! An upload that ran out of time fails the send as a send that ran out of time does: the user
//! reads the same advice.
std::exception_ptr uploadFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkTransportError &transport) {
        if (transport.code() == QNetworkReply::TimeoutError)
            return std::make_exception_ptr(MessageSendTimeoutError());
    } catch (...) {
    }
    return error;
}

} // namespace

QCoro::Task<Message> ChatEngine::sendMessageWithTimeout(PendingMessageSend send)
{
    SendResult result = co_await raceSend(std::move(send), false);
    if (result.message)
        co_return Message(std::move(*result.message));
    std::rethrow_exception(result.error);
}

QCoro::Task<ChatEngine::SendResult> ChatEngine::raceSend(PendingMessageSend send, bool recorded, std::stop_token stop)
{
    const QPointer<ChatEngine> self(this);
    // Taken now: the send goes on with these even if the container is replaced meanwhile.
    ConversationRepository *repository = &m_host.conversationRepository();
    UploadService *uploads = &m_host.uploadService();
    Clock *clock = &m_clock;
    const std::chrono::microseconds timeout = m_durations.messageSendTimeout;

    SendResult result;
    MessageDraft draft = send.draft;
    if (!send.attachmentUploadDrafts.isEmpty()) {
        // The files move before the timer starts: a large file over a slow link takes as long as it
        // takes while it keeps moving (the upload service ends a transfer that stalls), and the
        // timer then bounds the message's own write. Nothing is stored before the message is.
        try {
            QCoro::Task<QList<MessageAttachment>> uploading = uploadStagedFiles(uploads, send, stop);
            draft.attachments = co_await std::move(uploading);
        } catch (...) {
            result.error = uploadFailure(std::current_exception());
            co_return SendResult(std::move(result));
        }
    }
    // Right before the write: a copy of an earlier attempt that proved to be this send while the
    // files went up has ended it, and a second write would store the message twice.
    if (!self || (recorded && !beginWrite(send.localMessageID, draft.attachments))) {
        result.wroteNothing = true;
        co_return SendResult(std::move(result));
    }

    auto made = AsyncStream<SendOutcome>::makeStream();
    AsyncStream<SendOutcome> outcomes = std::move(made.first);
    OutcomeSink sink = std::move(made.second);
    RaceGuard race;
    race.sender = TaskHandle::start([repository, draft, conversationID = send.conversationID, authorID = send.authorID,
                                        sink](std::stop_token stop) {
        return sendDraft(repository, draft, conversationID, authorID, sink, std::move(stop));
    });
    race.timer = TaskHandle::start(
        [clock, timeout, sink](std::stop_token stop) { return timer(clock, timeout, sink, std::move(stop)); });
    sink = {}; // the children hold the only producers now

    std::optional<SendOutcome> first = co_await outcomes.next();
    // Cancelling the send aborts its request, so the loser returns promptly and the outcome is
    // reported once nothing of the send runs any more.
    race.sender.cancel();
    race.timer.cancel();
    std::optional<SendOutcome> second = co_await outcomes.next();

    if (!first) {
        result.error = std::make_exception_ptr(MessageSendTimeoutError());
        result.mayBeStored = true;
        co_return SendResult(std::move(result));
    }
    // A stored message decides, also one that came after the timer won: the answer arrived before
    // the abort could stop the request, and showing it failed would invite a second copy.
    for (std::optional<SendOutcome> *outcome : { &first, &second }) {
        if (*outcome && (*outcome)->message) {
            result.message = std::move((*outcome)->message);
            co_return SendResult(std::move(result));
        }
    }
    const SendOutcome *sender = first->fromSender ? &*first : (second && second->fromSender ? &*second : nullptr);
    if (sender && sender->error) {
        try {
            std::rethrow_exception(sender->error);
        } catch (const StoredMessageIncompleteError &incomplete) {
            result.message = incomplete.storedMessage();
            result.incompleteNotice = incomplete.description();
            co_return SendResult(std::move(result));
        } catch (...) {
        }
    }
    // The error shown is the first (the timer's when it won); whether the message may be stored
    // all the same is the request's to tell: none went out, a refusal came back, or no answer that
    // can be read.
    result.error = first->error;
    result.mayBeStored = !sender || (sender->requestSent && isSendOutcomeUnknown(sender->error));
    co_return SendResult(std::move(result));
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
    const Message local(QUuid::createUuid(), *conversationID, *userID, text, unsentRowTime(*conversationID, root), 0,
        false, attachments, std::nullopt, root, mentionedUserIDs);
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
    m_sends.insert(message.id(), SendMachine(message));
    setDeliveryState(message.id(), MessageDeliveryState::sending());
    markConversationDirty(cid);
    m_messagesByConversation[cid].upsertUnsent(message);
    noteMessagesChanged(cid);
    integrateSentMessage(message, cid, true);
}

void ChatEngine::sendPendingMessage(const QUuid &localMessageID)
{
    const auto send = m_pendingMessageSends.constFind(localMessageID);
    if (send == m_pendingMessageSends.cend() || m_runningSendIDs.contains(localMessageID))
        return;
    m_runningSendIDs.insert(localMessageID);
    if (const auto machine = m_sends.find(localMessageID); machine != m_sends.end())
        machine->stage = SendStage::uploading;
    const PendingMessageSend copy = *send;
    m_tasks.start([this, copy](std::stop_token stop) { return runSend(copy, std::move(stop)); });
}

bool ChatEngine::beginWrite(const QUuid &localMessageID, const QList<MessageAttachment> &uploaded)
{
    const auto machine = m_sends.find(localMessageID);
    if (machine == m_sends.end())
        return false;
    SendAttempt attempt;
    attempt.wroteAt = ++m_arrivalSequence;
    attempt.wroteTime = m_clock.steadyNow();
    attempt.storedAfter = m_backendClock.storedAfter(attempt.wroteTime);
    attempt.timesGivenBefore = m_givenBackendTimes.count();
    attempt.files = uploaded;
    machine->writing = std::move(attempt);
    machine->stage = SendStage::writing;
    return true;
}

QCoro::Task<void> ChatEngine::runSend(PendingMessageSend send, std::stop_token stop)
{
    const QPointer<ChatEngine> self(this);
    const SendResult result = co_await raceSend(send, true, std::move(stop));
    if (!self)
        co_return;
    m_runningSendIDs.remove(send.localMessageID);
    if (!m_pendingMessageSends.contains(send.localMessageID)) {
        // Ended meanwhile (its copy proved to be it, a workspace switch, its conversation removed):
        // its staged files were kept for this attempt, which is over now.
        m_host.deleteStagedFiles(send.attachmentUploadDrafts);
        // A message this attempt stored all the same is shown: an earlier attempt's copy ended the
        // send, and this one is a second message every member sees. Hiding it would leave the user
        // unaware of it. Not where the send was dropped with its conversation or workspace.
        if (result.message && m_installedWorkspaceID == send.workspaceID
            && m_conversations->find(send.conversationID)) {
            const ChangeScope scope(*this);
            // Its own answer, no send's copy to claim: it ended none, as the one that ended this send.
            m_messagesThatEndedSends.insert(result.message->id(), send.conversationID);
            insertLookedUpMessage(*result.message);
        }
        co_return;
    }
    if (!result.message) {
        handleSendFailure(send.localMessageID, result.error, result.mayBeStored);
        co_return;
    }
    handleSendSuccess(send.localMessageID, *result.message);
    // Stored, but without some of what belongs to it: shown as sent, and the user learns what
    // was not recorded.
    if (result.incompleteNotice) {
        m_host.showToast(ToastState::after(QStringLiteral("Message partly saved"), *result.incompleteNotice,
            QStringLiteral("exclamationmark.bubble"), std::chrono::seconds(6)));
    }
}

void ChatEngine::retrySendMessage(const QUuid &localMessageID)
{
    const auto send = m_pendingMessageSends.constFind(localMessageID);
    if (send == m_pendingMessageSends.cend() || m_runningSendIDs.contains(localMessageID))
        return;
    const auto state = m_messageDeliveryStates.constFind(localMessageID);
    if (state == m_messageDeliveryStates.cend() || state->kind() != MessageDeliveryState::Kind::failed)
        return;
    const ChangeScope scope(*this);
    setDeliveryState(localMessageID, MessageDeliveryState::sending());
    if (const auto cid = conversationID(localMessageID))
        markConversationDirty(*cid);
    const auto machine = m_sends.find(localMessageID);
    if (machine == m_sends.end() || machine->unsettled.isEmpty()) {
        sendPendingMessage(localMessageID);
        return;
    }
    // An attempt may have stored the message unseen: a second write now would store it twice for
    // every member. The row shows as sending while a read rules the attempts out (or finds the copy),
    // within the send's timer; `decideSends` writes once none is left.
    machine->stage = SendStage::settling;
    machine->retryPressedAt = ++m_arrivalSequence;
    const Clock::SteadyTime now = m_clock.steadyNow();
    machine->retryDeadline = std::max(now, retryReadDueFor(*machine).value_or(now)) + m_durations.messageSendTimeout;
    reconcileSends(send->conversationID);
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
    // Stamped as the backend stored the write: its clock as it ran then, whatever it read before.
    if (const auto machine = m_sends.constFind(localMessageID); machine != m_sends.cend() && machine->writing) {
        m_givenBackendTimes.note(deliveredMessage.createdAt);
        m_backendClock.noteWriteAnswer(deliveredMessage.createdAt, machine->writing->wroteTime, m_clock.steadyNow());
    }
    endSend(localMessageID, deliveredMessage, true);
    reconcileSends(cid);
}

void ChatEngine::handleSendFailure(const QUuid &localMessageID, const std::exception_ptr &error, bool mayBeStored)
{
    const auto found = m_pendingMessageSends.constFind(localMessageID);
    if (found == m_pendingMessageSends.cend())
        return;
    const ChangeScope scope(*this);
    const PendingMessageSend send = *found;
    const QUuid cid = send.conversationID;
    if (!send.attachmentUploadDrafts.isEmpty()) {
        m_host.telemetry().captureFailure(error, QStringLiteral("message_attachment_upload_failed"),
            { { QStringLiteral("workspace_id"), lowercaseUUIDString(send.workspaceID) },
                { QStringLiteral("conversation_id"), lowercaseUUIDString(cid) },
                { QStringLiteral("attachment_count"), QString::number(send.attachmentUploadDrafts.size()) } });
    }
    if (isConversationAccessDenied(error)) {
        m_pendingMessageSends.remove(localMessageID);
        if (const auto machine = m_sends.constFind(localMessageID); machine != m_sends.cend()) {
            if (machine->standIn)
                setDeliveryState(*machine->standIn, std::nullopt);
            m_sends.erase(machine);
        }
        if (!send.attachmentUploadDrafts.isEmpty())
            m_host.deleteStagedFiles(send.attachmentUploadDrafts);
        setDeliveryState(localMessageID, std::nullopt);
        handleConversationAccessDenied(cid, true);
        return;
    }
    const QString description = failureDescription(error, QString());
    SendMachine &machine = *m_sends.find(localMessageID);
    if (machine.writing) {
        // A write that got no answer to read may have been stored after all: it stays unsettled.
        // A refusal says nothing of the attempts before it.
        if (mayBeStored) {
            SendAttempt ended = *machine.writing;
            ended.endedAt = ++m_arrivalSequence;
            ended.endedTime = m_clock.steadyNow();
            machine.unsettled.append(std::move(ended));
        }
        machine.writing.reset();
    }
    machine.stage = SendStage::ended;
    machine.failure = description;
    machine.holdBackUntil = m_clock.steadyNow() + m_durations.copyHoldBack;
    // No answer will tell whether the message that stood in is this send's: the pairing decides
    // again, with the attempt unsettled or gone.
    if (machine.standIn) {
        releaseStandIn(localMessageID);
        restoreLocalRow(localMessageID);
    }
    setDeliveryState(localMessageID, MessageDeliveryState::failed(description));
    markConversationDirty(cid);
    reconcileSends(cid);
}

void ChatEngine::endSend(const QUuid &localMessageID, const Message &shown, bool asAnswer)
{
    const auto found = m_pendingMessageSends.constFind(localMessageID);
    if (found == m_pendingMessageSends.cend())
        return;
    const ChangeScope scope(*this);
    const PendingMessageSend send = *found;
    m_pendingMessageSends.erase(found);
    std::optional<QUuid> standIn;
    quint64 standInArrivedAt = 0;
    if (const auto machine = m_sends.constFind(localMessageID); machine != m_sends.cend()) {
        standIn = machine->standIn;
        standInArrivedAt = machine->standInArrivedAt;
        m_sends.erase(machine);
    }
    // The message is stored, so its staged files are done with; a send still running would read
    // them yet, and deletes them itself when it ends and finds its record gone.
    if (!send.attachmentUploadDrafts.isEmpty() && !m_runningSendIDs.contains(localMessageID))
        m_host.deleteStagedFiles(send.attachmentUploadDrafts);

    const QUuid cid = send.conversationID;
    const QUuid shownID = shown.id();
    // The message is this send's. Should another send show it standing in, that row goes back to
    // its own.
    QList<QUuid> showingIt;
    for (auto other = m_sends.cbegin(); other != m_sends.cend(); ++other) {
        if (other->standIn == shownID)
            showingIt.append(other.key());
    }
    for (const QUuid &other : std::as_const(showingIt)) {
        releaseStandIn(other);
        restoreLocalRow(other);
        setDeliveryState(other, MessageDeliveryState::sending());
    }
    m_unclaimedOwnMessages.remove(shownID);
    m_messagesThatEndedSends.insert(shownID, cid);

    setDeliveryState(localMessageID, std::nullopt);
    // What stood in the row may have been another message: it stays a row of its own, free to be
    // another send's copy, and this send's message comes in beside it.
    const bool standInWasAnother = standIn && *standIn != shownID;
    if (standInWasAnother) {
        setDeliveryState(*standIn, std::nullopt);
        if (const Message *other = heldMessage(cid, *standIn, send.draft.replyToMessageID)) {
            m_unclaimedOwnMessages.insert(
                *standIn, UnclaimedMessage { cid, standInArrivedAt, send.draft.replyToMessageID, *other });
        }
    }
    const QUuid row = standIn && !standInWasAnother ? *standIn : localMessageID;
    replaceMessage(cid, row, shown);
    if (send.draft.replyToMessageID)
        replaceThreadMessage(*send.draft.replyToMessageID, row, shown);
    setDeliveryState(shownID, MessageDeliveryState::delivered());
    markConversationDirty(cid);
    if (asAnswer)
        integrateSentMessage(shown, cid, false);
    noteStoredMessage(shown);
}

void ChatEngine::failRetry(const QUuid &localMessageID)
{
    const auto machine = m_sends.find(localMessageID);
    if (machine == m_sends.end() || machine->stage != SendStage::settling)
        return;
    const ChangeScope scope(*this);
    machine->stage = SendStage::ended;
    machine->retryPressedAt = 0;
    const QUuid cid = machine->localRow.conversationID();
    setDeliveryState(localMessageID, MessageDeliveryState::failed(machine->failure.value_or(QString())));
    markConversationDirty(cid);
    reconcileSends(cid);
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

// The decision point ------------------------------------------------------------------------------

void ChatEngine::reconcileSends(const QUuid &conversationID)
{
    const ChangeScope scope(*this);
    m_conversationsToReconcile.insert(conversationID);
}

void ChatEngine::decideSends(const QUuid &conversationID)
{
    const ChangeScope scope(*this);
    refreshUnclaimedMessages(conversationID);
    ruleOutCoveredAttempts(conversationID);
    pairCopiesWithSends(conversationID);
    writeSettledRetries(conversationID);
    showSendRows(conversationID);
    forgetUnclaimedWhenNoneAwaits(conversationID);
    scheduleNeededSettlingReads(conversationID);
    pruneSendFollowUps();
}

QList<QUuid> ChatEngine::sendsIn(const QUuid &conversationID) const
{
    QList<QUuid> sends;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        if (send->conversationID == conversationID && m_sends.contains(send.key()))
            sends.append(send.key());
    }
    std::sort(sends.begin(), sends.end(), [&](const QUuid &a, const QUuid &b) {
        return messagePrecedes(m_sends.constFind(a)->localRow, m_sends.constFind(b)->localRow);
    });
    return sends;
}

void ChatEngine::writeSettledRetries(const QUuid &conversationID)
{
    // A Retry waiting for its read writes once no attempt of its send is left unsettled (the read
    // ruled them out; a copy would have ended the send). Where several can, they write in the order
    // they were pressed.
    QList<QUuid> settled;
    for (const QUuid &localID : sendsIn(conversationID)) {
        const SendMachine &machine = *m_sends.constFind(localID);
        if (machine.stage == SendStage::settling && machine.unsettled.isEmpty())
            settled.append(localID);
    }
    std::sort(settled.begin(), settled.end(), [&](const QUuid &a, const QUuid &b) {
        return m_sends.constFind(a)->retryPressedAt < m_sends.constFind(b)->retryPressedAt;
    });
    for (const QUuid &localID : std::as_const(settled)) {
        m_sends.find(localID)->retryPressedAt = 0;
        sendPendingMessage(localID);
    }
}

void ChatEngine::showSendRows(const QUuid &conversationID)
{
    // What each row of a send with no attempt running shows: failed with Retry, or sending while a
    // message held may still prove to be its copy (its attachments are being read, or another send
    // may take it), but not past its hold-back, so that no row stays without a way out. A Retry
    // waiting for its read shows as sending until the read or its timer decides; a message that may
    // be the copy is read again meanwhile.
    const Clock::SteadyTime now = m_clock.steadyNow();
    const QList<Candidate> candidates = unclaimedCandidates(conversationID);
    for (const QUuid &localID : sendsIn(conversationID)) {
        const SendMachine &machine = *m_sends.constFind(localID);
        if (machine.stage == SendStage::settling) {
            for (const Candidate &candidate : candidates) {
                if (sendCopyMatch(localID, candidate.message, candidate.arrivedAt).match == CopyMatch::perhaps)
                    rereadUnknownDecorations(conversationID, candidate.id, machine.retryDeadline);
            }
            scheduleRetryDeadline(localID);
            continue;
        }
        if (machine.stage != SendStage::ended || !machine.failure)
            continue;
        bool heldBack = false;
        if (machine.holdBackUntil && now < *machine.holdBackUntil) {
            for (const Candidate &candidate : candidates) {
                const CopyMatch match = sendCopyMatch(localID, candidate.message, candidate.arrivedAt).match;
                heldBack = heldBack || match != CopyMatch::no;
                if (match == CopyMatch::perhaps)
                    rereadUnknownDecorations(conversationID, candidate.id, *machine.holdBackUntil);
            }
            if (heldBack)
                scheduleHoldBackEnd(localID, *machine.holdBackUntil);
        }
        const MessageDeliveryState shown
            = heldBack ? MessageDeliveryState::sending() : MessageDeliveryState::failed(*machine.failure);
        if (const auto state = m_messageDeliveryStates.constFind(localID);
            state == m_messageDeliveryStates.cend() || *state != shown) {
            setDeliveryState(localID, shown);
            markConversationDirty(conversationID);
        }
    }
}

// Dropping sends ----------------------------------------------------------------------------------

void ChatEngine::dropPendingSends(const QList<QUuid> &localMessageIDs, QList<PendingComposerAttachmentDraft> alsoDelete)
{
    for (const QUuid &id : localMessageIDs) {
        const auto send = m_pendingMessageSends.constFind(id);
        if (send == m_pendingMessageSends.cend())
            continue;
        // A running send still reads its staged files; it deletes them itself once it ends and
        // finds its record gone.
        if (!m_runningSendIDs.contains(id))
            alsoDelete.append(send->attachmentUploadDrafts);
        m_pendingMessageSends.erase(send);
        m_sends.remove(id);
    }
    if (!alsoDelete.isEmpty())
        m_host.deleteStagedFiles(alsoDelete);
    pruneSendFollowUps();
}

} // namespace kavlo
