#pragma once
//! The coding rules every backend JSON record shares: key enumerations, the field readers of
//! answers and realtime rows, the writer of request bodies, and turning bytes into JSON.
//!
//! A record takes part by nesting `enum class CodingKeys` (one case per field, in field order) and
//! a hidden friend `codingKeyStrings(CodingKeys)` returning the key texts in the same order. Bodies
//! then build a `WireBody` with `WireObjectWriter`; rows implement `static T fromJson(const Json &)`
//! with `WireObjectReader`. These rules differ from the domain's own JSON form (JsonCoding.h): times
//! are ISO 8601 text read tolerantly, and bodies keep their fields in declared order.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/RawValue.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloCore/Foundation/Uuid.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kavlo {

//! A request body as it is sent: an object whose members keep the order the record wrote them in.
using WireBody = nlohmann::ordered_json;

// --- Key enumerations ---------------------------------------------------------------------------

template <typename K>
concept CodingKeyEnum = std::is_enum_v<K> && requires(K key)
{
    { codingKeyStrings(key) };
};

//! The key text of a case: what the backend calls the field, compared exactly.
template <CodingKeyEnum K> [[nodiscard]] constexpr std::string_view keyString(K key)
{
    return codingKeyStrings(key)[std::size_t(key)];
}

//! `rawValue` (and `stringValue`) of a coding key.
template <CodingKeyEnum K> [[nodiscard]] QString toRawValue(K key)
{
    const std::string_view text = keyString(key);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

namespace detail {
template <CodingKeyEnum K> constexpr auto makeAllCodingKeys()
{
    constexpr std::size_t count = std::tuple_size_v<decltype(codingKeyStrings(K {}))>;
    std::array<K, count> cases {};
    for (std::size_t i = 0; i < count; ++i)
        cases[i] = K(i);
    return cases;
}
} // namespace detail

//! Every case of a key enumeration in field order, so `fromRawValue<K>(text)` finds the case whose
//! key text equals `text` exactly (letter case and blanks included).
template <CodingKeyEnum K> inline constexpr auto allCases<K> = detail::makeAllCodingKeys<K>();

namespace detail {

//! The name of an enumeration case as the compiler spells it ("kavlo::X::CodingKeys::userID"),
//! reduced to the case's own name ("userID"); empty when the compiler names no case.
template <auto Case> constexpr std::string_view enumCaseName()
{
    constexpr std::string_view function = __PRETTY_FUNCTION__;
    // GCC: "... [with auto Case = kavlo::X::CodingKeys::userID; ...]"; clang: "... [Case = ...]".
    constexpr std::size_t start = function.find("Case = ");
    if constexpr (start == std::string_view::npos) {
        return {};
    } else {
        std::string_view name = function.substr(start + 7);
        name = name.substr(0, name.find_first_of(";]"));
        if (name.find('(') != std::string_view::npos)
            return {}; // "(kavlo::X::CodingKeys)7": a value without a case
        const std::size_t scope = name.rfind("::");
        return scope == std::string_view::npos ? name : name.substr(scope + 2);
    }
}

constexpr char lowerASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

//! Whether a key text spells the case's name: "user_id" spells "userID", "signedURL" spells
//! "signedURL". Underscores and letter case do not count; every other character does.
constexpr bool keySpellsCase(std::string_view key, std::string_view caseName)
{
    std::size_t k = 0;
    for (const char c : caseName) {
        while (k < key.size() && key[k] == '_')
            ++k;
        if (k == key.size() || lowerASCII(key[k]) != lowerASCII(c))
            return false;
        ++k;
    }
    while (k < key.size() && key[k] == '_')
        ++k;
    return !caseName.empty() && k == key.size();
}

template <CodingKeyEnum K, std::size_t... I>
constexpr bool keysSpellTheirCases(const auto &strings, std::index_sequence<I...>)
{
    return (keySpellsCase(strings[I], enumCaseName<K(I)>()) && ...);
}

} // namespace detail

//! Compile-time check of a key table: one distinct text per case, each at its case's place (the
//! key text spells the case's name, so two swapped keys do not compile). Pass the last case.
template <CodingKeyEnum K> [[nodiscard]] constexpr bool codingKeysMatch(K lastCase)
{
    constexpr auto strings = codingKeyStrings(K {});
    if (strings.size() != std::size_t(lastCase) + 1)
        return false;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        for (std::size_t j = i + 1; j < strings.size(); ++j) {
            if (strings[i] == strings[j])
                return false;
        }
    }
    return detail::keysSpellTheirCases<K>(strings, std::make_index_sequence<strings.size()>());
}

