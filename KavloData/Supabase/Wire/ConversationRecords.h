#pragma once
//! The records of conversations, their members, read positions, typing states and unread counts,
//! and the bodies of the channel, direct-message, read-marking, typing and unread-count calls.

#include "KavloCore/Domain/ConversationKind.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Supabase/Wire/WireCoding.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>

namespace kavlo {

//! A row of "conversations", the answer rows of the channel and direct-message procedures, and
//! the row images of realtime changes of the table.
struct ConversationRow {
    enum class CodingKeys {
        id,
        workspaceID,
        name,
        topic,
        kind,
        isPrivate,
        createdBy,
        createdAt,
        updatedAt,
        lastActivityAt,
        archivedAt,
    };
    friend constexpr std::array<std::string_view, 11> codingKeyStrings(CodingKeys)
    {
        return { "id", "workspace_id", "name", "topic", "kind", "is_private", "created_by", "created_at", "updated_at",
            "last_activity_at", "archived_at" };
    }

    QUuid id;
    QUuid workspaceID;
    std::optional<QString> name;
    std::optional<QString> topic;
    //! As the backend writes it; read through `resolvedKind()`.
    QString kind;
    bool isPrivate = false;
    std::optional<QUuid> createdBy;
    Timestamp createdAt;
    Timestamp updatedAt;
    Timestamp lastActivityAt;
    std::optional<Timestamp> archivedAt;

    //! The kind text trimmed and lower-cased: "direct_message" or "directmessage" is a direct
    //! message, anything else a channel. An odd kind never fails the row.
    [[nodiscard]] ConversationKind resolvedKind() const;

    [[nodiscard]] static ConversationRow fromJson(const Json &json);
};

//! A row of "conversation_memberships": one user in one conversation.
struct ConversationMembershipRow {
    enum class CodingKeys { id, conversationID, userID, createdAt };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "id", "conversation_id", "user_id", "created_at" };
    }

    QUuid id;
    QUuid conversationID;
    QUuid userID;
    Timestamp createdAt;

    [[nodiscard]] static ConversationMembershipRow fromJson(const Json &json);
};

//! A row of "conversation_reads": how far one user has read one conversation.
struct ConversationReadRow {
    enum class CodingKeys { id, conversationID, userID, lastReadAt };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "id", "conversation_id", "user_id", "last_read_at" };
    }

    std::optional<QUuid> id;
    QUuid conversationID;
    QUuid userID;
    //! Messages created after this count as unread for the reader.
    Timestamp lastReadAt;

    [[nodiscard]] static ConversationReadRow fromJson(const Json &json);
};

//! Body of "create_channel".
struct CreateChannelRequest {
    enum class CodingKeys { workspaceID, channelName, channelTopic, channelIsPrivate, memberIDs };
    friend constexpr std::array<std::string_view, 5> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "channel_name", "channel_topic", "channel_is_private", "member_ids" };
    }

    QUuid workspaceID;
    QString channelName;
    //! Possibly empty, always written.
    QString channelTopic;
    bool channelIsPrivate = false;
    //! Written as an array, also when empty.
    QList<QUuid> memberIDs;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "update_channel": the creation keys with the channel's id after the workspace's.
struct UpdateChannelRequest {
    enum class CodingKeys { workspaceID, channelID, channelName, channelTopic, channelIsPrivate, memberIDs };
    friend constexpr std::array<std::string_view, 6> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "channel_id", "channel_name", "channel_topic", "channel_is_private", "member_ids" };
    }

    QUuid workspaceID;
    QUuid channelID;
    QString channelName;
    QString channelTopic;
    bool channelIsPrivate = false;
    QList<QUuid> memberIDs;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of both "archive_channel" and "restore_channel"; the path says which.
struct ChannelLifecycleRequest {
    enum class CodingKeys { workspaceID, channelID };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "channel_id" };
    }

    QUuid workspaceID;
    QUuid channelID;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "open_direct_message".
struct OpenDirectMessageRequest {
    enum class CodingKeys { workspaceID, participantIDs };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "participant_ids" };
    }

    QUuid workspaceID;
    //! Repeats are removed by the caller.
    QList<QUuid> participantIDs;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "mark_conversation_read".
struct ConversationReadRPCRequest {
    enum class CodingKeys { conversationID, userID, lastReadAt };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "conversation_id", "user_id", "last_read_at" };
    }

    QUuid conversationID;
    QUuid userID;
    //! Written by `iso8601Timestamp`.
    QString lastReadAt;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of the fallback upsert into "conversation_reads": the procedure's three keys.
struct ConversationReadUpsertRequest {
    enum class CodingKeys { conversationID, userID, lastReadAt };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "conversation_id", "user_id", "last_read_at" };
    }

    QUuid conversationID;
    QUuid userID;
    QString lastReadAt;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "set_typing_state". It names no user: the backend takes the caller's.
struct SetTypingStateRPCRequest {
    enum class CodingKeys { conversationID, isTyping, ttlSeconds };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "conversation_id", "is_typing", "ttl_seconds" };
    }

    QUuid conversationID;
    bool isTyping = false;
    qint64 ttlSeconds = 0;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of the fallback upsert into "conversation_typing_states" while the user types.
struct ConversationTypingStateUpsertRequest {
    enum class CodingKeys { conversationID, userID, expiresAt, updatedAt };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "conversation_id", "user_id", "expires_at", "updated_at" };
    }

    QUuid conversationID;
    QUuid userID;
    //! Both written by `iso8601Timestamp`.
    QString expiresAt;
    QString updatedAt;

    [[nodiscard]] WireBody toJson() const;
};

//! A row of "conversation_typing_states": one user typing in one conversation.
struct ConversationTypingStateRow {
    enum class CodingKeys { conversationID, userID, workspaceID, expiresAt, updatedAt };
    friend constexpr std::array<std::string_view, 5> codingKeyStrings(CodingKeys)
    {
        return { "conversation_id", "user_id", "workspace_id", "expires_at", "updated_at" };
    }

    QUuid conversationID;
    QUuid userID;
    std::optional<QUuid> workspaceID;
    std::optional<Timestamp> expiresAt;
    std::optional<Timestamp> updatedAt;

    [[nodiscard]] static ConversationTypingStateRow fromJson(const Json &json);
};

//! Body of "unread_message_counts". Unlike the other bodies it holds its identifiers as text, in
//! lower case, so it is only made through its constructor.
class UnreadMessageCountsRequest final {
public:
    enum class CodingKeys { conversationIDs, excludingAuthorID };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "conversation_ids", "excluding_author_id" };
    }

    //! Each id as lower-case text, in the list's order; repeats stay, an empty list stays empty.
    UnreadMessageCountsRequest(const QList<QUuid> &conversationIDs, const QUuid &excludingAuthorID);

    [[nodiscard]] const QStringList &conversationIDs() const noexcept { return m_conversationIDs; }
    //! Messages by this author are not counted.
    [[nodiscard]] const QString &excludingAuthorID() const noexcept { return m_excludingAuthorID; }

    [[nodiscard]] WireBody toJson() const;

private:
    QStringList m_conversationIDs;
    QString m_excludingAuthorID;
};

//! One row of the answer of "unread_message_counts".
struct UnreadMessageCountRow {
    enum class CodingKeys { conversationID, unreadCount };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "conversation_id", "unread_count" };
    }

    QUuid conversationID;
    //! Never below 0: a count below 1 is stored as 0. A missing or non-integer count fails the row.
    qint64 unreadCount = 0;

    [[nodiscard]] static UnreadMessageCountRow fromJson(const Json &json);
};

} // namespace kavlo
