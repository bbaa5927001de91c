// The readers of backend answers that hold no record: error bodies, the chat version, the text of
// a procedure answer, and the tokens a session is made of. Kept apart from the client's coroutines
// so the fuzz target can instrument exactly these.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Client/SupabaseErrorBody.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kavlo {

namespace {

// Answers nested deeper than this are not searched: no backend answer holds a token that deep,
// and a hostile answer must not exhaust the stack.
constexpr int maximumStringResponseDepth = 32;

std::optional<QString> stringResponseValue(const Json &value, int depth)
{
    if (depth > maximumStringResponseDepth)
        return std::nullopt;
    if (value.is_string()) {
        QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    if (value.is_array()) {
        for (const Json &element : value) {
            if (auto text = stringResponseValue(element, depth + 1))
                return text;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;

    // Each member is read once, and the preferred names then pick among the results: reading a
    // preferred member again for the single-text rule would double the work at every level, so
    // that a hostile answer of a few hundred bytes nested a few dozen deep would hold the event
    // loop for minutes.
    struct Member {
        QString lowerCasedName;
        std::optional<QString> text;
    };
    std::vector<Member> members;
    members.reserve(value.size());
    for (auto member = value.begin(); member != value.end(); ++member)
        members.push_back(
            { QString::fromStdString(member.key()).toLower(), stringResponseValue(member.value(), depth + 1) });

    static const std::array<QString, 5> preferredKeys = { QStringLiteral("workspace_invite_token"),
        QStringLiteral("invite_token"), QStringLiteral("token"), QStringLiteral("value"), QStringLiteral("result") };
    for (const QString &preferred : preferredKeys) {
        // One entry per preferred key is tried; an empty one moves on to the next key.
        const auto found = std::find_if(
            members.begin(), members.end(), [&](const Member &member) { return member.lowerCasedName == preferred; });
        if (found != members.end() && found->text)
            return found->text;
    }
    // Otherwise a single text among all entries decides; two or more make the answer ambiguous.
    std::optional<QString> single;
    for (Member &member : members) {
        if (!member.text)
            continue;
        if (single)
            return std::nullopt;
        single = std::move(member.text);
    }
    return single;
}

// A message taken from an answer reaches the screen and the diagnostics log, so it gets a
// sensible length and no control characters: a newline in it would forge a log line of its own.
QString displayableMessage(QString text)
{
    for (QChar &character : text) {
        if (character.category() == QChar::Other_Control || character == QChar::LineSeparator
            || character == QChar::ParagraphSeparator)
            character = u' ';
    }
    text = text.trimmed();
    if (text.size() > SupabaseLiveClient::maximumErrorMessageLength) {
        qsizetype cut = SupabaseLiveClient::maximumErrorMessageLength;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text = text.left(cut).trimmed() + QChar(0x2026);
    }
    return text;
}

} // namespace

// --- Error bodies and tokens -------------------------------------------------------------------

SupabaseErrorBody readSupabaseErrorBody(QByteArrayView body)
{
    SupabaseErrorBody result;
    try {
        const Json json = parseWireJson(body);
        if (json.is_object()) {
            // "error_code" from the auth service, "code" from the data API.
            for (const char *key : { "error_code", "code" }) {
                const auto code = json.find(key);
                if (code != json.end() && code->is_string()) {
                    result.errorCode = displayableMessage(QString::fromStdString(code->get<std::string>()));
                    break;
                }
            }
        }
        const auto payload = makeJSONDecoder().decode<SupabaseErrorPayload>(json);
        for (const auto &candidate : { payload.message, payload.errorDescription, payload.error, payload.msg }) {
            if (const auto text = nonEmpty(candidate)) {
                result.message = displayableMessage(*text);
                return result;
            }
        }
    } catch (const DecodingError &) {
        // Not the error record: the body's own text is the message.
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (!decoder.hasError())
        result.message = displayableMessage(text);
    return result;
}

QString SupabaseLiveClient::decodeErrorMessage(QByteArrayView body)
{
    return readSupabaseErrorBody(body).message;
}

bool SupabaseLiveClient::isSessionInvalid(int statusCode, const QString &message)
{
    return isSessionInvalid(statusCode, message, QString());
}

bool SupabaseLiveClient::isSessionInvalid(int statusCode, const QString &message, const QString &errorCode)
{
    if (statusCode == 401)
        return true;
    if (statusCode != 400 && statusCode != 403)
        return false;
    static const std::array<QString, 8> codes
        = { QStringLiteral("bad_jwt"), QStringLiteral("session_not_found"), QStringLiteral("session_expired"),
              QStringLiteral("refresh_token_not_found"), QStringLiteral("refresh_token_already_used"),
              QStringLiteral("no_authorization"), QStringLiteral("pgrst301"), QStringLiteral("pgrst303") };
    const QString code = errorCode.trimmed().toLower();
    if (!code.isEmpty() && std::find(codes.begin(), codes.end(), code) != codes.end())
        return true;
    const QString normalized = message.trimmed().toLower();
    if (normalized.isEmpty())
        return false;
    static const std::array<QString, 8> phrases = { QStringLiteral("invalid jwt"), QStringLiteral("jwt"),
        QStringLiteral("token is expired"), QStringLiteral("unable to parse or verify signature"),
        QStringLiteral("invalid refresh token"), QStringLiteral("refresh token"), QStringLiteral("session_not_found"),
        QStringLiteral("session not found") };
    return std::any_of(
        phrases.begin(), phrases.end(), [&](const QString &phrase) { return normalized.contains(phrase); });
}

bool SupabaseLiveClient::isWellFormedToken(QStringView token)
{
    // The JSON Web Token alphabet (base64url and the dots between its parts), plus the padding
    // and characters of plain base64 some refresh tokens use. Anything else, a line break above
    // all, would end up inside a request header.
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_' || c == u'.' || c == u'+' || c == u'/' || c == u'=' || c == u'~';
    });
}
// --- Chat version ------------------------------------------------------------------------------

std::optional<qint64> SupabaseChatClient::parseNonNegativeInt64(QStringView text)
{
    return kavlo::parseNonNegativeInt64(text);
}

std::optional<qint64> SupabaseChatClient::decodeWorkspaceChatVersionResponse(QByteArrayView bytes)
{
    Json json(Json::value_t::discarded);
    try {
        json = parseWireJson(bytes);
    } catch (const DecodingError &) {
        // Read as text below.
    }
    if (!json.is_discarded()) {
        if (json.is_number()) {
            try {
                return std::max<qint64>(fromJson<qint64>(json), 0);
            } catch (const DecodingError &) {
                // Not a whole number in range: read as text below.
            }
        } else if (json.is_string()) {
            if (const auto value = parseNonNegativeInt64(QString::fromStdString(json.get<std::string>())))
                return value;
        } else if (json.is_array() || json.is_object()) {
            // A structured answer is searched; when that finds nothing, the answer is unreadable.
            return decodeWorkspaceChatVersionValue(json);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        text.clear();
    return parseNonNegativeInt64(text);
}

std::optional<qint64> SupabaseChatClient::decodeWorkspaceChatVersionValue(const Json &value)
{
    return decodeWorkspaceChatVersionValue(value, 0);
}

// Every value is examined once: an object's members are read first and the wanted names then
// pick among the results, since examining a wanted member again for the single-member rule
// doubles the work at each level, so that a hostile answer of a few hundred bytes nested a few
// dozen deep would hold the event loop for hours. Nesting deeper than any real answer holds no
// version, which also keeps the recursion off the end of the stack.
std::optional<qint64> SupabaseChatClient::decodeWorkspaceChatVersionValue(const Json &value, int depth)
{
    constexpr int maximumNesting = 32;
    if (depth > maximumNesting)
        return std::nullopt;
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()
            && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return std::max<qint64>(value.get<std::int64_t>(), 0);
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        // Outside the signed 64-bit range, on either side, there is no version.
        if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
            return std::nullopt;
        return number < 0 ? 0 : qint64(number);
    }
    if (value.is_string())
        return parseNonNegativeInt64(QString::fromStdString(value.get<std::string>()));
    if (value.is_array()) {
        for (const Json &element : value) {
            if (const auto version = decodeWorkspaceChatVersionValue(element, depth + 1))
                return version;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;

    struct Member {
        QString lowerCasedName;
        std::optional<qint64> version;
    };
    std::vector<Member> members;
    members.reserve(value.size());
    for (auto member = value.begin(); member != value.end(); ++member)
        members.push_back({ QString::fromStdString(member.key()).toLower(),
            decodeWorkspaceChatVersionValue(member.value(), depth + 1) });

    static const std::array<QString, 5> wantedKeys = { QStringLiteral("workspace_chat_version"),
        QStringLiteral("chat_version"), QStringLiteral("version"), QStringLiteral("value"), QStringLiteral("result") };
    for (const QString &wanted : wantedKeys) {
        const auto found = std::find_if(
            members.begin(), members.end(), [&](const Member &member) { return member.lowerCasedName == wanted; });
        if (found != members.end() && found->version)
            return found->version;
    }
    // Otherwise a single readable member decides; two or more make the answer ambiguous, so the
    // order in which the members are examined cannot change the outcome.
    std::optional<qint64> single;
    for (const Member &member : members) {
        if (!member.version)
            continue;
        if (single)
            return std::nullopt;
        single = member.version;
    }
    return single;
}

// --- Procedure answers that carry a text ---------------------------------------------------------

QString SupabaseWorkspaceClient::decodeStringResponse(QByteArrayView bytes)
{
    Json json;
    try {
        json = parseWireJson(bytes);
    } catch (const DecodingError &) {
        // Something that opens like a list or an object but does not parse (broken, or nested
        // too deeply to read) holds no token; other text is read below.
        const QByteArray start = bytes.first(std::min<qsizetype>(bytes.size(), 64)).toByteArray().trimmed();
        if (start.startsWith('[') || start.startsWith('{'))
            return {};
        json = Json(Json::value_t::discarded);
    }
    if (!json.is_discarded()) {
        if (json.is_string())
            return QString::fromStdString(json.get<std::string>());
        if (json.is_array() || json.is_object())
            return decodeStringResponseValue(json).value_or(QString());
    }
    // Not JSON, or a bare number or Boolean: the body's own text.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text.trimmed();
}

std::optional<QString> SupabaseWorkspaceClient::decodeStringResponseValue(const Json &value)
{
    return stringResponseValue(value, 0);
}

} // namespace kavlo