// --- Field values -------------------------------------------------------------------------------

template <typename T>
concept WireRecord = requires(const Json &json)
{
    {
        T::fromJson(json)
        } -> std::same_as<T>;
};

template <typename T>
concept WireBodyRecord = requires(const T &record)
{
    {
        record.toJson()
        } -> std::same_as<WireBody>;
};

namespace detail {
template <typename T> struct WireList : std::false_type {
};
template <typename T> struct WireList<QList<T>> : std::true_type {
    using Element = T;
};

[[noreturn]] void throwWireMismatch(const char *expected, const Json &json);
[[nodiscard]] Timestamp decodeWireTimestamp(const Json &json);
[[nodiscard]] double decodeWireDouble(const Json &json);
[[nodiscard]] qint64 decodeWireInt64(const Json &json);
[[nodiscard]] QString indexKey(qsizetype index);
} // namespace detail

//! Reads one wire value: text, UUID (36 characters, either case), signed 64-bit integer, Boolean,
//! floating-point number, point in time (text read by `parseISO8601Date`), a list of these, or a
//! record. A value of the wrong JSON kind is a type mismatch; there is no conversion between kinds.
template <typename T> [[nodiscard]] T decodeWireValue(const Json &json)
{
    if constexpr (std::is_same_v<T, Timestamp>) {
        return detail::decodeWireTimestamp(json);
    } else if constexpr (std::is_same_v<T, double>) {
        return detail::decodeWireDouble(json);
    } else if constexpr (std::is_same_v<T, qint64>) {
        return detail::decodeWireInt64(json);
    } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QUuid> || std::is_same_v<T, bool>) {
        return fromJson<T>(json);
    } else if constexpr (detail::WireList<T>::value) {
        using Element = typename detail::WireList<T>::Element;
        if (!json.is_array())
            detail::throwWireMismatch("an array", json);
        T list;
        list.reserve(qsizetype(json.size()));
        qsizetype index = 0;
        for (const Json &element : json) {
            try {
                if (element.is_null())
                    throw DecodingError(
                        DecodingError::Kind::ValueNotFound, {}, QStringLiteral("Expected a value but found null"));
                list.append(decodeWireValue<Element>(element));
            } catch (const DecodingError &error) {
                throw error.prefixed(detail::indexKey(index));
            }
            ++index;
        }
        return list;
    } else {
        static_assert(WireRecord<T>, "not a wire value");
        return T::fromJson(json);
    }
}

//! Reads the members of one JSON object by their keys. Opening null is "value not found", any other
//! non-object a type mismatch. A required key that is missing is "key not found", null "value not
//! found"; an optional key that is missing or null is absent, but a present value of the wrong kind
//! still fails. Members that are no key are never looked at. Each failure names the key.
class WireObjectReader final {
public:
    explicit WireObjectReader(const Json &json);
    // The reader refers to the object it reads; it must not outlive it.
    explicit WireObjectReader(Json &&) = delete;

    template <typename T, CodingKeyEnum K> [[nodiscard]] T required(K key) const
    {
        const Json *value = find(key);
        if (!value)
            throw DecodingError(DecodingError::Kind::KeyNotFound, { keyName(key) },
                QStringLiteral("No value associated with key \"%1\"").arg(keyName(key)));
        if (value->is_null())
            throw DecodingError(DecodingError::Kind::ValueNotFound, { keyName(key) },
                QStringLiteral("Expected a value but found null"));
        return decodeAt<T>(key, *value);
    }

    template <typename T, CodingKeyEnum K> [[nodiscard]] std::optional<T> optional(K key) const
    {
        const Json *value = find(key);
        if (!value || value->is_null())
            return std::nullopt;
        return decodeAt<T>(key, *value);
    }

