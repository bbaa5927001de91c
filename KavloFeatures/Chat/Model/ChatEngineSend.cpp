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
// stores a message twice on the strength of not knowing. (A read can rule out only what was committed
// when it began: a copy the backend commits after the read that ruled its attempt out, once a Retry
// wrote again, is stored twice, and both show.) A message may be an attempt's copy only by evidence
// no other message carries:
// - it carries a file under a storage path the attempt's upload wrote: that alone makes it the
//   attempt's copy, whatever else was edited or removed on another device (the same file posted from
//   there was stored under a path of its own);
// - otherwise, it is an own message of the send's conversation and thread with the draft's text (as
//   first seen: an edit made elsewhere before it was recognised does not make it another message)
//   and mentions, and files that are the attempt's uploads; a message edited before it was ever
//   seen is told by its files alone, so a send without files cannot tell it;
// - it arrived after the write went out and was stored after the backend's time then, as the
//   backend's own times tell, less a margin (`BackendClockBound`: learned from the creation times
//   and last activities the backend gave, plus the steady time passed since they came; a time far
//   ahead of the rest counts once another confirms it, a write's answer given after a set-back
//   brings it down, and `margin` below it a set-back of the backend's clock by seconds refuses no
//   copy), whether or not it had been seen here; and its creation time is none the backend gave
//   before the write went out (that message's own, in a page or on the stream, or a conversation's
//   last activity; never a time this client wrote): such a message was stored before the write,
//   however close to it the margin would let it be. Nothing the machine times or bounds reads this
//   machine's wall clock (the hold-back runs on the steady clock too): a step of it either way, by
//   seconds or hours, changes nothing here. The steady clock counts the time the computer sleeps:
//   the backend's clock ran on meanwhile, and a write out as it fell asleep was out the whole time;
// - once a read has covered the attempt as far as the message's place, it is one that read held, or
//   a late commit: the backend stamps a row with its transaction's start and shows it once the
//   transaction commits, seconds later on a busy backend, so a copy stamped before the read began
//   may be committed after it. One stamped more than `lateCommitWindow` after the read began, as far
//   as the backend's times tell, is another message. A read that ruled the attempt out lets a Retry
//   write, and a late commit of it still ends the send however late it comes, once the backend's
//   times put its stamp within that of the read's start (its own time does, when it comes within
//   that of the read).
// The read covering an attempt is the first read of its conversation's (or thread's) newest page
// that began no sooner than the settling read's usual wait after the attempt ended
// (`readWaitedFor`: a copy the backend commits a moment late is in it), whichever send's read it is
// or whether the user asked for the page, with the older pages read after it until they reach back
// past the write. A read begun sooner (another send's, or one pulled forward by another send's
// Retry) rules nothing on the attempt, which waits for a read of its own: each attempt pages back
// from its own stopping point, and at most `settlingReadPageLimit` pages of its own, past which the
// attempt is judged by what they held (a page read from a newer point for another attempt adds what
// it holds below this one's, but is not one of its pages). A message newer than everything the
// newest page held was committed after the read began: a late commit, or, stamped past
// `lateCommitWindow`, another message; one older than where the read has reached so far stays a
// candidate until the read gets there; one deeper than its pages go is not looked for.
// Only a read that was answered rules anything out. Reads that fail back off (`settlingReadWait`:
// ever longer, up to `settlingReadLongestWait`, until a read of the place is answered), and past
// `settlingReadFailureLimit` failures in a row each waits for the backend to be reached first: a
// request of any of its services answered with a success status (the live client core says so,
// through the host's `BackendReachability`), or the change stream's word that it is in touch again.
// Nothing else the stream brings counts: a stream that lives while every read is refused starts no
// reads. Meanwhile the row offers Retry and the attempts stay unsettled, so a copy that arrives still
// ends the send.
// Retry while an attempt is unsettled reads before it writes: the row shows as sending, a read of
// where the copy would be goes out (the settling read's usual wait after the last attempt ended, at
// once when that has passed, whatever the reads' back-off or pause, and no sooner for another
// send's read that is out or due sooner), and the write waits until the reads have ruled every
// unsettled attempt out. A copy they find ends the send; a read that fails, or reads that have not
// decided within the send's timer, leave the row failed with Retry and nothing written. Nothing is
// uploaded while it waits. Retries that may write together write in the order they were pressed.
// One case no evidence separates: a message with the same words posted from another device while a
// write is out or an attempt is not covered yet, or within `lateCommitWindow` after the read that
// covered it. It is taken for the copy, and the user's words
// survive: the row becomes a stored message with those very words, and the send's own copy, should
// it come after all, shows as a message of its own. So between sends composed alike: the copy of
// one may end the other, whose own copy then shows as a message of its own, and the send whose
// copy was taken is judged by its reads like any other.
// While a message's attachments and mentions are still being read it may be a copy ("perhaps"). A
// message is paired with a send when it can be that send's alone; sends composed alike that copies
// could each be, none with a write out, pair as many as can by a matching of who can be whose.
// A message that ended a send is never offered to another, however often a page brings it back.
// Pairing, ruling attempts out, what each row shows and the reads and wake-ups still due are all
// decided in one place, `decideSends`, once at the end of every operation that touched the
// conversation's sends (`reconcileSends` asks for it); the handlers only record what happened.
// A copy recognised that way is a message from the change stream or a read, not the
// send's answer: it ends the send and changes nothing else (the conversation's unread count and
// last activity stay as the message's arrival left them).

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/CanonicalText.h"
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
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>

