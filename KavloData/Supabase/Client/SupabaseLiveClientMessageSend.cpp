// Message send of the live client: the atomic procedure, and the older path of separate writes
// for a backend that lacks it.

#include "KavloCore/Foundation/Logging.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"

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
        const std::optional<QString> objectPath = trimmedNonEmpty(attachment.storageObjectPath);
        if (!objectPath)
            continue;
        entries.append(AttachmentEntry {
            attachment.uploadedByID.value_or(authorID),
            trimmedNonEmpty(attachment.storageBucket).value_or(defaultAttachmentBucket),
            *objectPath,
            trimmedNonEmpty(attachment.mimeType),
            trimmedNonEmpty(attachment.name).value_or(defaultAttachmentFileName),
            attachment.caption.trimmed(),
            std::max<qint64>(attachment.byteSize, 0),
        });
    }
    if (!attachments.isEmpty() && entries.isEmpty())
        throw missingAttachmentMetadata();
    return entries;
}

// --- Steps of the older path -------------------------------------------------------------------

QCoro::Task<MessageRow> insertMessage(
    std::shared_ptr<SupabaseLiveClient> client, MessageDraft draft, QUuid conversationID, QUuid authorID)
{
    const MessageInsertRequest request { conversationID, authorID, draft.body.trimmed(), draft.replyToMessageID };
    SupabaseDataCall call { messagesPath, QStringLiteral("POST"), {}, encodeWireBody(request), returnRepresentation };
    const QList<MessageRow> rows = co_await SupabaseDataCall::decoded<QList<MessageRow>>(client, std::move(call));
    co_return firstRowRequired(rows);
}

QCoro::Task<void> insertMessageMentions(
    std::shared_ptr<SupabaseLiveClient> client, QUuid messageID, QUuid conversationID, QList<QUuid> mentionedUserIDs)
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
    co_await SupabaseDataCall::decoded<QList<MessageMentionRow>>(client, std::move(call));
}

QCoro::Task<void> insertMessageAttachments(std::shared_ptr<SupabaseLiveClient> client, QUuid messageID,
    QUuid conversationID, QList<AttachmentEntry> attachments)
{
    QList<MessageAttachmentInsertRequest> rows;
    rows.reserve(attachments.size());
    for (const AttachmentEntry &entry : attachments) {
        rows.append(MessageAttachmentInsertRequest { conversationID, messageID, entry.uploadedBy, entry.storageBucket,
            entry.storageObjectPath, entry.mimeType, entry.fileName, entry.caption, entry.byteSize });
    }
    SupabaseDataCall call { QStringLiteral("rest/v1/message_attachments"), QStringLiteral("POST"), {},
        encodeWireBody(rows), returnRepresentation };
    co_await SupabaseDataCall::decoded<QList<MessageAttachmentRow>>(client, std::move(call));
}

//! Deletes the stored message again. True only when the backend confirms that the row is gone: a
//! delete it does not allow answers an empty list rather than a refusal.
QCoro::Task<bool> withdrawMessage(std::shared_ptr<SupabaseLiveClient> client, MessageRow stored)
{
    SupabaseDataCall call { messagesPath, QStringLiteral("DELETE"),
        { { QStringLiteral("id"), QStringLiteral("eq.") + lowercaseUUIDString(stored.id) },
            { QStringLiteral("conversation_id"), QStringLiteral("eq.") + lowercaseUUIDString(stored.conversationID) } },
        std::nullopt, returnRepresentation };
    try {
        const QList<IdentifierRow> deleted
            = co_await SupabaseDataCall::decoded<QList<IdentifierRow>>(client, std::move(call));
        co_return std::any_of(
            deleted.begin(), deleted.end(), [&](const IdentifierRow &row) { return row.id == stored.id; });
    } catch (...) {
        // Whatever the failure, the message may still be there.
    }
    co_return false;
}

} // namespace

QCoro::Task<MessageRow> SupabaseLiveClient::sendMessageAndMarkReadAtomically(
    MessageDraft draft, QUuid conversationID, QUuid authorID)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    QList<SendMessageAttachmentRPCPayload> payloads;
    for (const AttachmentEntry &entry : attachmentEntries(draft.attachments, authorID)) {
        payloads.append(SendMessageAttachmentRPCPayload { entry.uploadedBy, entry.storageBucket,
            entry.storageObjectPath, entry.mimeType, entry.fileName, entry.caption, entry.byteSize });
    }
    const SendMessageAndMarkReadRPCRequest request { conversationID, authorID, draft.body.trimmed(),
        draft.replyToMessageID, uniqued(draft.mentionedUserIDs), payloads };
    SupabaseDataCall call { QStringLiteral("rest/v1/rpc/send_message_and_mark_read"), QStringLiteral("POST"), {},
        encodeWireBody(request), returnRepresentation };
    const QList<MessageRow> rows = co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(call));
    co_return firstRowRequired(rows);
}

// The separate writes cannot be one transaction, and a send reported as failed is sent again by
// the user: were the message left stored after a failure, the retry would store a second copy. So
// once the message row exists, a failure either takes the message back or is not reported:
//
// - attachments are checked before the first write, as the atomic path does, so a draft whose
//   attachments all lack a stored file fails with nothing written;
// - a failed mention insert (other than a backend without the mentions table, which skips the
//   mentions) deletes the message and reports the failure; the mentions are part of what was sent;
// - a failed read marker is not reported: it only records that the author has read up to their
//   own message, and the next read of the conversation sets it again;
// - a failed attachment insert deletes the message and reports the failure, as for the mentions;
// - when that delete is not confirmed the message is still stored, so the send goes on with the
//   remaining steps and returns the stored message as sent.
QCoro::Task<MessageRow> SupabaseLiveClient::sendMessageAndMarkReadLegacy(
    MessageDraft draft, QUuid conversationID, QUuid authorID)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QList<AttachmentEntry> attachments = attachmentEntries(draft.attachments, authorID);

    const MessageRow stored = co_await insertMessage(self, draft, conversationID, authorID);

    std::exception_ptr failure;
    if (!draft.mentionedUserIDs.isEmpty()) {
        try {
            co_await insertMessageMentions(self, stored.id, conversationID, draft.mentionedUserIDs);
        } catch (const SupabaseLiveError &error) {
            if (!isMessageMentionsRelationUnavailable(error))
                failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        if (co_await withdrawMessage(self, stored))
            std::rethrow_exception(failure);
        qCWarning(lcNet) << "[KavloSend] The mentions of message" << lowercaseUUIDString(stored.id)
                         << "could not be stored nor the message withdrawn; it is kept as sent.";
        failure = nullptr;
    }

    try {
        co_await self->upsertConversationRead(conversationID, authorID, stored.createdAt);
    } catch (...) {
        qCWarning(lcNet) << "[KavloSend] The read marker after message" << lowercaseUUIDString(stored.id)
                         << "could not be set; it is set again when the conversation is next read.";
    }

    if (!attachments.isEmpty()) {
        try {
            co_await insertMessageAttachments(self, stored.id, conversationID, attachments);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        if (co_await withdrawMessage(self, stored))
            std::rethrow_exception(failure);
        qCWarning(lcNet) << "[KavloSend] The attachments of message" << lowercaseUUIDString(stored.id)
                         << "could not be stored nor the message withdrawn; it is kept as sent.";
    }
    co_return stored;
}

} // namespace kavlo
