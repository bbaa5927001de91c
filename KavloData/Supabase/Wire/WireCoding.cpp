#include "KavloData/Supabase/Wire/WireCoding.h"

#include "KavloData/Supabase/Wire/WireTimestamp.h"

#include <cmath>
#include <limits>

namespace kavlo {

namespace detail {

void throwWireMismatch(const char *expected, const Json &json)
{
    throw DecodingError(DecodingError::Kind::TypeMismatch, {},
        QStringLiteral("Expected %1 but found %2").arg(QString::fromUtf8(expected), jsonKindName(json)));
}

Timestamp decodeWireTimestamp(const Json &json)
{
    // A number is refused before any parsing: the backend's times are always text.
    if (!json.is_string())
        throwWireMismatch("a string", json);
    const QString text = QString::fromStdString(json.get_ref<const std::string &>());
    if (const auto time = parseISO8601Date(text))
        return *time;
    throw DecodingError(DecodingError::Kind::DataCorrupted, {}, QStringLiteral("Invalid ISO8601 date: ") + text);
}

double decodeWireDouble(const Json &json)
{
    if (!json.is_number())
        throwWireMismatch("a number", json);
    return json.get<double>();
}

qint64 decodeWireInt64(const Json &json)
{
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(value);
    } else if (json.is_number_integer()) {
        return json.get<std::int64_t>();
    } else if (json.is_number_float()) {
        // A whole number in range is accepted, as the backend may write 2048.0. The parser turns an
        // integer literal beyond the 64-bit range into the nearest double, and every such literal
        // below the range lands on -2^63 or lower, so -2^63 itself is refused as a double: reading
        // it would turn -9223372036854775809 into a valid value. An in-range -2^63 is an integer.
        const double value = json.get<double>();
        constexpr double twoTo63 = 9223372036854775808.0;
        if (std::isfinite(value) && std::trunc(value) == value && value > -twoTo63 && value < twoTo63)
            return qint64(value);
    } else {
        throwWireMismatch("a number", json);
    }
    throw DecodingError(DecodingError::Kind::DataCorrupted, {},
        QStringLiteral("The number is not a whole number within the signed 64-bit range"));
}

QString indexKey(qsizetype index)
{
    return QStringLiteral("Index %1").arg(index);
}

} // namespace detail

WireObjectReader::WireObjectReader(const Json &json)
    : m_json(json)
{
    if (json.is_null())
        throw DecodingError(
            DecodingError::Kind::ValueNotFound, {}, QStringLiteral("Expected an object but found null"));
    if (!json.is_object())
        detail::throwWireMismatch("an object", json);
}

WireBody oneFieldBody(std::string_view key, const QString &text)
{
    WireBody body = WireBody::object();
    body[std::string(key)] = encodeWireValue(text);
    return body;
}

WireBody oneFieldBody(std::string_view key, const QUuid &uuid)
{
    WireBody body = WireBody::object();
    body[std::string(key)] = encodeWireValue(uuid);
    return body;
}

namespace {

// No answer nests anywhere near this deep. The parser's cost and memory grow steeply with the
// nesting of brackets, so deeper input is refused before it is parsed.
constexpr int maximumWireJsonNesting = 128;

bool nestsTooDeeply(QByteArrayView bytes)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char byte : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
            continue;
        }
        if (byte == '"') {
            inString = true;
        } else if (byte == '[' || byte == '{') {
            if (++depth > maximumWireJsonNesting)
                return true;
        } else if (byte == ']' || byte == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

Json parseWireJson(QByteArrayView bytes)
{
    if (nestsTooDeeply(bytes))
        throw DecodingError(
            DecodingError::Kind::DataCorrupted, {}, QStringLiteral("The given data was nested too deeply."));
    try {
        // Comments are not JSON; the parser validates UTF-8 inside strings itself.
        return Json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
    } catch (const Json::parse_error &error) {
        // Only the position: the parser's own text quotes the input, which can hold a token.
        throw DecodingError(DecodingError::Kind::DataCorrupted, {},
            QStringLiteral("The given data was not valid JSON (at byte %1).").arg(error.byte));
    } catch (const Json::exception &) {
        // A number too large for a double is the other way parsing fails.
        throw DecodingError(
            DecodingError::Kind::DataCorrupted, {}, QStringLiteral("The given data was not valid JSON."));
    }
}

QByteArray encodeWireBody(const WireBody &body)
{
    // QString::toStdString always yields well-formed UTF-8, so the replacing handler only guards
    // against a body built from raw bytes; a body never fails to encode.
    const std::string text = body.dump(-1, ' ', false, WireBody::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

qint64 tolerantByteSize(const Json *member)
{
    if (!member)
        return 0;
    try {
        return std::max<qint64>(decodeWireValue<qint64>(*member), 0);
    } catch (const DecodingError &) {
        // A size is informative only: a bad one must not cost the user the attachment.
        return 0;
    }
}

std::optional<qint64> parseNonNegativeInt64(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < trimmed.size() && (trimmed[pos] == u'+' || trimmed[pos] == u'-')) {
        negative = trimmed[pos] == u'-';
        ++pos;
    }
    if (pos == trimmed.size())
        return std::nullopt;
    // Accumulate towards the negative side, which holds one more value than the positive side, so
    // "-9223372036854775808" is in range and nothing ever overflows.
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; pos < trimmed.size(); ++pos) {
        const char16_t c = trimmed[pos].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (minimum + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return 0;
    if (value == minimum)
        return std::nullopt; // 9223372036854775808 without a sign does not fit
    return -value;
}

} // namespace kavlo