    //! The member under `key`, or null when there is none (for the few fields read tolerantly).
    template <CodingKeyEnum K> [[nodiscard]] const Json *find(K key) const
    {
        const std::string_view name = keyString(key);
        const auto found = m_json.find(name);
        return found == m_json.end() ? nullptr : &*found;
    }

private:
    template <CodingKeyEnum K> static QString keyName(K key) { return toRawValue(key); }

    template <typename T, CodingKeyEnum K> static T decodeAt(K key, const Json &value)
    {
        try {
            return decodeWireValue<T>(value);
        } catch (const DecodingError &error) {
            throw error.prefixed(keyName(key));
        }
    }

    const Json &m_json;
};

//! Writes one wire value: UUIDs as upper-case text, lists as arrays, records as their objects.
template <typename T> [[nodiscard]] WireBody encodeWireValue(const T &value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return value.toStdString();
    } else if constexpr (std::is_same_v<T, QUuid>) {
        return uppercaseUUIDString(value).toStdString();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (detail::WireList<T>::value) {
        WireBody array = WireBody::array();
        for (const auto &element : value)
            array.push_back(encodeWireValue(element));
        return array;
    } else {
        static_assert(WireBodyRecord<T>, "not a wire body value");
        return value.toJson();
    }
}

//! Builds a body object in field order. An absent optional field is left out, except where the
//! record asks for `nullable`, which writes null so the backend clears the column.
class WireObjectWriter final {
public:
    template <CodingKeyEnum K, typename T> WireObjectWriter &field(K key, const T &value)
    {
        m_object[std::string(keyString(key))] = encodeWireValue(value);
        return *this;
    }

    template <CodingKeyEnum K, typename T> WireObjectWriter &field(K key, const std::optional<T> &value)
    {
        if (value)
            field(key, *value);
        return *this;
    }

    template <CodingKeyEnum K, typename T> WireObjectWriter &nullable(K key, const std::optional<T> &value)
    {
        if (value)
            field(key, *value);
        else
            m_object[std::string(keyString(key))] = nullptr;
        return *this;
    }

    [[nodiscard]] WireBody take() { return std::move(m_object); }

private:
    WireBody m_object = WireBody::object();
};

//! The one-field body form, shared by the bodies that hold a single text or a single UUID.
[[nodiscard]] WireBody oneFieldBody(std::string_view key, const QString &text);
[[nodiscard]] WireBody oneFieldBody(std::string_view key, const QUuid &uuid);

// --- Bytes --------------------------------------------------------------------------------------

//! Parses answer bytes. Any JSON value is accepted at the top level, a bare text or number too.
//! Bytes that are not JSON (truncated, invalid UTF-8, a number beyond what a double holds) throw
//! a "data corrupted" `DecodingError`; the parser's own exceptions never escape.
[[nodiscard]] Json parseWireJson(QByteArrayView bytes);

//! The compact UTF-8 bytes of a body. Never fails: text that is not valid Unicode was already
//! replaced when it became UTF-8.
[[nodiscard]] QByteArray encodeWireBody(const WireBody &body);

template <WireBodyRecord T> [[nodiscard]] QByteArray encodeWireBody(const T &record)
{
    return encodeWireBody(record.toJson());
}

//! A bulk insert body: a JSON array of the records' objects.
template <WireBodyRecord T> [[nodiscard]] QByteArray encodeWireBody(const QList<T> &records)
{
    return encodeWireBody(encodeWireValue(records));
}

//! The size rule of the attachment rows: the member read as a signed 64-bit integer, and 0 when
//! that read fails in any way (missing, null, text, a fraction, out of range) or gives less than 1.
[[nodiscard]] qint64 tolerantByteSize(const Json *member);

//! A whole number the backend sent as text: trimmed of white space and line breaks, then an
//! optional "+" or "-" and ASCII digits only, within the signed 64-bit range. A negative value
//! gives 0; anything else gives nothing.
[[nodiscard]] std::optional<qint64> parseNonNegativeInt64(QStringView text);

} // namespace kavlo
