// Optimistic sends: the local row, the send raced against its timer, and the stored message or a
// failed row to retry.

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

//! Whether each attachment of `sent` pairs with its own attachment of `stored`, in any order.
bool areSameAttachments(const QList<MessageAttachment> &sent, const QList<MessageAttachment> &stored, bool lenientType)
{
    if (sent.size() != stored.size())
        return false;
    QList<bool> matched(stored.size(), false);
    for (const MessageAttachment &attachment : sent) {
        qsizetype found = -1;
        for (qsizetype index = 0; index < stored.size() && found < 0; ++index) {
            if (!matched.at(index) && isSameAttachment(attachment, stored.at(index), lenientType))
                found = index;
        }
        if (found < 0)
            return false;
        matched[found] = true;
    }
    return true;
}

bool areSameMentions(const QList<QUuid> &a, const QList<QUuid> &b)
{
    return QSet<QUuid>(a.cbegin(), a.cend()) == QSet<QUuid>(b.cbegin(), b.cend());
}

//! Whether `message` can be the draft's as far as its row tells: the body and the thread.
bool mayCarrySentDraft(const MessageDraft &draft, const Message &message)
{
    return draft.replyToMessageID == message.parentMessageID && canonicallyEqual(draft.body, message.body);
}

//! Whether `message` carries the files of one attempt of the send, as the upload service stored
//! them (it may name a file otherwise than it was picked): by name, size and type in any order. The
//! attachment kind is left out: each backend derives it from the name and the type. A send without
//! files matches a message without any; a send with files matches no message while none of its
//! attempts that may have stored it has its files up.
bool carriesSentFiles(const MessageDraft &draft, const QList<QList<MessageAttachment>> &attempts,
    const std::optional<QList<MessageAttachment>> &running, const Message &message)
{
    if (draft.attachments.isEmpty())
        return message.attachments.isEmpty();
    if (running && areSameAttachments(*running, message.attachments, true))
        return true;
    return std::any_of(attempts.cbegin(), attempts.cend(),
        [&](const QList<MessageAttachment> &files) { return areSameAttachments(files, message.attachments, true); });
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
    SendResult result = co_await raceSend(std::move(send));
    if (result.message)
        co_return Message(std::move(*result.message));
    std::rethrow_exception(result.error);
}

QCoro::Task<ChatEngine::SendResult> ChatEngine::raceSend(PendingMessageSend send, std::stop_token stop)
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
        if (!self)
            co_return SendResult(std::move(result));
        noteUploadedAttachments(send.localMessageID, draft.attachments);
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
    SendProgress progress(message);
    progress.awaitsCopySince = ++m_arrivalSequence;
    progress.storedAfter = m_newestStoredMessageAt;
    m_sendProgress.insert(message.id(), progress);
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
    // A message that arrived, or was stored, before this attempt is not its stored copy; only an
    // earlier attempt that ended without an answer can still have one on its way.
    if (const auto progress = m_sendProgress.find(localMessageID); progress != m_sendProgress.end()) {
        if (!progress->mayBeStored) {
            progress->awaitsCopySince = ++m_arrivalSequence;
            progress->storedAfter = m_newestStoredMessageAt;
            progress->storableAttachments.clear();
        }
        progress->runningAttachments.reset();
    }
    const PendingMessageSend copy = *send;
    m_tasks.start([this, copy](std::stop_token stop) { return runSend(copy, std::move(stop)); });
}

void ChatEngine::noteUploadedAttachments(const QUuid &localMessageID, const QList<MessageAttachment> &attachments)
{
    if (const auto progress = m_sendProgress.find(localMessageID); progress != m_sendProgress.end())
        progress->runningAttachments = attachments;
}