namespace kavlo {

namespace {

//! How long a send's follow-up read waits before its try number `tries` (0 for the first): 2 s, then
//! twice as long each time, up to a minute.
std::chrono::microseconds followUpWait(int tries)
{
    constexpr std::chrono::microseconds firstWait = std::chrono::seconds(2);
    constexpr std::chrono::microseconds longestWait = std::chrono::minutes(1);
    return std::min<std::chrono::microseconds>(firstWait * (qint64(1) << std::min(tries, 5)), longestWait);
}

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

//! Whether two attachments are the same file by name, size and type. With `lenientType` a missing
//! type matches any: a backend may store none.
bool isSameAttachment(const MessageAttachment &a, const MessageAttachment &b, bool lenientType)
{
    if (a.byteSize != b.byteSize || !canonicallyEqual(a.name, b.name))
        return false;
    const std::optional<QString> aType = sentAttachmentType(a.mimeType);
    const std::optional<QString> bType = sentAttachmentType(b.mimeType);
    if (lenientType && (!aType || !bType))
        return true;
    return aType == bType;
}

//! Whether each attachment of `sent` pairs with its own attachment of `stored`, in any order, two
//! attachments pairing when `pairs` says so.
template <typename Pairs>
bool pairEach(const QList<MessageAttachment> &sent, const QList<MessageAttachment> &stored, Pairs pairs)
{
    if (sent.size() != stored.size())
        return false;
    QList<bool> matched(stored.size(), false);
    for (const MessageAttachment &attachment : sent) {
        qsizetype found = -1;
        for (qsizetype index = 0; index < stored.size() && found < 0; ++index) {
            if (!matched.at(index) && pairs(attachment, stored.at(index)))
                found = index;
        }
        if (found < 0)
            return false;
        matched[found] = true;
    }
    return true;
}

//! Whether each attachment of `sent` pairs with its own attachment of `stored`, in any order.
bool areSameAttachments(const QList<MessageAttachment> &sent, const QList<MessageAttachment> &stored, bool lenientType)
{
    return pairEach(sent, stored, [lenientType](const MessageAttachment &a, const MessageAttachment &b) {
        return isSameAttachment(a, b, lenientType);
    });
}

//! Whether a stored attachment is the one an upload stored: the storage object path the upload
//! wrote names it alone. An upload that named no path is told by name, size and type.
bool isUploadedFile(const MessageAttachment &uploaded, const MessageAttachment &stored)
{
    if (!uploaded.hasPersistedStorage())
        return isSameAttachment(uploaded, stored, true);
    return stored.storageBucket == uploaded.storageBucket && stored.storageObjectPath == uploaded.storageObjectPath;
}

//! Whether `stored` carries exactly the files of `uploaded`, in any order.
bool areUploadedFiles(const QList<MessageAttachment> &uploaded, const QList<MessageAttachment> &stored)
{
    return pairEach(uploaded, stored, isUploadedFile);
}

//! Whether `stored` carries at least one file under a storage path one of `uploaded` wrote: only the
//! message those uploads were stored with can, however much of it was edited or removed since.
bool carriesAnUpload(const QList<MessageAttachment> &uploaded, const QList<MessageAttachment> &stored)
{
    return std::any_of(uploaded.cbegin(), uploaded.cend(), [&](const MessageAttachment &upload) {
        return upload.hasPersistedStorage()
            && std::any_of(stored.cbegin(), stored.cend(), [&](const MessageAttachment &file) {
                   return file.storageBucket == upload.storageBucket
                       && file.storageObjectPath == upload.storageObjectPath;
               });
    });
}

bool areSameMentions(const QList<QUuid> &a, const QList<QUuid> &b)
{
    return QSet<QUuid>(a.cbegin(), a.cend()) == QSet<QUuid>(b.cbegin(), b.cend());
}

//! Whether two sends carry the same message: whichever of them a stored copy belongs to, the
//! timeline shows the same.
bool isSameSend(const PendingMessageSend &a, const PendingMessageSend &b)
{
    return a.conversationID == b.conversationID && a.authorID == b.authorID
        && a.draft.replyToMessageID == b.draft.replyToMessageID && canonicallyEqual(a.draft.body, b.draft.body)
        && areSameMentions(a.draft.mentionedUserIDs, b.draft.mentionedUserIDs)
        && areSameAttachments(a.draft.attachments, b.draft.attachments, false);
}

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

Timestamp ChatEngine::unsentRowTime(const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) const
{
    // The date the row shows; a wall clock minutes or a day slow would put it above newer messages,
    // out of view in a busy channel, with its Retry.
    Timestamp time = m_clock.now();
    if (const std::optional<Timestamp> backend = backendTimeAtLeast(); backend && time < *backend)
        time = *backend;
    const auto after = [&time](const MessageTimeline *shown) {
        std::int64_t next = 0;
        if (shown && !shown->isEmpty()
            && !__builtin_add_overflow(shown->last().createdAt.microsecondsSinceEpoch(), 1, &next)
            && time < Timestamp::fromMicrosecondsSinceEpoch(next))
            time = Timestamp::fromMicrosecondsSinceEpoch(next);
    };
    after(messages(conversationID));
    if (rootMessageID)
        after(threadMessages(*rootMessageID));
    return time;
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
    attempt.timesGivenBefore = m_backendClock.timesGiven();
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
    if (const auto machine = m_sends.constFind(localMessageID); machine != m_sends.cend() && machine->writing)
        m_backendClock.noteWriteAnswer(deliveredMessage.createdAt, machine->writing->wroteTime, m_clock.steadyNow());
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

// The machine -------------------------------------------------------------------------------------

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
    if (m_backendClock.wasGivenAmongFirst(message.createdAt, attempt.timesGivenBefore))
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

bool ChatEngine::isStoredPastLateCommits(const SendAttempt &attempt, Timestamp createdAt) const
{
    const std::optional<Timestamp> readBegan = m_backendClock.atLeast(attempt.coveringReadBegan);
    std::int64_t latest = 0;
    return readBegan
        && !__builtin_add_overflow(
            readBegan->microsecondsSinceEpoch(), std::chrono::microseconds(lateCommitWindow).count(), &latest)
        && Timestamp::fromMicrosecondsSinceEpoch(latest) < createdAt;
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

void ChatEngine::reconcileSends(const QUuid &conversationID)
{
    const ChangeScope scope(*this);
    m_conversationsToReconcile.insert(conversationID);
}

void ChatEngine::decideSends(const QUuid &conversationID)
{
    const ChangeScope scope(*this);
    struct Candidate {
        QUuid id;
        Message message;
        quint64 arrivedAt = 0;
    };
    // An unclaimed message out of view (a reload took it out) is still what it was when last seen.
    for (auto held = m_unclaimedOwnMessages.begin(); held != m_unclaimedOwnMessages.end(); ++held) {
        if (held->conversationID != conversationID)
            continue;
        if (const Message *message = heldMessage(conversationID, held.key(), held->rootMessageID))
            held->message = *message;
    }
    const auto candidatesNow = [&] {
        QList<Candidate> candidates;
        for (auto held = m_unclaimedOwnMessages.cbegin(); held != m_unclaimedOwnMessages.cend(); ++held) {
            if (held->conversationID == conversationID)
                candidates.append(Candidate { held.key(), held->message, held->arrivedAt });
        }
        std::sort(candidates.begin(), candidates.end(),
            [](const Candidate &a, const Candidate &b) { return messagePrecedes(a.message, b.message); });
        return candidates;
    };
    const auto sendsNow = [&] {
        QList<QUuid> sends;
        for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
            if (send->conversationID == conversationID && m_sends.contains(send.key()))
                sends.append(send.key());
        }
        std::sort(sends.begin(), sends.end(), [&](const QUuid &a, const QUuid &b) {
            return messagePrecedes(m_sends.constFind(a)->localRow, m_sends.constFind(b)->localRow);
        });
        return sends;
    };

    // Attempts a read has shown were not stored: the read that covered each (and has reached back
    // as far as it goes) held no message that may still be its copy (unclaimed, in view or not, or
    // standing in for a send whose answer may yet give it up). They are ruled out: a Retry writes
    // without waiting for them, and a late commit of one still ends the send.
    for (const QUuid &localID : sendsNow()) {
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

    // Copies and the sends they belong to. A copy that can be one send's alone, while that send can
    // take no other, is its copy (standing in for it while its write is out). A send with no write
    // out that several copies could be, none of them another send's, takes the earliest. Sends
    // composed alike that copies could each be, none with a write out, pair as many as can, by a
    // matching of who can be whose: no send is left without a copy a read showed it may have while
    // another took that copy and could have taken another. The matching serves first the sends a
    // read has covered (they can be nothing else), then those whose attempts ended first: a read
    // that covers them later began earlier than any other's, so it holds every copy it gets now.
    // Last come those whose every attempt a read ruled out: a late commit is the least likely copy.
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
        const QList<Candidate> candidates = candidatesNow();
        QList<QUuid> sends = sendsNow();
        std::stable_sort(sends.begin(), sends.end(),
            [&](const QUuid &a, const QUuid &b) { return pairingOrder(a) < pairingOrder(b); });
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
                const bool perhapsHeld
                    = std::any_of(candidates.cbegin(), candidates.cend(), [&](const Candidate &candidate) {
                          return sendCopyMatch(sends.at(s), candidate.message, candidate.arrivedAt).match
                              == CopyMatch::perhaps;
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
            for (auto pair = sendOf.cbegin(); pair != sendOf.cend(); ++pair)
                claims.append({ pair.value(), pair.key() });
        }
        if (claims.isEmpty())
            break;
        // A message taken here no longer keeps the attempts of other sends whose reads held it
        // unsettled: they are ruled out in this same round, where a Retry may be waiting for that.
        reconcileSends(conversationID);

        for (const auto &claim : std::as_const(claims)) {
            const QUuid localID = sends.at(claim.first);
            const Candidate &candidate = candidates.at(claim.second);
            const Message copy = candidate.message;
            m_unclaimedOwnMessages.remove(candidate.id);
            if (!ofWrite.value(claim)) {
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

    // A Retry waiting for its read writes once no attempt of its send is left unsettled (the read
    // ruled them out; a copy would have ended the send). Where several can, they write in the order
    // they were pressed.
    QList<QUuid> settled;
    for (const QUuid &localID : sendsNow()) {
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

    // What each row of a send with no attempt running shows: failed with Retry, or sending while a
    // message held may still prove to be its copy (its attachments are being read, or another send
    // may take it), but not past its hold-back, so that no row stays without a way out. A Retry
    // waiting for its read shows as sending until the read or its timer decides; a message that may
    // be the copy is read again meanwhile.
    const Clock::SteadyTime now = m_clock.steadyNow();
    const QList<Candidate> candidates = candidatesNow();
    for (const QUuid &localID : sendsNow()) {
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

    // Nothing can claim an unclaimed message once no send of the conversation awaits a copy. One out
    // of view stays: a read that covered a send may have held it, and a claim brings it back.
    const bool awaited = awaitsCopyIn(conversationID);
    if (!awaited) {
        m_unclaimedOwnMessages.removeIf(
            [&](const auto &held) { return held.value().conversationID == conversationID; });
        m_firstSeenOwnTexts.removeIf([&](const auto &seen) { return seen.value().conversationID == conversationID; });
        m_messagesThatEndedSends.removeIf([&](const auto &ended) { return ended.value() == conversationID; });
    }
    // Each unsettled attempt gets a read of where its copy would be, begun no sooner than the
    // settling read's usual wait after it ended.
    for (const QUuid &localID : sendsNow()) {
        const SettleScope scope = settleScope(*m_pendingMessageSends.constFind(localID));
        if (awaitsSettlingRead(scope))
            scheduleSettlingRead(scope);
    }
    pruneSendFollowUps();
}

ChatEngine::ReadStart ChatEngine::readStartsNow()
{
    return ReadStart { ++m_arrivalSequence, m_clock.steadyNow() };
}

bool ChatEngine::readWaitedFor(const SendAttempt &attempt, ReadStart began)
{
    return attempt.endedAt < began.order && !(began.time < attempt.endedTime + settlingReadWait(0));
}

void ChatEngine::noteSettlingRead(const SettleScope &scope, ReadStart began, const MessagePage &page)
{
    m_settlingReadTries.remove(scope);
    m_settlingReadsAwaitingConnection.remove(scope);
    bool covered = false;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        const auto machine = m_sends.find(send.key());
        if (settleScope(*send) != scope || machine == m_sends.end())
            continue;
        for (SendAttempt &attempt : machine->unsettled) {
            // An attempt that ended too short a while before the read began waits for one of its own:
            // its late commit may not be in this one.
            if (attempt.coveringRead || !readWaitedFor(attempt, began))
                continue;
            attempt.coveringRead.emplace();
            attempt.coveringReadBegan = began.time;
            coverAttempt(*send, attempt, page, std::nullopt);
            covered = true;
        }
    }
    if (covered)
        reconcileSends(scope.first);
}

void ChatEngine::noteSettlingOlderPage(const SettleScope &scope, Timestamp before, const MessagePage &page)
{
    m_settlingReadTries.remove(scope);
    m_settlingReadsAwaitingConnection.remove(scope);
    bool covered = false;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        const auto machine = m_sends.find(send.key());
        if (settleScope(*send) != scope || machine == m_sends.end())
            continue;
        for (SendAttempt &attempt : machine->unsettled) {
            // Only a read that reached back to the page's cursor goes on with it; a page read from a
            // newer point than this read's own adds what it holds below that point.
            if (!attempt.coverReachedBack || before < *attempt.coverReachedBack)
                continue;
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

void ChatEngine::noteStoredMessage(const Message &message)
{
    noteBackendTime(message.createdAt);
    // The text an own message was stored with, for a send that may yet recognise it as its copy
    // after an edit.
    const QUuid cid = message.conversationID();
    if (!message.isEdited && !m_firstSeenOwnTexts.contains(message.id()) && isOwn(message) && awaitsCopyIn(cid))
        m_firstSeenOwnTexts.insert(message.id(), FirstSeenText { cid, message.body });
}

void ChatEngine::noteBackendTime(Timestamp backendTime)
{
    // Only the backend's own times are taken: a creation time, a conversation's last activity, never
    // a time this client wrote (a local row's, or the last activity it set from one); and never this
    // machine's wall clock, which a time service or the user may step either way, by seconds or by
    // hours, at any moment.
    const Clock::SteadyTime now = m_clock.steadyNow();
    const std::optional<Timestamp> knownBefore = m_backendClock.atLeast(now);
    m_backendClock.noteTime(backendTime, now);
    // A message held unclaimed that the bound put too long after the read that missed it may be a
    // late copy after all now that the backend's clock is known to read later: its sends decide
    // again, whichever conversation the newer time came from.
    if (!m_unclaimedOwnMessages.isEmpty() && m_backendClock.atLeast(now) != knownBefore) {
        for (const UnclaimedMessage &held : std::as_const(m_unclaimedOwnMessages))
            reconcileSends(held.conversationID);
    }
    if (m_backendClock.givenTimesKept() > m_forgetSpentTimesAt) {
        forgetSpentBackendTimes();
        // Looked at again once as many more are kept: the times are forgotten in constant time each.
        constexpr std::size_t fewest = 256;
        m_forgetSpentTimesAt = std::max(fewest, 2 * m_backendClock.givenTimesKept());
    }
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
        m_backendClock.forgetGivenTimesAtOrBelow(*floor);
}

std::optional<Timestamp> ChatEngine::backendTimeAtLeast() const
{
    return m_backendClock.atLeast(m_clock.steadyNow());
}

void ChatEngine::noteStoredMessages(const QList<Message> &messages)
{
    for (const Message &message : messages)
        noteStoredMessage(message);
}

Message ChatEngine::withHeldDecorations(Message incoming) const
{
    if (incoming.decorationsKnown)
        return incoming;
    if (const Message *held = heldMessage(incoming.conversationID(), incoming.id(), incoming.parentMessageID)) {
        incoming.attachments = held->attachments;
        incoming.mentionedUserIDs = held->mentionedUserIDs;
        incoming.decorationsKnown = held->decorationsKnown;
    }
    return incoming;
}

QList<Message> ChatEngine::withHeldDecorations(QList<Message> incoming) const
{
    // By index: only a message that changes detaches the list.
    for (qsizetype index = 0; index < incoming.size(); ++index) {
        if (!incoming.at(index).decorationsKnown)
            incoming[index] = withHeldDecorations(incoming.at(index));
    }
    return incoming;
}

// Dropping sends, and what the machine schedules ---------------------------------------------------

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
        if (before)
            noteSettlingOlderPage(scope, *before, *page);
        else
            noteSettlingRead(scope, began, *page);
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

bool ChatEngine::takeFollowUp(QHash<QUuid, FollowUp> &followUps, const QUuid &key, quint64 ticket)
{
    const auto scheduled = followUps.constFind(key);
    if (scheduled == followUps.cend() || scheduled->ticket != ticket)
        return false;
    followUps.erase(scheduled);
    return true;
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

} // namespace kavlo
