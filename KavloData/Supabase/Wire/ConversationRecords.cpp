/*
 * Translates conversation, membership, read, typing and unread-count records between JSON and
 * their structs. Rows are built field by field from a reader, where the choice of `required` or
 * `optional` sets what a row may lack; requests hand their fields to a writer. Little is
 * interpreted on the way: the conversation kind stays text until `resolvedKind` is asked, and a
 * negative unread count is raised to zero. The unread-count request differs from the others in
 * turning its ids into text when it is constructed.
 */
#include "KavloData/Supabase/Wire/ConversationRecords.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

// Every record coded below has its assert here, naming the last key that its `toJson` or
// `fromJson` uses. A new record or a new last key needs its line changed along with it.
static_assert(codingKeysMatch(ConversationRow::CodingKeys::archivedAt));
static_assert(codingKeysMatch(ConversationMembershipRow::CodingKeys::createdAt));
static_assert(codingKeysMatch(ConversationReadRow::CodingKeys::lastReadAt));
static_assert(codingKeysMatch(CreateChannelRequest::CodingKeys::memberIDs));
static_assert(codingKeysMatch(UpdateChannelRequest::CodingKeys::memberIDs));
static_assert(codingKeysMatch(ChannelLifecycleRequest::CodingKeys::channelID));
static_assert(codingKeysMatch(OpenDirectMessageRequest::CodingKeys::participantIDs));
static_assert(codingKeysMatch(ConversationReadRPCRequest::CodingKeys::lastReadAt));
static_assert(codingKeysMatch(ConversationReadUpsertRequest::CodingKeys::lastReadAt));
static_assert(codingKeysMatch(SetTypingStateRPCRequest::CodingKeys::ttlSeconds));
static_assert(codingKeysMatch(ConversationTypingStateUpsertRequest::CodingKeys::updatedAt));
static_assert(codingKeysMatch(ConversationTypingStateRow::CodingKeys::updatedAt));
static_assert(codingKeysMatch(UnreadMessageCountsRequest::CodingKeys::excludingAuthorID));
static_assert(codingKeysMatch(UnreadMessageCountRow::CodingKeys::unreadCount));

// Never fails: the text is matched leniently and whatever does not match falls back to a channel.
ConversationKind ConversationRow::resolvedKind() const
{
    // Trimming and lower-casing come first, so " Direct_Message " and "DirectMessage" both match
    // one of the two spellings below.
    const QString text = kind.trimmed().toLower();
    if (text == u"direct_message" || text == u"directmessage")
        return ConversationKind::directMessage;
    // An empty or unknown kind ends up here too, so a kind added on the backend would show as a
    // channel until it gets a case of its own.
    return ConversationKind::channel;
}

ConversationRow ConversationRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    ConversationRow row;
    row.id = reader.required<QUuid>(K::id);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    row.name = reader.optional<QString>(K::name);
    row.topic = reader.optional<QString>(K::topic);
    // Kept as sent, so an unfamiliar kind does not fail the row; only a missing one does.
    row.kind = reader.required<QString>(K::kind);
    row.isPrivate = reader.required<bool>(K::isPrivate);
    row.createdBy = reader.optional<QUuid>(K::createdBy);
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    row.updatedAt = reader.required<Timestamp>(K::updatedAt);
    row.lastActivityAt = reader.required<Timestamp>(K::lastActivityAt);
    // Like the name, the topic and the creator, the archive time may be absent. The other three
    // times are required.
    row.archivedAt = reader.optional<Timestamp>(K::archivedAt);
    return row;
}

// Nothing is optional here: a row lacking one of the four fields fails.
ConversationMembershipRow ConversationMembershipRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    ConversationMembershipRow row;
    row.id = reader.required<QUuid>(K::id);
    row.conversationID = reader.required<QUuid>(K::conversationID);
    row.userID = reader.required<QUuid>(K::userID);
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    return row;
}

ConversationReadRow ConversationReadRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    ConversationReadRow row;
    // The row's own id may be missing, so a read mark is reliably identified by its conversation
    // and user, which are both required.
    row.id = reader.optional<QUuid>(K::id);
    row.conversationID = reader.required<QUuid>(K::conversationID);
    row.userID = reader.required<QUuid>(K::userID);
    row.lastReadAt = reader.required<Timestamp>(K::lastReadAt);
    return row;
}