QCoro::Task<void> ChatEngine::runSend(PendingMessageSend send, std::stop_token stop)
{
    const QPointer<ChatEngine> self(this);
    const SendResult result = co_await raceSend(send, std::move(stop));
    if (!self)
        co_return;
    m_runningSendIDs.remove(send.localMessageID);
    if (!m_pendingMessageSends.contains(send.localMessageID)) {
        // Dropped meanwhile (workspace switch, conversation removed): its staged files were kept
        // for this send, which is over now.
        m_host.deleteStagedFiles(send.attachmentUploadDrafts);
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
        m_unclaimedOwnMessages.insert(
            *standIn, UnclaimedMessage { cid, standInArrivedAt, send.draft.replyToMessageID });
    } else {
        const QUuid shown = standIn.value_or(localMessageID);
        replaceMessage(cid, shown, deliveredMessage);
        if (send.draft.replyToMessageID)
            replaceThreadMessage(*send.draft.replyToMessageID, shown, deliveredMessage);
    }
    setDeliveryState(deliveredID, MessageDeliveryState::delivered());
    markConversationDirty(cid);
    integrateSentMessage(deliveredMessage, cid, false);
    noteStoredMessage(deliveredMessage);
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
    const QString description = failureDescription(error, QString());
    if (const auto progress = m_sendProgress.find(localMessageID); progress != m_sendProgress.end()) {
        // An attempt that got no answer to read may have been stored after all: its copy, should
        // it show up, is its outcome (claimStoredCopies). A refusal says nothing of the attempts
        // before it.
        if (mayBeStored) {
            progress->mayBeStored = true;
            if (progress->runningAttachments && !progress->storableAttachments.contains(*progress->runningAttachments))
                progress->storableAttachments.append(*progress->runningAttachments);
        }
        progress->runningAttachments.reset();
        progress->failure = description;
        progress->endedAt = ++m_arrivalSequence;
        progress->holdBackUntil = m_clock.now() + m_durations.copyHoldBack;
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
    setDeliveryState(localMessageID, MessageDeliveryState::failed(description));
    markConversationDirty(cid);
    claimStoredCopies(cid);
    // Still recorded and may be stored: a read of where its copy would be tells whether it is.
    if (const auto progress = m_sendProgress.constFind(localMessageID);
        progress != m_sendProgress.cend() && progress->mayBeStored)
        scheduleSettlingRead(settleScope(send));
}

bool ChatEngine::awaitsStoredCopy(const QUuid &localMessageID) const
{
    if (m_runningSendIDs.contains(localMessageID))
        return true;
    const auto progress = m_sendProgress.constFind(localMessageID);
    return progress != m_sendProgress.cend() && progress->mayBeStored;
}

bool ChatEngine::awaitsStoredCopyIn(const QUuid &conversationID) const
{
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        if (send->conversationID == conversationID && awaitsStoredCopy(send.key()))
            return true;
    }
    return false;
}

ChatEngine::CopyMatch ChatEngine::storedCopyMatch(
    const QUuid &localMessageID, const Message &message, quint64 arrivedAt) const
{
    const auto send = m_pendingMessageSends.constFind(localMessageID);
    const auto progress = m_sendProgress.constFind(localMessageID);
    if (send == m_pendingMessageSends.cend() || progress == m_sendProgress.cend())
        return CopyMatch::no;
    if (progress->standIn || arrivedAt <= progress->awaitsCopySince || !awaitsStoredCopy(localMessageID))
        return CopyMatch::no;
    if (send->conversationID != message.conversationID() || send->authorID != message.authorID())
        return CopyMatch::no;
    // The backend stores a send's message after every message it had stored when the request went
    // out, so after each one held then. Only the backend's own times are compared.
    if (progress->storedAfter && !(*progress->storedAfter < message.createdAt))
        return CopyMatch::no;
    if (!mayCarrySentDraft(send->draft, message))
        return CopyMatch::no;
    const bool filesUp
        = send->draft.attachments.isEmpty() || progress->runningAttachments || !progress->storableAttachments.isEmpty();
    if (!filesUp)
        return CopyMatch::no;
    if (!message.decorationsKnown)
        return CopyMatch::perhaps;
    if (!areSameMentions(send->draft.mentionedUserIDs, message.mentionedUserIDs))
        return CopyMatch::no;
    return carriesSentFiles(send->draft, progress->storableAttachments, progress->runningAttachments, message)
        ? CopyMatch::yes
        : CopyMatch::no;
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
    if (incoming.isEmpty() || !awaitsStoredCopyIn(conversationID))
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
    if (!awaitsStoredCopyIn(conversationID))
        return;
    const ChangeScope scope(*this);
    bool offered = false;
    for (const Message &message : messages) {
        bool awaited = false;
        for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend() && !awaited; ++send) {
            awaited = send->conversationID == conversationID && send->authorID == message.authorID()
                && awaitsStoredCopy(send.key());
        }
        if (!awaited)
            continue;
        m_unclaimedOwnMessages.insert(
            message.id(), UnclaimedMessage { conversationID, ++m_arrivalSequence, message.parentMessageID });
        offered = true;
    }
    // Messages held unclaimed may have changed with what came (their attachments were read).
    bool unclaimed = offered;
    for (auto held = m_unclaimedOwnMessages.cbegin(); held != m_unclaimedOwnMessages.cend() && !unclaimed; ++held)
        unclaimed = held->conversationID == conversationID;
    if (unclaimed)
        claimStoredCopies(conversationID);
}

