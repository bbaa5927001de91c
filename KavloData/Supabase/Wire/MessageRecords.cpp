/*
 * Converts between JSON and the plain structs for messages, attachments and mentions, in one
 * direction per type: rows are read through fromJson, request bodies are written through toJson. A
 * reader wraps the incoming object, takes each value out by its CodingKeys enumerator and fills a
 * local struct, which is returned once the last read has passed. A writer chains one call per key
 * and hands over the finished body with take(). Nothing is kept between calls, so the conversions
 * may run in any order.
 */
#include "KavloData/Supabase/Wire/MessageRecords.h"

namespace kavlo {

// Each check is given the last enumerator of its type's CodingKeys. A key appended to an enum must
// therefore be named here in place of the old last one, and its string added to codingKeyStrings
// at the same position.
static_assert(codingKeysMatch(MessageRow::CodingKeys::updatedAt));
static_assert(codingKeysMatch(MessageInsertRequest::CodingKeys::parentMessageID));
static_assert(codingKeysMatch(SendMessageAttachmentRPCPayload::CodingKeys::byteSize));
static_assert(codingKeysMatch(SendMessageAndMarkReadRPCRequest::CodingKeys::attachments));
static_assert(codingKeysMatch(MessageAttachmentRow::CodingKeys::createdAt));
static_assert(codingKeysMatch(MessageAttachmentInsertRequest::CodingKeys::byteSize));
static_assert(codingKeysMatch(MessageMentionRow::CodingKeys::createdAt));
static_assert(codingKeysMatch(MessageMentionInsertRequest::CodingKeys::mentionedUserID));
static_assert(codingKeysMatch(MessageTimestampRow::CodingKeys::createdAt));
static_assert(codingKeysMatch(MessageUpdateTimestampRow::CodingKeys::updatedAt));
static_assert(codingKeysMatch(IdentifierRow::CodingKeys::id));

namespace {

// Older row-change payloads write Booleans in the database's text form ("t", "f"); a row that
// carries one is still a row. Any other text ("true" included) is refused as before.
template <CodingKeyEnum K> bool readRowBoolean(const WireObjectReader &reader, K key)
{
    // A missing key gives a null pointer and, like a real Boolean, skips this block. The
    // is_string() test has to come before get_ref, which throws when the value holds another type.
    if (const Json *value = reader.find(key); value && value->is_string()) {
        const std::string &text = value->get_ref<const std::string &>();
        // The match is exact: "t" gives true and "f" gives false, while "T" or an empty text
        // matches neither and falls through.
        if (text == "t")
            return true;
        if (text == "f")
            return false;
    }
    // Missing keys, real Booleans and all other texts end up here, so they are judged like any
    // other required field.
    return reader.required<bool>(key);
}

} // namespace

MessageRow MessageRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    MessageRow row;
    row.id = reader.required<QUuid>(K::id);
    row.conversationID = reader.required<QUuid>(K::conversationID);
    row.authorID = reader.required<QUuid>(K::authorID);
    row.body = reader.required<QString>(K::body);
    row.parentMessageID = reader.optional<QUuid>(K::parentMessageID);
    row.replyCount = reader.required<qint64>(K::replyCount);
    // Read through the helper and not through required<bool>, or a row-change payload with "f"
    // here would cost the whole message.
    row.isEdited = readRowBoolean(reader, K::isEdited);
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    row.updatedAt = reader.required<Timestamp>(K::updatedAt);
    return row;
}

WireBody MessageInsertRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::conversationID, conversationID)
        .field(K::authorID, authorID)
        .field(K::body, body)
        .field(K::parentMessageID, parentMessageID)
        .take();
}

WireBody SendMessageAttachmentRPCPayload::toJson() const
{
    using K = CodingKeys;
    // No message id is written: the element travels inside the send's own body, which carries none
    // either.
    return WireObjectWriter()
        .field(K::uploadedBy, uploadedBy)
        .field(K::storageBucket, storageBucket)
        .field(K::storageObjectPath, storageObjectPath)
        .field(K::mimeType, mimeType)
        .field(K::fileName, fileName)
        .field(K::caption, caption)
        .field(K::byteSize, byteSize)
        .take();
}

WireBody SendMessageAndMarkReadRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::conversationID, conversationID)
        .field(K::authorID, authorID)
        .field(K::body, body)
        .field(K::parentMessageID, parentMessageID)
        .field(K::mentionedUserIDs, mentionedUserIDs)
        .field(K::attachments, attachments)
        .take();
}

MessageAttachmentRow MessageAttachmentRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    MessageAttachmentRow row;
    row.id = reader.required<QUuid>(K::id);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    row.conversationID = reader.required<QUuid>(K::conversationID);
    row.messageID = reader.required<QUuid>(K::messageID);
    row.uploadedBy = reader.required<QUuid>(K::uploadedBy);
    row.storageBucket = reader.optional<QString>(K::storageBucket);
    // The path is the one storage value the row cannot do without. A row lacking its bucket, type,
    // name or caption still decodes.
    row.storageObjectPath = reader.required<QString>(K::storageObjectPath);
    row.mimeType = reader.optional<QString>(K::mimeType);
    row.fileName = reader.optional<QString>(K::fileName);
    row.caption = reader.optional<QString>(K::caption);
    // find passes an absent key on as a null pointer where required would refuse the row. A
    // byte_size of -5, or none at all, becomes 0.
    row.byteSize = tolerantByteSize(reader.find(K::byteSize));
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    return row;
}

WireBody MessageAttachmentInsertRequest::toJson() const
{
    using K = CodingKeys;
    // Unlike the atomic send's attachments, each element names its conversation and message, so
    // the message must have been inserted, and its id be known, before this body is built.
    return WireObjectWriter()
        .field(K::conversationID, conversationID)
        .field(K::messageID, messageID)
        .field(K::uploadedBy, uploadedBy)
        .field(K::storageBucket, storageBucket)
        .field(K::storageObjectPath, storageObjectPath)
        .field(K::mimeType, mimeType)
        .field(K::fileName, fileName)
        .field(K::caption, caption)
        .field(K::byteSize, byteSize)
        .take();
}

MessageMentionRow MessageMentionRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    MessageMentionRow row;
    // The row's own id and creation time may be absent; the three ids that say who was mentioned
    // where may not.
    row.id = reader.optional<QUuid>(K::id);
    row.messageID = reader.required<QUuid>(K::messageID);
    row.conversationID = reader.required<QUuid>(K::conversationID);
    row.mentionedUserID = reader.required<QUuid>(K::mentionedUserID);
    row.createdAt = reader.optional<Timestamp>(K::createdAt);
    return row;
}

WireBody MessageMentionInsertRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::messageID, messageID)
        .field(K::conversationID, conversationID)
        .field(K::mentionedUserID, mentionedUserID)
        .take();
}

MessageTimestampRow MessageTimestampRow::fromJson(const Json &json)
{
    const WireObjectReader reader(json);
    // The time is required, so a row without it is refused and never passes for a default time.
    return { reader.required<Timestamp>(CodingKeys::createdAt) };
}

MessageUpdateTimestampRow MessageUpdateTimestampRow::fromJson(const Json &json)
{
    const WireObjectReader reader(json);
    return { reader.required<Timestamp>(CodingKeys::updatedAt) };
}

IdentifierRow IdentifierRow::fromJson(const Json &json)
{
    const WireObjectReader reader(json);
    // Reads nothing but the id, so it suits a row of whatever table has such a column.
    return { reader.required<QUuid>(CodingKeys::id) };
}

} // namespace kavlo