WireBody CreateChannelRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::workspaceID, workspaceID)
        .field(K::channelName, channelName)
        .field(K::channelTopic, channelTopic)
        .field(K::channelIsPrivate, channelIsPrivate)
        .field(K::memberIDs, memberIDs)
        .take();
}

// Takes the fields of `CreateChannelRequest` plus the channel's id. Nothing is compared with the
// channel's current values, so a change of topic alone still passes name, privacy and members
// through.
WireBody UpdateChannelRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::workspaceID, workspaceID)
        .field(K::channelID, channelID)
        .field(K::channelName, channelName)
        .field(K::channelTopic, channelTopic)
        .field(K::channelIsPrivate, channelIsPrivate)
        .field(K::memberIDs, memberIDs)
        .take();
}

// The body says which channel but not what to do with it, so the action has to come from the call
// it is sent with.
WireBody ChannelLifecycleRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter().field(K::workspaceID, workspaceID).field(K::channelID, channelID).take();
}

WireBody OpenDirectMessageRequest::toJson() const
{
    using K = CodingKeys;
    // The participants go out in the caller's order; nothing here sorts them or drops repeated
    // ids.
    return WireObjectWriter().field(K::workspaceID, workspaceID).field(K::participantIDs, participantIDs).take();
}

WireBody ConversationReadRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::conversationID, conversationID)
        .field(K::userID, userID)
        .field(K::lastReadAt, lastReadAt)
        .take();
}

// Writes the same three values as `ConversationReadRPCRequest`, but under its own keys, so a key
// changed in one does not change the other.
WireBody ConversationReadUpsertRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::conversationID, conversationID)
        .field(K::userID, userID)
        .field(K::lastReadAt, lastReadAt)
        .take();
}

// Sends a lifetime and no user id, whereas the upsert below names the user and carries an expiry
// and an update time that the caller must supply.
WireBody SetTypingStateRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::conversationID, conversationID)
        .field(K::isTyping, isTyping)
        .field(K::ttlSeconds, ttlSeconds)
        .take();
}

WireBody ConversationTypingStateUpsertRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::conversationID, conversationID)
        .field(K::userID, userID)
        .field(K::expiresAt, expiresAt)
        .field(K::updatedAt, updatedAt)
        .take();
}

ConversationTypingStateRow ConversationTypingStateRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    ConversationTypingStateRow row;
    row.conversationID = reader.required<QUuid>(K::conversationID);
    row.userID = reader.required<QUuid>(K::userID);
    // Workspace and both times may be absent, so a reader of this row has to cope with a typing
    // state that has no expiry.
    row.workspaceID = reader.optional<QUuid>(K::workspaceID);
    row.expiresAt = reader.optional<Timestamp>(K::expiresAt);
    row.updatedAt = reader.optional<Timestamp>(K::updatedAt);
    return row;
}

// Converts the ids once, here, so `toJson` has just finished texts to write and can be called
// repeatedly without converting again.
UnreadMessageCountsRequest::UnreadMessageCountsRequest(
    const QList<QUuid> &conversationIDs, const QUuid &excludingAuthorID)
    : m_excludingAuthorID(lowercaseUUIDString(excludingAuthorID))
{
    // One text is made per id, in the given order: three ids of which two are equal give three
    // texts, and an empty list gives an empty one.
    m_conversationIDs.reserve(conversationIDs.size());
    for (const QUuid &id : conversationIDs)
        m_conversationIDs.append(lowercaseUUIDString(id));
}

WireBody UnreadMessageCountsRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::conversationIDs, m_conversationIDs)
        .field(K::excludingAuthorID, m_excludingAuthorID)
        .take();
}

UnreadMessageCountRow UnreadMessageCountRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    UnreadMessageCountRow row;
    row.conversationID = reader.required<QUuid>(K::conversationID);
    // A count of -3 becomes 0, while 0 and 7 stay as they are. The explicit `qint64` is needed
    // because the literal 0 is an `int`, and `std::max` cannot deduce one type from two different
    // ones.
    row.unreadCount = std::max<qint64>(reader.required<qint64>(K::unreadCount), 0);
    return row;
}

} // namespace kavlo