void ChatEngine::claimStoredCopies(const QUuid &conversationID)
{
    const ChangeScope scope(*this);
    struct Candidate {
        QUuid id;
        Message message;
        quint64 arrivedAt = 0;
    };
    const auto candidatesNow = [&] {
        QList<Candidate> candidates;
        for (auto held = m_unclaimedOwnMessages.cbegin(); held != m_unclaimedOwnMessages.cend(); ++held) {
            if (held->conversationID != conversationID)
                continue;
            if (const Message *message = heldMessage(conversationID, held.key(), held->rootMessageID))
                candidates.append(Candidate { held.key(), *message, held->arrivedAt });
        }
        std::sort(candidates.begin(), candidates.end(),
            [](const Candidate &a, const Candidate &b) { return messagePrecedes(a.message, b.message); });
        return candidates;
    };
    const auto sendsNow = [&] {
        QList<QUuid> sends;
        for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
            if (send->conversationID == conversationID && m_sendProgress.contains(send.key()))
                sends.append(send.key());
        }
        std::sort(sends.begin(), sends.end(), [&](const QUuid &a, const QUuid &b) {
            return messagePrecedes(m_sendProgress.constFind(a)->localRow, m_sendProgress.constFind(b)->localRow);
        });
        return sends;
    };

    for (;;) {
        const QList<Candidate> candidates = candidatesNow();
        const QList<QUuid> sends = sendsNow();
        // Which send each candidate can be the copy of, and the other way round.
        QList<QList<qsizetype>> takers(candidates.size());
        QList<QList<qsizetype>> takes(sends.size());
        for (qsizetype c = 0; c < candidates.size(); ++c) {
            for (qsizetype s = 0; s < sends.size(); ++s) {
                if (storedCopyMatch(sends.at(s), candidates.at(c).message, candidates.at(c).arrivedAt)
                    == CopyMatch::yes) {
                    takers[c].append(s);
                    takes[s].append(c);
                }
            }
        }
        std::optional<std::pair<qsizetype, qsizetype>> claim; // send, candidate
        for (qsizetype c = 0; c < candidates.size() && !claim; ++c) {
            if (takers.at(c).isEmpty())
                continue;
            const qsizetype first = takers.at(c).first();
            if (takers.at(c).size() == 1 && takes.at(first).size() == 1) {
                claim.emplace(first, c);
                break;
            }
            // The candidates linked with this one through the sends they can be: when every such
            // send carries the same message and none still runs (no answer will tell whose copy
            // is whose), they pair in order, the earliest send with the earliest copy.
            QSet<qsizetype> linkedSends;
            QList<qsizetype> queue { c };
            QSet<qsizetype> seenCandidates { c };
            while (!queue.isEmpty()) {
                for (qsizetype s : takers.at(queue.takeFirst())) {
                    if (linkedSends.contains(s))
                        continue;
                    linkedSends.insert(s);
                    for (qsizetype other : takes.at(s)) {
                        if (!seenCandidates.contains(other)) {
                            seenCandidates.insert(other);
                            queue.append(other);
                        }
                    }
                }
            }
            const PendingMessageSend &model = *m_pendingMessageSends.constFind(sends.at(first));
            bool interchangeable = true;
            for (qsizetype s : std::as_const(linkedSends)) {
                interchangeable = interchangeable && !m_runningSendIDs.contains(sends.at(s))
                    && isSameSend(model, *m_pendingMessageSends.constFind(sends.at(s)));
            }
            if (interchangeable)
                claim.emplace(first, c);
        }
        if (!claim)
            break;

        const QUuid localID = sends.at(claim->first);
        const Candidate &candidate = candidates.at(claim->second);
        const QUuid messageID = candidate.id;
        const Message copy = candidate.message;
        m_unclaimedOwnMessages.remove(messageID);
        if (!m_runningSendIDs.contains(localID)) {
            // No answer will come: the attempt ended without one, and this is what it stored.
            completeSend(localID, copy);
            continue;
        }
        // The row shows the stored message while the attempt runs; the attempt's own answer
        // decides whether it stays (handleSendSuccess, handleSendFailure).
        const auto progress = m_sendProgress.find(localID);
        progress->standIn = messageID;
        progress->standInArrivedAt = candidate.arrivedAt;
        const std::optional<QUuid> root = progress->localRow.parentMessageID;
        setDeliveryState(localID, std::nullopt);
        setDeliveryState(messageID, MessageDeliveryState::sending());
        replaceMessage(conversationID, localID, copy);
        if (const MessageTimeline *thread = root ? threadMessages(*root) : nullptr; thread && thread->contains(localID))
            replaceThreadMessage(*root, localID, copy);
    }

    // A send that ended without an answer shows Retry only once nothing held may prove to be its
    // copy: a message whose attachments are still being read, or one a running send may take.
    // Meanwhile its row shows it as sending, so a retry cannot store the message a second time; but
    // not for longer than the hold-back allows, so that no row stays without a way out.
    const QList<Candidate> candidates = candidatesNow();
    for (const QUuid &localID : sendsNow()) {
        const auto progress = m_sendProgress.constFind(localID);
        if (m_runningSendIDs.contains(localID) || !progress->failure)
            continue;
        bool heldBack = false;
        if (mayHoldBackRetry(localID)) {
            for (const Candidate &candidate : candidates) {
                const CopyMatch match = storedCopyMatch(localID, candidate.message, candidate.arrivedAt);
                if (match == CopyMatch::perhaps) {
                    heldBack = true;
                    rereadUnknownDecorations(conversationID, candidate.id, *progress->holdBackUntil);
                } else if (match == CopyMatch::yes) {
                    for (const QUuid &running : std::as_const(m_runningSendIDs)) {
                        heldBack = heldBack
                            || storedCopyMatch(running, candidate.message, candidate.arrivedAt) == CopyMatch::yes;
                    }
                }
                if (heldBack)
                    break;
            }
            if (heldBack)
                scheduleHoldBackEnd(localID, *progress->holdBackUntil);
        }
        const MessageDeliveryState shown
            = heldBack ? MessageDeliveryState::sending() : MessageDeliveryState::failed(*progress->failure);
        if (const auto state = m_messageDeliveryStates.constFind(localID);
            state == m_messageDeliveryStates.cend() || *state != shown) {
            setDeliveryState(localID, shown);
            markConversationDirty(conversationID);
        }
    }

    // Nothing left to claim them once no send of the conversation awaits a stored copy.
    const bool awaited = awaitsStoredCopyIn(conversationID);
    m_unclaimedOwnMessages.removeIf([&](const auto &held) {
        return held.value().conversationID == conversationID
            && (!awaited || !heldMessage(conversationID, held.key(), held.value().rootMessageID));
    });
    pruneSendFollowUps();
}

