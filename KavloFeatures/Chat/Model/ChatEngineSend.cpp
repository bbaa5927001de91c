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
    const Timestamp now = m_clock.now();
    if (const auto window = m_sendWindows.find(localMessageID); window != m_sendWindows.end()) {
        window->lastAttemptAt = now;
        window->timedOut = false;
    } else {
        m_sendWindows.insert(localMessageID, SendWindow { now, now, false });
    }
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
    const PendingMessageSend send = *found;
    m_pendingMessageSends.erase(found);
    m_sendWindows.remove(localMessageID);
    // A send still running (its stored copy arrived first) still reads its files; it deletes them
    // itself once it ends and finds its record gone.
    if (!send.attachmentUploadDrafts.isEmpty() && !m_runningSendIDs.contains(localMessageID))
        m_host.deleteStagedFiles(send.attachmentUploadDrafts);
    setDeliveryState(localMessageID, std::nullopt);
    setDeliveryState(deliveredMessage.id(), MessageDeliveryState::delivered());
    markConversationDirty(send.conversationID);
    replaceMessage(send.conversationID, localMessageID, deliveredMessage);
    if (send.draft.replyToMessageID)
        replaceThreadMessage(*send.draft.replyToMessageID, localMessageID, deliveredMessage);
    integrateSentMessage(deliveredMessage, send.conversationID, false);
}

void ChatEngine::handleSendFailure(const QUuid &localMessageID, const std::exception_ptr &error)
{
    const auto found = m_pendingMessageSends.constFind(localMessageID);
    if (found == m_pendingMessageSends.cend())
        return;
    const ChangeScope scope(*this);
    const PendingMessageSend send = *found;
    if (!send.attachmentUploadDrafts.isEmpty()) {
        captureError(m_host.telemetry(), error, QStringLiteral("message_attachment_upload_failed"),
            { { QStringLiteral("workspace_id"), lowercaseUUIDString(send.workspaceID) },
                { QStringLiteral("conversation_id"), lowercaseUUIDString(send.conversationID) },
                { QStringLiteral("attachment_count"), QString::number(send.attachmentUploadDrafts.size()) } });
    }
    if (isConversationAccessDenied(error)) {
        m_pendingMessageSends.remove(localMessageID);
        m_sendWindows.remove(localMessageID);
        if (!send.attachmentUploadDrafts.isEmpty())
            m_host.deleteStagedFiles(send.attachmentUploadDrafts);
        setDeliveryState(localMessageID, std::nullopt);
        handleConversationAccessDenied(send.conversationID, true);
        return;
    }
    setDeliveryState(localMessageID, MessageDeliveryState::failed(errorDescription(error)));
    markConversationDirty(send.conversationID);
    // Only a send that ran out of time may have been stored after all; its copy, when it shows
    // up, takes the failed row's place (pendingSendStoredAs).
    if (const auto window = m_sendWindows.find(localMessageID); window != m_sendWindows.end()) {
        try {
            std::rethrow_exception(error);
        } catch (const MessageSendTimeoutError &) {
            window->timedOut = true;
        } catch (...) {
        }
    }
}

std::optional<QUuid> ChatEngine::pendingSendStoredAs(const Message &message) const
{
    // The backend dates a message while the request runs; a send timeout either side allows for
    // its clock and ours disagreeing, and for the last attempt running its full time.
    const std::chrono::microseconds slack = m_durations.messageSendTimeout;
    std::optional<QUuid> found;
    bool foundRunning = false;
    Timestamp foundAt;
    for (auto send = m_pendingMessageSends.cbegin(); send != m_pendingMessageSends.cend(); ++send) {
        if (send->authorID != message.authorID() || send->conversationID != message.conversationID()
            || send->draft.replyToMessageID != message.parentMessageID
            || !canonicallyEqual(send->draft.body, message.body))
            continue;
        const auto window = m_sendWindows.constFind(send.key());
        if (window == m_sendWindows.cend())
            continue;
        const bool running = m_runningSendIDs.contains(send.key());
        if (!running && !window->timedOut)
            continue;
        if (message.createdAt < window->firstAttemptAt - slack || message.createdAt > window->lastAttemptAt + 2 * slack)
            continue;
        if (!found || (running && !foundRunning) || (running == foundRunning && window->firstAttemptAt < foundAt)) {
            found = send.key();
            foundRunning = running;
            foundAt = window->firstAttemptAt;
        }
    }
    return found;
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
