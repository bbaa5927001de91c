#pragma once
// The body of the wire decoder fuzz target, shared with the smoke test that runs it over a fixed
// corpus. Every backend answer and realtime row goes through these decoders, so any byte string
// must end in a record or a DecodingError: never a crash, another exception, or undefined
// behaviour. On top of that it checks the properties a decoded value must keep: texts survive
// being written into a body, and a read time is written back as text that reads as the same time.
// The same bytes also go through the realtime readers, as a received envelope and as the record
// of a row change: the direct message-row reader must agree with the general decoder, and a row
// change carries a table and records that read back as JSON.

#include "KavloData/Supabase/Chat/RealtimeMessageRowReader.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeTransportError.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "KavloData/Supabase/Wire/AuthRecords.h"
#include "KavloData/Supabase/Wire/ConversationRecords.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"
#include "KavloData/Supabase/Wire/ProfileWorkspaceRecords.h"
#include "KavloData/Supabase/Wire/SearchNotificationRecords.h"
#include "KavloData/Supabase/Wire/TaskRecords.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kavlo::fuzz {

inline void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "wire decoder property violated: %s\n", what);
        std::abort();
    }
}

// Times from four-digit years, the only ones the reader accepts, are written in a form it reads.
inline void checkTimestamp(Timestamp time)
{
    constexpr qint64 earliest = -62167219200000000; // 0000-01-01T00:00:00Z
    constexpr qint64 latest = 253402300799999999; // 9999-12-31T23:59:59.999999Z
    const qint64 micros = time.microsecondsSinceEpoch();
    const auto reread = parseISO8601Date(iso8601Timestamp(time));
    if (micros >= earliest && micros <= latest)
        require(reread == time, "a read time is written back as the same time");
    else
        require(!reread || *reread == time, "a written time never reads as another time");
}

inline void checkTimestamp(const std::optional<Timestamp> &time)
{
    if (time)
        checkTimestamp(*time);
}

inline void checkTextSurvivesBody(const QString &text)
{
    const Json body = parseWireJson(encodeWireBody(JoinWorkspaceWithInviteRequest { text }));
    require(QString::fromStdString(body.at("invite_token").get<std::string>()) == text, "text survives a body");
}

// What each record offers beyond its fields is exercised too: resolvers must accept any value.
inline void touch(const PasswordSignUpResponse &r)
{
    (void)r.resolvedAccessToken();
    (void)r.resolvedRefreshToken();
    if (r.user)
        (void)r.user->isConfirmed();
}
inline void touch(const SupabaseAuthUser &r)
{
    (void)r.isConfirmed();
}
inline void touch(const MembershipRow &r)
{
    (void)r.resolvedRole();
}
inline void touch(const WorkspaceRow &r)
{
    checkTimestamp(r.archivedAt);
}
inline void touch(const WorkspaceRPCResponse &r)
{
    for (const WorkspaceRow &row : r.rows)
        touch(row);
}
inline void touch(const ConversationRow &r)
{
    (void)r.resolvedKind();
    checkTimestamp(r.createdAt);
    checkTimestamp(r.archivedAt);
}
inline void touch(const ConversationTypingStateRow &r)
{
    checkTimestamp(r.expiresAt);
}
inline void touch(const UnreadMessageCountRow &r)
{
    require(r.unreadCount >= 0, "unread counts are never negative");
}
inline void touch(const MessageRow &r)
{
    checkTextSurvivesBody(r.body);
    checkTimestamp(r.createdAt);
    checkTimestamp(r.updatedAt);
}
inline void touch(const MessageAttachmentRow &r)
{
    require(r.byteSize >= 0, "sizes are never negative");
}
inline void touch(const TaskRow &r)
{
    (void)r.resolvedStatus();
    (void)r.resolvedPriority();
    checkTimestamp(r.dueDate);
}
inline void touch(const TaskAttachmentRow &r)
{
    require(r.byteSize >= 0, "sizes are never negative");
}
inline void touch(const TaskActivityEventRow &r)
{
    (void)r.resolvedKind();
}
inline void touch(const WorkspaceSearchRow &r)
{
    (void)r.resolvedKind();
    (void)r.resolvedDestination();
}
inline void touch(const NotificationRow &r)
{
    (void)r.resolvedType();
    (void)r.resolvedDestination();
}
inline void touch(const SignedStorageURLResponse &r)
{
    (void)r.resolvedSignedURL();
}
inline void touch(const QString &text)
{
    checkTextSurvivesBody(text);
}
template <typename T> void touch(const T &) { }

template <typename T> void decodeAs(const Json &json)
{
    const WireDecoder decoder = makeJSONDecoder();
    try {
        touch(decoder.decode<T>(json));
    } catch (const DecodingError &) {
    }
    try {
        for (const T &row : decoder.decode<QList<T>>(json))
            touch(row);
    } catch (const DecodingError &) {
    }
}

template <typename... T> void decodeAsEach(const Json &json)
{
    (decodeAs<T>(json), ...);
}