bool ChatEngine::mayHoldBackRetry(const QUuid &localMessageID) const
{
    const auto progress = m_sendProgress.constFind(localMessageID);
    return progress != m_sendProgress.cend() && progress->holdBackUntil && m_clock.now() < *progress->holdBackUntil;
}

void ChatEngine::scheduleHoldBackEnd(const QUuid &localMessageID, Timestamp at)
{
    const auto send = m_pendingMessageSends.constFind(localMessageID);
    if (send == m_pendingMessageSends.cend() || m_scheduledHoldBackEnds.contains(localMessageID)
        || !m_installedWorkspaceID)
        return;
    const quint64 ticket = ++m_nextTicket;
    const std::chrono::microseconds wait = std::max<std::chrono::microseconds>(at - m_clock.now(), {});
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
    const auto scheduled = m_scheduledHoldBackEnds.constFind(localMessageID);
    if (scheduled == m_scheduledHoldBackEnds.cend() || scheduled->ticket != ticket)
        co_return;
    m_scheduledHoldBackEnds.erase(scheduled);
    if (m_installedWorkspaceID == workspaceID && m_pendingMessageSends.contains(localMessageID))
        claimStoredCopies(conversationID);
}

void ChatEngine::rereadUnknownDecorations(const QUuid &conversationID, const QUuid &messageID, Timestamp until)
{
    if (m_scheduledDecorationRereads.contains(messageID) || !m_installedWorkspaceID)
        return;
    const Timestamp now = m_clock.now();
    if (!(now < until))
        return;
    // The last read comes when the hold-back ends.
    const int tries = m_decorationRereadTries.value(messageID);
    const std::chrono::microseconds wait = std::min<std::chrono::microseconds>(followUpWait(tries), until - now);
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
        // A failed read is tried again below, later, while the message may still be a send's.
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
    // Still unknown: the matching decides again whether it is worth another read.
    if (m_unclaimedOwnMessages.contains(messageID))
        claimStoredCopies(conversationID);
}

