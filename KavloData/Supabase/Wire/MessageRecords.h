#pragma once
//! The records of chat messages, their attachments and mentions: the table rows, the one-column
//! projections of "messages", and the bodies of the atomic send and of the older insert path.

#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Supabase/Wire/WireCoding.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>

namespace kavlo {

//! A row of "messages": every whole-row read, the stored row of a send, and realtime row images.
struct MessageRow {
    enum class CodingKeys {
        id,
        conversationID,
        authorID,
        body,
        parentMessageID,
        replyCount,
        isEdited,
        createdAt,
        updatedAt,
    };
    friend constexpr std::array<std::string_view, 9> codingKeyStrings(CodingKeys)
    {
        return { "id", "conversation_id", "author_id", "body", "parent_message_id", "reply_count", "is_edited",
            "created_at", "updated_at" };
    }

    QUuid id;
    QUuid conversationID;
    QUuid authorID;
    QString body;
    //! The thread's root for a reply; absent for a top-level message.
    std::optional<QUuid> parentMessageID;
    qint64 replyCount = 0;
    bool isEdited = false;
    //! The order key of pages and catch-up polling.
    Timestamp createdAt;
    //! Finds changed messages; it has no counterpart in the domain's message.
    Timestamp updatedAt;

    [[nodiscard]] static MessageRow fromJson(const Json &json);
};

//! Body of the insert into "messages" on the older send path.
struct MessageInsertRequest {
    enum class CodingKeys { conversationID, authorID, body, parentMessageID };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "conversation_id", "author_id", "body", "parent_message_id" };
    }

    QUuid conversationID;
    QUuid authorID;
    QString body;
    //! Left out, never null, for a top-level message.
    std::optional<QUuid> parentMessageID;

    [[nodiscard]] WireBody toJson() const;
};

//! One element of the atomic send's "attachments": a file already stored in its bucket.
struct SendMessageAttachmentRPCPayload {
    enum class CodingKeys { uploadedBy, storageBucket, storageObjectPath, mimeType, fileName, caption, byteSize };
    friend constexpr std::array<std::string_view, 7> codingKeyStrings(CodingKeys)
    {
        return { "uploaded_by", "storage_bucket", "storage_object_path", "mime_type", "file_name", "caption",
            "byte_size" };
    }

    QUuid uploadedBy;
    QString storageBucket;
    QString storageObjectPath;
    std::optional<QString> mimeType;
    QString fileName;
    //! Possibly empty, always written.
    QString caption;
    qint64 byteSize = 0;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "send_message_and_mark_read": the message, its mentions and attachments in one call.
struct SendMessageAndMarkReadRPCRequest {
    enum class CodingKeys { conversationID, authorID, body, parentMessageID, mentionedUserIDs, attachments };
    friend constexpr std::array<std::string_view, 6> codingKeyStrings(CodingKeys)
    {
        return { "conversation_id", "author_id", "body", "parent_message_id", "mentioned_user_ids", "attachments" };
    }

    QUuid conversationID;
    QUuid authorID;
    QString body;
    //! Left out, never null, for a top-level message.
    std::optional<QUuid> parentMessageID;
    //! Each user once; an empty array when nobody is mentioned.
    QList<QUuid> mentionedUserIDs;
    //! In the draft's order; an empty array when there are none.
    QList<SendMessageAttachmentRPCPayload> attachments;

    [[nodiscard]] WireBody toJson() const;
};

//! A row of "message_attachments".
struct MessageAttachmentRow {
    enum class CodingKeys {
        id,
        workspaceID,
        conversationID,
        messageID,
        uploadedBy,
        storageBucket,
        storageObjectPath,
        mimeType,
        fileName,
        caption,
        byteSize,
        createdAt,
    };
    friend constexpr std::array<std::string_view, 12> codingKeyStrings(CodingKeys)
    {
        return { "id", "workspace_id", "conversation_id", "message_id", "uploaded_by", "storage_bucket",
            "storage_object_path", "mime_type", "file_name", "caption", "byte_size", "created_at" };
    }

    QUuid id;
    QUuid workspaceID;
    QUuid conversationID;
    QUuid messageID;
    QUuid uploadedBy;
    std::optional<QString> storageBucket;
    QString storageObjectPath;
    std::optional<QString> mimeType;
    std::optional<QString> fileName;
    std::optional<QString> caption;
    //! Read tolerantly: a missing, null, non-integer or out-of-range size is 0, and so is any
    //! size below 1. It never fails the row.
    qint64 byteSize = 0;
    Timestamp createdAt;

    [[nodiscard]] static MessageAttachmentRow fromJson(const Json &json);
};

//! One element of the body of the insert into "message_attachments" (older send path).
struct MessageAttachmentInsertRequest {
    enum class CodingKeys {
        conversationID,
        messageID,
        uploadedBy,
        storageBucket,
        storageObjectPath,
        mimeType,
        fileName,
        caption,
        byteSize,
    };
    friend constexpr std::array<std::string_view, 9> codingKeyStrings(CodingKeys)
    {
        return { "conversation_id", "message_id", "uploaded_by", "storage_bucket", "storage_object_path", "mime_type",
            "file_name", "caption", "byte_size" };
    }

    QUuid conversationID;
    QUuid messageID;
    std::optional<QUuid> uploadedBy;
    QString storageBucket;
    QString storageObjectPath;
    std::optional<QString> mimeType;
    QString fileName;
    QString caption;
    qint64 byteSize = 0;

    [[nodiscard]] WireBody toJson() const;
};

//! A row of "message_mentions".
struct MessageMentionRow {
    enum class CodingKeys { id, messageID, conversationID, mentionedUserID, createdAt };
    friend constexpr std::array<std::string_view, 5> codingKeyStrings(CodingKeys)
    {
        return { "id", "message_id", "conversation_id", "mentioned_user_id", "created_at" };
    }

    std::optional<QUuid> id;
    QUuid messageID;
    QUuid conversationID;
    QUuid mentionedUserID;
    std::optional<Timestamp> createdAt;

    [[nodiscard]] static MessageMentionRow fromJson(const Json &json);
};

//! One element of the body of the insert into "message_mentions" (older send path).
struct MessageMentionInsertRequest {
    enum class CodingKeys { messageID, conversationID, mentionedUserID };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "message_id", "conversation_id", "mentioned_user_id" };
    }

    QUuid messageID;
    QUuid conversationID;
    QUuid mentionedUserID;

    [[nodiscard]] WireBody toJson() const;
};

//! A read of "messages" that selects "created_at" only.
struct MessageTimestampRow {
    enum class CodingKeys { createdAt };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "created_at" }; }

    Timestamp createdAt;

    [[nodiscard]] static MessageTimestampRow fromJson(const Json &json);
};

//! A read of "messages" that selects "updated_at" only.
struct MessageUpdateTimestampRow {
    enum class CodingKeys { updatedAt };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "updated_at" }; }

    Timestamp updatedAt;

    [[nodiscard]] static MessageUpdateTimestampRow fromJson(const Json &json);
};

//! A read that selects "id" only.
struct IdentifierRow {
    enum class CodingKeys { id };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "id" }; }

    QUuid id;

    [[nodiscard]] static IdentifierRow fromJson(const Json &json);
};

} // namespace kavlo