// The client's readers of answers that hold no record. Each must end in a value for any bytes,
// quickly: they run on the event loop.
inline void exerciseAnswerReaders(QByteArrayView bytes)
{
    const QString message = SupabaseLiveClient::decodeErrorMessage(bytes);
    require(message.size() <= SupabaseLiveClient::maximumErrorMessageLength + 1, "error texts are cut");
    require(std::none_of(message.begin(), message.end(),
                [](QChar c) { return c.category() == QChar::Other_Control || c == u'\n'; }),
        "error texts hold no control characters");
    if (const auto version = SupabaseChatClient::decodeWorkspaceChatVersionResponse(bytes))
        require(*version >= 0, "chat versions are never negative");
    (void)SupabaseWorkspaceClient::decodeStringResponse(bytes);
}

// The direct reader of realtime message rows reads exactly what the general decoder reads.
inline void exerciseRealtimeMessageRowReader(QByteArrayView bytes)
{
    std::optional<MessageRow> general;
    try {
        general = makeJSONDecoder().decode<MessageRow>(bytes);
    } catch (const DecodingError &) {
    }
    const std::optional<MessageRow> read = readRealtimeMessageRow(bytes);
    require(read.has_value() == general.has_value(), "the realtime row reader reads what the decoder reads");
    if (const std::optional<MessageRow> flat = readFlatMessageRow(bytes)) {
        require(general.has_value(), "the direct row reader reads only rows");
        require(flat->id == general->id && flat->conversationID == general->conversationID
                && flat->authorID == general->authorID && flat->body == general->body
                && flat->parentMessageID == general->parentMessageID && flat->replyCount == general->replyCount
                && flat->isEdited == general->isEdited && flat->createdAt == general->createdAt
                && flat->updatedAt == general->updatedAt,
            "the direct row reader reads the same row as the decoder");
    }
    if (read)
        touch(*read);
}

inline void checkRowChange(const std::optional<SupabaseRealtimePostgresChange> &change)
{
    if (!change)
        return;
    require(!change->table.isEmpty() && change->table == change->table.trimmed(), "a row change names its table");
    require(change->schema == change->schema.trimmed(), "a row change's schema is trimmed");
    for (const std::optional<QByteArray> &record : { change->newRecordData, change->oldRecordData }) {
        if (!record)
            continue;
        Json reread;
        try {
            reread = parseWireJson(*record);
        } catch (const DecodingError &) {
            require(false, "a re-encoded record reads back as JSON");
        }
        require(reread.is_structured(), "a re-encoded record is an object or an array");
        exerciseRealtimeMessageRowReader(*record);
    }
}

// A received realtime message, read the way the transport's receive loop reads it.
inline void exerciseRealtimeEnvelope(QByteArrayView bytes)
{
    Json envelope;
    try {
        envelope = SupabaseRealtimeWebSocketTransport::receiveEnvelope(bytes.toByteArray());
    } catch (const DecodingError &) {
        return;
    } catch (const SupabaseRealtimeTransportError &error) {
        require(error.kind() == SupabaseRealtimeTransportError::Kind::invalidEnvelope, "only a non-object is refused");
        return;
    }
    require(envelope.is_object(), "an envelope is an object");
    static const Json emptyObject = Json::object();
    const auto payloadMember = envelope.find("payload");
    const Json &payload = payloadMember != envelope.end() && payloadMember->is_object() ? *payloadMember : emptyObject;
    const QString reason = SupabaseRealtimeWebSocketTransport::parseJoinFailureReason(payload);
    require(!reason.isEmpty() && reason == reason.trimmed(), "a join refusal has a reason");
    (void)SupabaseRealtimeWebSocketTransport::isAccessTokenRefusal(reason);
    checkRowChange(SupabaseRealtimeWebSocketTransport::parsePostgresChange(payload));
    // The bytes as a payload themselves, so the row-change reader is explored without the wrapping.
    checkRowChange(SupabaseRealtimeWebSocketTransport::parsePostgresChange(envelope));
}

inline void exerciseWireDecoders(QByteArrayView bytes)
{
    exerciseAnswerReaders(bytes);
    exerciseRealtimeMessageRowReader(bytes);
    exerciseRealtimeEnvelope(bytes);

    // Text the backend sends outside JSON (a chat version, a timestamp in a filter echo).
    const QString text = QString::fromUtf8(bytes);
    if (const auto time = parseISO8601Date(text))
        checkTimestamp(*time);
    if (const auto number = parseNonNegativeInt64(text))
        require(*number >= 0, "parsed whole numbers are never negative");

    Json json;
    try {
        json = parseWireJson(bytes);
    } catch (const DecodingError &) {
        return;
    }
    decodeAsEach<QString, qint64, bool, PasswordSignInResponse, PasswordSignUpResponse, RefreshSessionResponse,
        SupabaseAuthUser, SupabaseErrorPayload, ProfileRow, MembershipRow, WorkspaceRow, WorkspaceRPCResponse,
        ConversationRow, ConversationMembershipRow, ConversationReadRow, ConversationTypingStateRow,
        UnreadMessageCountRow, MessageRow, MessageAttachmentRow, MessageMentionRow, MessageTimestampRow,
        MessageUpdateTimestampRow, IdentifierRow, ProjectRow, TaskRow, TaskSubtaskRow, TaskAttachmentRow,
        TaskActivityEventRow, WorkspaceSearchRow, NotificationRow, NotificationDeleteRow, SignedStorageURLResponse>(
        json);
}

} // namespace kavlo::fuzz
