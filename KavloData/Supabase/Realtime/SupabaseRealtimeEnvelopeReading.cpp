// The transport's readers of what the server sends: envelopes, row changes and join refusals.
// They hold no coroutine, so the fuzz target can instrument them (see HACKING.md).

#include "KavloData/Supabase/Realtime/RealtimeJsonMembers.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "KavloData/Supabase/Wire/WireCoding.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace kavlo {

namespace {

using detail::realtimeMember;
using detail::realtimeTextMember;

// Rows are flat; anything nested deeper than this is not a row and is not re-encoded (the JSON
// writer recurses, so a hostile nesting would otherwise exhaust the stack).
constexpr int maxEncodedNesting = 256;

bool nestsDeeperThan(const Json &root, int limit)
{
    std::vector<std::pair<const Json *, int>> pending { { &root, 1 } };
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        if (depth > limit)
            return true;
        for (const Json &child : *value)
            pending.emplace_back(&child, depth + 1);
    }
    return false;
}

} // namespace

Json SupabaseRealtimeWebSocketTransport::receiveEnvelope(const QByteArray &message)
{
    // Text messages arrive as their UTF-8 bytes, so both kinds are read alike.
    Json envelope = parseWireJson(message);
    if (!envelope.is_object())
        throw SupabaseRealtimeTransportError::invalidEnvelope();
    return envelope;
}

std::optional<SupabaseRealtimePostgresChange> SupabaseRealtimeWebSocketTransport::parsePostgresChange(
    const Json &payload)
{
    const Json *data = realtimeMember(payload, "data");
    const Json &change = data && data->is_object() ? *data : payload;

    const std::optional<QString> tableText = realtimeTextMember(change, "table");
    if (!tableText)
        return std::nullopt;
    QString table = tableText->trimmed().toLower();
    if (table.isEmpty())
        return std::nullopt;
    const std::optional<QString> schemaText = realtimeTextMember(change, "schema");
    QString schema = schemaText ? schemaText->trimmed().toLower() : QStringLiteral("public");

    std::optional<QString> typeText = realtimeTextMember(change, "eventType");
    if (!typeText)
        typeText = realtimeTextMember(change, "type");
    if (!typeText)
        typeText = realtimeTextMember(payload, "type");
    if (!typeText)
        return std::nullopt;
    const std::optional<SupabaseRealtimePostgresChangeEventType> eventType
        = fromRawValue<SupabaseRealtimePostgresChangeEventType>(typeText->toUpper());
    if (!eventType)
        return std::nullopt;

    const Json *newRecord = realtimeMember(change, "new");
    if (!newRecord)
        newRecord = realtimeMember(change, "record");
    const Json *oldRecord = realtimeMember(change, "old");
    if (!oldRecord)
        oldRecord = realtimeMember(change, "old_record");

    return SupabaseRealtimePostgresChange { std::move(schema), std::move(table), *eventType,
        encodeJSONObject(newRecord), encodeJSONObject(oldRecord) };
}

std::optional<QByteArray> SupabaseRealtimeWebSocketTransport::encodeJSONObject(const Json *value)
{
    if (!value || !value->is_structured() || nestsDeeperThan(*value, maxEncodedNesting))
        return std::nullopt;
    try {
        const std::string text = value->dump();
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const Json::exception &) {
        return std::nullopt; // text that is not UTF-8
    }
}

bool SupabaseRealtimeWebSocketTransport::isAccessTokenRefusal(const QString &joinFailureReason)
{
    // The realtime server's refusals name the token: "Token has expired 12 seconds ago",
    // "InvalidJWTToken: ...", "Invalid JWT", "access token is missing or invalid".
    static const std::array<QString, 6> phrases
        = { QStringLiteral("jwt"), QStringLiteral("token has expired"), QStringLiteral("token is expired"),
              QStringLiteral("token expired"), QStringLiteral("expired token"), QStringLiteral("access token") };
    const QString normalized = joinFailureReason.toLower();
    return std::any_of(
        phrases.begin(), phrases.end(), [&](const QString &phrase) { return normalized.contains(phrase); });
}

QString SupabaseRealtimeWebSocketTransport::parseJoinFailureReason(const Json &payload)
{
    const Json *response = realtimeMember(payload, "response");
    if (response && response->is_object()) {
        for (const char *key : { "message", "reason" }) {
            if (const std::optional<QString> text = realtimeTextMember(*response, key)) {
                const QString trimmed = text->trimmed();
                if (!trimmed.isEmpty())
                    return trimmed;
            }
        }
    }
    return QStringLiteral("Realtime join failed.");
}

} // namespace kavlo
