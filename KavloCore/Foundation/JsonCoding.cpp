/*
 * Converts basic types such as text, UUIDs, whole numbers, timestamps and bytes to and from JSON.
 * The richer decoders build on simpler ones: UUIDs and bytes first decode a string, int and
 * Timestamp first decode a qint64, and so share its checks. A wrong JSON kind is a TypeMismatch; a
 * right kind with an unusable value is DataCorrupted. Errors leave here with an empty coding path
 * for callers to extend, except that a tagged payload of the wrong kind is reported under its case
 * name.
 */
#include "KavloCore/Foundation/JsonCoding.h"

#include "KavloCore/Foundation/Uuid.h"

#include <cmath>
#include <limits>

namespace kavlo {

namespace detail {

QString jsonKindName(const Json &json)
{
    switch (json.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::object:
        return QStringLiteral("an object");
    case Json::value_t::array:
        return QStringLiteral("an array");
    case Json::value_t::string:
        return QStringLiteral("a string");
    case Json::value_t::boolean:
        return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return QStringLiteral("a number");
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return QStringLiteral("an unsupported value");
}

} // namespace detail

namespace {

[[noreturn]] void throwMismatch(const char *expected, const Json &json)
{
    throw DecodingError(DecodingError::Kind::TypeMismatch, {},
        QStringLiteral("Expected %1 but found %2").arg(QString::fromUtf8(expected), detail::jsonKindName(json)));
}

// Marked noreturn so that a decoder may end in this call without returning a value.
[[noreturn]] void throwCorrupted(const QString &why)
{
    throw DecodingError(DecodingError::Kind::DataCorrupted, {}, why);
}

} // namespace

Json toJson(const QString &text)
{
    return text.toStdString();
}

Json toJson(const QUuid &uuid)
{
    // Written in upper case, so the same UUID gives the same text every time.
    return uppercaseUUIDString(uuid).toStdString();
}

Json toJson(Timestamp time)
{
    return time.microsecondsSinceEpoch();
}

Json toJson(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

template <> QString fromJson<QString>(const Json &json)
{
    if (!json.is_string())
        throwMismatch("a string", json);
    return QString::fromStdString(json.get_ref<const std::string &>());
}

template <> QUuid fromJson<QUuid>(const Json &json)
{
    const QString text = fromJson<QString>(json);
    if (const auto uuid = parseUUID(text))
        return *uuid;
    throwCorrupted(QStringLiteral("Attempted to decode a UUID from invalid text"));
}

template <> qint64 fromJson<qint64>(const Json &json)
{
    // The library counts unsigned numbers as integers too, so they are excluded here and
    // range-checked below. Parsed negative literals take this path; parsed non-negative ones are
    // unsigned.
    if (json.is_number_integer() && !json.is_number_unsigned())
        return json.get<std::int64_t>();
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        // Without this check 9223372036854775808, one above the largest qint64, would turn
        // negative in the cast.
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            throwCorrupted(QStringLiteral("The number does not fit a whole number"));
        return qint64(value);
    }
    if (json.is_number_float()) {
        // A float that is exactly a whole number in range is that number; anything else is not.
        const double value = json.get<double>();
        // Strictly inside the range: the parser reads a literal just below -2^63 as a double that
        // rounds to exactly -2^63, so the bound itself cannot be trusted to be in range.
        if (std::isfinite(value) && std::trunc(value) == value && value > -9223372036854775808.0
            && value < 9223372036854775808.0)
            return qint64(value);
        // So 3.0 decodes as 3, while 3.5 is the right kind with an unusable value and ends here
        // rather than as a mismatch.
        throwCorrupted(QStringLiteral("The number does not fit a whole number"));
    }
    throwMismatch("a number", json);
}

template <> int fromJson<int>(const Json &json)
{
    // Decoding at full width first lets 2147483648, one above the largest 32-bit int, be refused
    // instead of wrapped.
    const qint64 value = fromJson<qint64>(json);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throwCorrupted(QStringLiteral("The number does not fit a whole number"));
    return int(value);
}

template <> bool fromJson<bool>(const Json &json)
{
    // Numbers are not taken as booleans: 1 is a mismatch, not true.
    if (!json.is_boolean())
        throwMismatch("a boolean", json);
    return json.get<bool>();
}

template <> Timestamp fromJson<Timestamp>(const Json &json)
{
    return Timestamp::fromMicrosecondsSinceEpoch(fromJson<qint64>(json));
}

template <> QByteArray fromJson<QByteArray>(const Json &json)
{
    const QByteArray text = fromJson<QString>(json).toLatin1();
    // By default Qt skips characters that are not base-64 and decodes the rest; this option makes
    // such text fail instead.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throwCorrupted(QStringLiteral("Encountered invalid base-64 text"));
    return std::move(decoded.decoded);
}

JsonObjectReader::JsonObjectReader(const Json &json)
    : m_json(json)
{
    if (!json.is_object())
        throwMismatch("an object", json);
}

// Finds which one of the given case names is a key of the object and returns that name with its
// payload. Keys outside the list are not counted, so an extra unknown key does no harm.
TaggedObject readTaggedObject(const Json &json, std::initializer_list<const char *> caseNames)
{
    if (!json.is_object())
        throwMismatch("an object", json);
    const Json *payload = nullptr;
    const char *caseName = nullptr;
    int matches = 0;
    for (const char *name : caseNames) {
        const auto found = json.find(name);
        if (found == json.end())
            continue;
        ++matches;
        payload = &*found;
        caseName = name;
    }
    // Neither no match nor two matches can name a single case, and with two the loop would have
    // kept just the later one.
    if (matches != 1)
        throw DecodingError(
            DecodingError::Kind::TypeMismatch, {}, QStringLiteral("Invalid number of keys found, expected one."));
    if (!payload->is_object()) {
        // Thrown and caught on the spot to reuse the usual mismatch text while adding the case
        // name to the path.
        try {
            throwMismatch("an object", *payload);
        } catch (const DecodingError &error) {
            throw error.prefixed(QString::fromUtf8(caseName));
        }
    }
    return TaggedObject { QString::fromUtf8(caseName), *payload };
}

// The reverse of readTaggedObject: the payload becomes the value of the object's single key. It is
// not checked here, but reading it back needs an object.
Json makeTaggedObject(const char *caseName, Json payload)
{
    Json object = Json::object();
    object[caseName] = std::move(payload);
    return object;
}

} // namespace kavlo
