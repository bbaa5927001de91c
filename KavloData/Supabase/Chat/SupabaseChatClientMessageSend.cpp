// Message send of the live client: the atomic procedure, and the older path of separate writes
// for a backend that lacks it.

#include "KavloCore/Foundation/Logging.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/RequestNotSentError.h"
#include "KavloData/Supabase/Chat/MessageSendIncompleteError.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"

#include <algorithm>
#include <exception>

namespace kavlo {

namespace {

const QString defaultAttachmentBucket = QStringLiteral("message-attachments");
const QString defaultAttachmentFileName = QStringLiteral("attachment");
const QString messagesPath = QStringLiteral("rest/v1/messages");

const SupabaseLiveClient::Headers returnRepresentation { { "Prefer", "return=representation" } };
const SupabaseLiveClient::Headers mergeDuplicates { { "Prefer", "resolution=merge-duplicates,return=representation" } };

//! One draft attachment as both paths send it.
struct AttachmentEntry {
    QUuid uploadedBy;
    QString storageBucket;
    QString storageObjectPath;
    std::optional<QString> mimeType;
    QString fileName;
    QString caption;
    qint64 byteSize = 0;
};

SupabaseLiveError missingAttachmentMetadata()
{
    return SupabaseLiveError::requestFailed(400, QStringLiteral("Attachment storage metadata is missing."));
}

// An attachment without a stored file (no object path) cannot be recorded and is left out; a
// draft whose attachments all lack one fails as a whole, before anything is written.
QList<AttachmentEntry> attachmentEntries(const QList<MessageAttachment> &attachments, const QUuid &authorID)
{
    QList<AttachmentEntry> entries;
    entries.reserve(attachments.size());
    for (const MessageAttachment &attachment : attachments) {
        const std::optional<QString> objectPath = nonEmpty(attachment.storageObjectPath);
        if (!objectPath)
            continue;
        entries.append(AttachmentEntry {
            attachment.uploadedByID.value_or(authorID),
            nonEmpty(attachment.storageBucket).value_or(defaultAttachmentBucket),
            *objectPath,
            nonEmpty(attachment.mimeType),
            nonEmpty(attachment.name).value_or(defaultAttachmentFileName),
            attachment.caption.trimmed(),
            std::max<qint64>(attachment.byteSize, 0),
        });
    }
    if (!attachments.isEmpty() && entries.isEmpty())
        throw missingAttachmentMetadata();
    return entries;
}

// Sends the call that stores the message and reads the stored row, once: the transport never sends
// it again by itself, so a connection that closes before the answer is an answer lost (the message
// may or may not be stored), never a second message. A failure after which the
// backend cannot hold the message is thrown as `RequestNotSentError` around it: the token could not
// be had or renewed (or the wait for it was stopped) before the request went out, or the backend
// refused the request as unauthorized and the second one never went out. Any other failure leaves
// the caller to judge whether the request reached the backend.
QCoro::Task<MessageRow> storeMessage(
    std::shared_ptr<SupabaseLiveClient> client, SupabaseDataCall call, std::stop_token stopToken)
{
    const auto mayHaveReachedBackend = std::make_shared<bool>(false);
    // withAuthenticatedToken checks the stop right before each run of the operation.
    auto operation = [client, call, stopToken, mayHaveReachedBackend](QString token) -> QCoro::Task<QByteArray> {
        *mayHaveReachedBackend = true;
        try {
            co_return co_await client->performRequest(call.path, call.method, call.queryItems, call.body, token,
                call.headers, stopToken, SupabaseLiveClient::Delivery::once);
        } catch (const SupabaseLiveError &error) {
            // Refused before anything was stored; the token is renewed and the request sent again.
            if (error.kind() == SupabaseLiveError::Kind::unauthorized)
                *mayHaveReachedBackend = false;
            throw;
        }
    };
    std::exception_ptr notSent;
    try {
        SupabaseLiveClient &target = *client;
        QCoro::Task<QByteArray> sending = target.withAuthenticatedToken(std::move(operation), stopToken);
        const QByteArray bytes = co_await std::move(sending);
        co_return firstRowRequired(makeJSONDecoder().decode<QList<MessageRow>>(QByteArrayView(bytes)));
    } catch (...) {
        if (*mayHaveReachedBackend)
            throw;
        notSent = std::current_exception();
    }
    throw RequestNotSentError(notSent);
}

// --- Steps of the older path -------------------------------------------------------------------

QCoro::Task<MessageRow> insertMessage(std::shared_ptr<SupabaseLiveClient> client, MessageDraft draft,
    QUuid conversationID, QUuid authorID, std::stop_token stopToken)
{
    const MessageInsertRequest request { conversationID, authorID, draft.body.trimmed(), draft.replyToMessageID };
    SupabaseDataCall call { messagesPath, QStringLiteral("POST"), {}, encodeWireBody(request), returnRepresentation };
    co_return co_await storeMessage(std::move(client), std::move(call), std::move(stopToken));
}

QCoro::Task<void> insertMessageMentions(std::shared_ptr<SupabaseLiveClient> client, QUuid messageID,
    QUuid conversationID, QList<QUuid> mentionedUserIDs, std::stop_token stopToken)
{
    const QList<QUuid> userIDs = uniqued(mentionedUserIDs);
    if (userIDs.isEmpty())
        co_return;
    QList<MessageMentionInsertRequest> rows;
    rows.reserve(userIDs.size());
    for (const QUuid &userID : userIDs)
        rows.append(MessageMentionInsertRequest { messageID, conversationID, userID });
    SupabaseDataCall call { QStringLiteral("rest/v1/message_mentions"), QStringLiteral("POST"), {},
        encodeWireBody(rows), mergeDuplicates };
    co_await SupabaseDataCall::decoded<QList<MessageMentionRow>>(client, std::move(call), stopToken);
}

QCoro::Task<void> insertMessageAttachments(std::shared_ptr<SupabaseLiveClient> client, QUuid messageID,
    QUuid conversationID, QList<AttachmentEntry> attachments, std::stop_token stopToken)
{
    QList<MessageAttachmentInsertRequest> rows;
    rows.reserve(attachments.size());
    for (const AttachmentEntry &entry : attachments) {
        rows.append(MessageAttachmentInsertRequest { conversationID, messageID, entry.uploadedBy, entry.storageBucket,
            entry.storageObjectPath, entry.mimeType, entry.fileName, entry.caption, entry.byteSize });
    }
    // Once, like the message: attachment rows written twice would show each file twice.
    SupabaseDataCall call { QStringLiteral("rest/v1/message_attachments"), QStringLiteral("POST"), {},
        encodeWireBody(rows), returnRepresentation, SupabaseLiveClient::Delivery::once };
    co_await SupabaseDataCall::decoded<QList<MessageAttachmentRow>>(client, std::move(call), stopToken);
}

} // namespace

QCoro::Task<MessageRow> SupabaseChatClient::sendMessageAndMarkReadAtomically(
    MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    QList<SendMessageAttachmentRPCPayload> payloads;
    for (const AttachmentEntry &entry : attachmentEntries(draft.attachments, authorID)) {
        payloads.append(SendMessageAttachmentRPCPayload { entry.uploadedBy, entry.storageBucket,
            entry.storageObjectPath, entry.mimeType, entry.fileName, entry.caption, entry.byteSize });
    }
    const SendMessageAndMarkReadRPCRequest request { conversationID, authorID, draft.body.trimmed(),
        draft.replyToMessageID, uniqued(draft.mentionedUserIDs), payloads };
    SupabaseDataCall call { QStringLiteral("rest/v1/rpc/send_message_and_mark_read"), QStringLiteral("POST"), {},
        encodeWireBody(request), returnRepresentation };
    co_return co_await storeMessage(self, std::move(call), std::move(stopToken));
}

// The separate writes cannot be one transaction. Once the message row exists it stays: other
// members may have seen it already, and a delete would not reach them, leaving them a message the
// author no longer has. So:
//
// - attachments are checked before the first write, as the atomic path does, so a draft whose
//   attachments all lack a stored file fails with nothing written;
// - a failed mention insert (other than a backend without the mentions table, which skips the
//   mentions) or attachment insert does not stop the remaining steps; at the end the send fails
//   with `MessageSendIncompleteError`, which carries the stored message and names what was not
//   recorded, so the caller shows the message as sent and never offers a retry that would store a
//   second copy;
// - a failed read marker is not reported: it only records that the author has read up to their
//   own message, and the next read of the conversation sets it again;
// - a stop request abandons only the message's own write: once the message is stored, its mentions
//   and attachments are written to the end (each exchange within the client's own deadline), since
//   a message cut off from them could not be completed by a retry.
QCoro::Task<MessageRow> SupabaseChatClient::sendMessageAndMarkReadLegacy(
    MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const std::shared_ptr<SupabaseChatClient> area = shared_from_this();
    const QList<AttachmentEntry> attachments = attachmentEntries(draft.attachments, authorID);

    const MessageRow stored = co_await insertMessage(self, draft, conversationID, authorID, stopToken);
    const std::stop_token toTheEnd;

    std::exception_ptr firstFailure;
    bool mentionsMissing = false;
    if (!draft.mentionedUserIDs.isEmpty()) {
        try {
            co_await insertMessageMentions(self, stored.id, conversationID, draft.mentionedUserIDs, toTheEnd);
        } catch (const SupabaseLiveError &error) {
            if (!isMessageMentionsRelationUnavailable(error)) {
                mentionsMissing = true;
                firstFailure = std::current_exception();
            }
        } catch (...) {
            mentionsMissing = true;
            firstFailure = std::current_exception();
        }
    }

    try {
        co_await area->upsertConversationRead(conversationID, authorID, stored.createdAt, toTheEnd);
    } catch (...) {
        qCWarning(lcNet) << "[KavloSend] The read marker after message" << lowercaseUUIDString(stored.id)
                         << "could not be set; it is set again when the conversation is next read.";
    }

    bool attachmentsMissing = false;
    if (!attachments.isEmpty()) {
        try {
            co_await insertMessageAttachments(self, stored.id, conversationID, attachments, toTheEnd);
        } catch (...) {
            attachmentsMissing = true;
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (mentionsMissing || attachmentsMissing) {
        qCWarning(lcNet) << "[KavloSend] Message" << lowercaseUUIDString(stored.id) << "is stored without its"
                         << (mentionsMissing ? "mentions" : "") << (attachmentsMissing ? "attachments" : "");
        throw MessageSendIncompleteError(stored, mentionsMissing, attachmentsMissing, firstFailure);
    }
    co_return stored;
}

} // namespace kavlo