ChatEngine::SettleScope ChatEngine::settleScope(const PendingMessageSend &send)
{
    return { send.conversationID, send.draft.replyToMessageID.value_or(QUuid()) };
}

bool ChatEngine::awaitsSettlingRead(const SettleScope &scope) const
{
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        if (settleScope(*send) != scope || m_runningSendIDs.contains(send.key()))
            continue;
        const auto progress = m_sendProgress.constFind(send.key());
        if (progress != m_sendProgress.cend() && progress->mayBeStored)
            return true;
    }
    return false;
}

void ChatEngine::scheduleSettlingRead(const SettleScope &scope)
{
    if (m_scheduledSettlingReads.contains(scope) || !m_installedWorkspaceID || !awaitsSettlingRead(scope))
        return;
    // The first read waits a moment, so that the copy of a message the backend stored as the
    // answer was lost can come through the change stream first, and a late commit can land; a read
    // that fails is tried again after twice as long each time, up to a minute between reads.
    const std::chrono::microseconds wait = followUpWait(m_settlingReadTries.value(scope));
    const quint64 ticket = ++m_nextTicket;
    const TaskHandle task
        = m_tasks.start([this, scope, wait, ticket, workspaceID = *m_installedWorkspaceID](std::stop_token stop) {
              return runSettlingRead(scope, wait, ticket, workspaceID, std::move(stop));
          });
    m_scheduledSettlingReads.insert(scope, FollowUp { ticket, task });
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
    if (m_installedWorkspaceID != workspaceID || !awaitsSettlingRead(scope)) {
        m_scheduledSettlingReads.remove(scope);
        m_settlingReadTries.remove(scope);
        co_return;
    }
    const QUuid conversationID = scope.first;
    const QUuid root = scope.second;
    const quint64 beganAt = ++m_arrivalSequence;
    ConversationRepository &repository = m_host.conversationRepository();
    std::optional<MessagePage> page;
    try {
        // A conversation's page is stopped with the read when it is no longer needed, rather than
        // left to run to its end.
        if (root.isNull())
            page.emplace(co_await repository.messagesPage(conversationID, std::nullopt, messagePageSize, stop));
        else
            page.emplace(co_await repository.threadMessagesPage(conversationID, root, std::nullopt, messagePageSize));
    } catch (...) {
        // Tried again below, later.
    }
    if (!self || !isCurrent())
        co_return;
    m_scheduledSettlingReads.remove(scope);
    if (m_installedWorkspaceID != workspaceID)
        co_return;
    if (!page) {
        m_settlingReadTries[scope] += 1;
        scheduleSettlingRead(scope);
        co_return;
    }
    m_settlingReadTries.remove(scope);
    const ChangeScope change(*this);
    // The page's messages that may be the copy of a send it settles come into view (those held
    // already only when the page reads what they could not), to be offered as copies.
    const auto mayBeCopy = [&](const Message &message) {
        for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
            if (settleScope(*send) == scope && send->authorID == message.authorID()
                && mayCarrySentDraft(send->draft, message))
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
    settleSendsByRead(scope, beganAt, *page);
}

void ChatEngine::settleSendsByRead(const SettleScope &scope, quint64 beganAt, const MessagePage &page)
{
    const ChangeScope change(*this);
    const QUuid conversationID = scope.first;
    // The page holds every message newer than its oldest, so a copy stored after that one would be
    // in it; a page with nothing older holds every message there is.
    const std::optional<Timestamp> oldest = page.messages.isEmpty()
        ? std::nullopt
        : std::optional<Timestamp>(
            std::min_element(page.messages.cbegin(), page.messages.cend(), messagePrecedes)->createdAt);
    bool settled = false;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        if (settleScope(*send) != scope || m_runningSendIDs.contains(send.key()))
            continue;
        const auto progress = m_sendProgress.find(send.key());
        if (progress == m_sendProgress.end() || !progress->mayBeStored || progress->endedAt == 0
            || progress->endedAt >= beganAt)
            continue;
        const bool reachesBack
            = !page.hasMore || (oldest && progress->storedAfter && !(*progress->storedAfter < *oldest));
        if (!reachesBack)
            continue;
        // A message of the page that may be this send's copy but whose files could not be read
        // leaves the question open.
        bool open = false;
        for (const Message &message : page.messages) {
            if (!message.decorationsKnown && isOwn(message) && mayCarrySentDraft(send->draft, message)) {
                const Message *held = heldMessage(conversationID, message.id(), message.parentMessageID);
                open = open || !held || !held->decorationsKnown;
            }
        }
        if (open)
            continue;
        progress->mayBeStored = false;
        progress->storableAttachments.clear();
        settled = true;
    }
    if (settled)
        claimStoredCopies(conversationID);
}

void ChatEngine::releaseStandIn(const QUuid &localMessageID)
{
    const auto progress = m_sendProgress.find(localMessageID);
    if (progress == m_sendProgress.end() || !progress->standIn)
        return;
    const QUuid messageID = *std::exchange(progress->standIn, std::nullopt);
    setDeliveryState(messageID, std::nullopt);
    m_unclaimedOwnMessages.insert(messageID,
        UnclaimedMessage {
            progress->localRow.conversationID(), progress->standInArrivedAt, progress->localRow.parentMessageID });
}

void ChatEngine::noteStoredMessage(const Message &message)
{
    if (!m_newestStoredMessageAt || *m_newestStoredMessageAt < message.createdAt)
        m_newestStoredMessageAt = message.createdAt;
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

void ChatEngine::restoreLocalRow(const QUuid &localMessageID)
{
    const auto progress = m_sendProgress.constFind(localMessageID);
    if (progress == m_sendProgress.cend())
        return;
    const Message row = progress->localRow;
    const QUuid cid = row.conversationID();
    m_messagesByConversation[cid].upsertUnsent(row);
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
