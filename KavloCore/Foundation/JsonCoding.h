#pragma once
//! The building blocks of the domain JSON form: encoding and strict decoding of fields, lists,
//! raw-value enumerations and tagged objects, with coding paths in every `DecodingError`.
//!
//! A domain type `T` takes part by declaring, in its own header,
//!     nlohmann::json toJson(const T &);
//!     template <> T fromJson<T>(const nlohmann::json &);
//! after which `encodeValue`, `decodeValue` and `JsonObjectReader` handle `T`, `QList<T>` and
//! `std::optional<T>` fields alike. Enumerations with raw values (RawValue.h) need nothing more:
//! they are written and read as their raw value text.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloCore/Foundation/RawValue.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <utility>

namespace kavlo {

using Json = nlohmann::json;

//! Decodes a value of a domain type; each type provides an explicit specialisation.
template <typename T> T fromJson(const Json &json);

// Encoders of the field kinds. Times are written as whole microseconds since 1970 (lossless, and
// the domain form is read back only by this code); bytes as base-64 text.
[[nodiscard]] Json toJson(const QString &text);
[[nodiscard]] Json toJson(const QUuid &uuid); // upper-case, hyphenated
[[nodiscard]] Json toJson(Timestamp time);
[[nodiscard]] Json toJson(const QByteArray &bytes);
[[nodiscard]] inline Json toJson(bool flag)
{
    return flag;
}
[[nodiscard]] inline Json toJson(int number)
{
    return number;
}
[[nodiscard]] inline Json toJson(qint64 number)
{
    return number;
}

template <> QString fromJson<QString>(const Json &json);
template <> QUuid fromJson<QUuid>(const Json &json);
template <> Timestamp fromJson<Timestamp>(const Json &json);
template <> QByteArray fromJson<QByteArray>(const Json &json);
template <> bool fromJson<bool>(const Json &json);
template <> int fromJson<int>(const Json &json);
template <> qint64 fromJson<qint64>(const Json &json);

namespace detail {
template <typename T> struct IsQList : std::false_type {
};
template <typename T> struct IsQList<QList<T>> : std::true_type {
    using Element = T;
};

//! The name of a JSON value's kind, for error texts.
[[nodiscard]] QString jsonKindName(const Json &json);
} // namespace detail

// Forward declaration: decodeValue() reads enumerations by their raw value.
template <typename E, typename FromRaw> [[nodiscard]] E decodeRawValue(const Json &json, FromRaw fromRawValue);

template <typename T> [[nodiscard]] Json encodeValue(const T &value)
{
    if constexpr (RawValueEnum<T>) {
        return toRawValue(value).toStdString();
    } else if constexpr (detail::IsQList<T>::value) {
        Json array = Json::array();
        for (const auto &element : value)
            array.push_back(encodeValue(element));
        return array;
    } else {
        return toJson(value);
    }
}

template <typename T> [[nodiscard]] T decodeValue(const Json &json)
{
    if constexpr (detail::IsQList<T>::value) {
        using Element = typename detail::IsQList<T>::Element;
        if (!json.is_array())
            throw DecodingError(DecodingError::Kind::TypeMismatch, {},
                QStringLiteral("Expected an array but found %1").arg(detail::jsonKindName(json)));
        T list;
        list.reserve(qsizetype(json.size()));
        qsizetype index = 0;
        for (const auto &element : json) {
            if (element.is_null())
                throw DecodingError(DecodingError::Kind::ValueNotFound, { QStringLiteral("Index %1").arg(index) },
                    QStringLiteral("Expected a value but found null"));
            try {
                list.append(decodeValue<Element>(element));
            } catch (const DecodingError &error) {
                throw error.prefixed(QStringLiteral("Index %1").arg(index));
            }
            ++index;
        }
        return list;
    } else if constexpr (RawValueEnum<T>) {
        return decodeRawValue<T>(json, [](QStringView text) { return fromRawValue<T>(text); });
    } else {
        return fromJson<T>(json);
    }
}

//! Builds a record's JSON object: required fields always, optional fields only when present.
class JsonObjectWriter final {
public:
    template <typename T> JsonObjectWriter &field(const char *key, const T &value)
    {
        m_object[key] = encodeValue(value);
        return *this;
    }
    template <typename T> JsonObjectWriter &field(const char *key, const std::optional<T> &value)
    {
        if (value)
            m_object[key] = encodeValue(*value);
        return *this;
    }
    [[nodiscard]] Json take() { return std::move(m_object); }

private:
    Json m_object = Json::object();
};

//! Reads a record's JSON object strictly: a required key must be present and non-null, an optional
//! key may be missing or null, unknown keys are ignored, and the first failure throws with the
//! field's key in front of the coding path.
class JsonObjectReader final {
public:
    explicit JsonObjectReader(const Json &json);
    // The reader refers to the object it reads; it must not outlive it.
    explicit JsonObjectReader(Json &&) = delete;

    template <typename T> [[nodiscard]] T required(const char *key) const
    {
        const auto found = m_json.find(key);
        if (found == m_json.end())
            throw DecodingError(DecodingError::Kind::KeyNotFound, { QString::fromUtf8(key) },
                QStringLiteral("No value associated with key \"%1\"").arg(QString::fromUtf8(key)));
        if (found->is_null())
            throw DecodingError(DecodingError::Kind::ValueNotFound, { QString::fromUtf8(key) },
                QStringLiteral("Expected a value but found null"));
        return decodeAt<T>(key, *found);
    }

    template <typename T> [[nodiscard]] std::optional<T> optional(const char *key) const
    {
        const auto found = m_json.find(key);
        if (found == m_json.end() || found->is_null())
            return std::nullopt;
        return decodeAt<T>(key, *found);
    }

private:
    template <typename T> static T decodeAt(const char *key, const Json &value)
    {
        try {
            return decodeValue<T>(value);
        } catch (const DecodingError &error) {
            throw error.prefixed(QString::fromUtf8(key));
        }
    }

    const Json &m_json;
};

//! Decodes an enumeration with raw value texts: the exact text of a case (letter case included),
//! found through the enumeration's `fromRawValue(QStringView)`.
template <typename E, typename FromRaw> E decodeRawValue(const Json &json, FromRaw fromRawValue)
{
    if (!json.is_string())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {},
            QStringLiteral("Expected a string but found %1").arg(detail::jsonKindName(json)));
    const QString text = QString::fromStdString(json.get<std::string>());
    if (const std::optional<E> value = fromRawValue(text))
        return *value;
    throw DecodingError(DecodingError::Kind::DataCorrupted, {},
        QStringLiteral("Cannot initialize from invalid raw value %1").arg(text));
}

//! A tagged object (an enumeration case with its payload): `{"caseName": {payload}}`.
struct TaggedObject {
    QString caseName;
    const Json &payload; // always an object
};

//! Finds the one key of `json` that names a case; other keys are ignored. Throws a type mismatch
//! with "Invalid number of keys found, expected one." unless exactly one key names a case, and
//! when the payload is not an object.
[[nodiscard]] TaggedObject readTaggedObject(const Json &json, std::initializer_list<const char *> caseNames);

//! Writes a tagged object; `payload` must be an object (an empty one for a case without payload).
[[nodiscard]] Json makeTaggedObject(const char *caseName, Json payload = Json::object());

} // namespace kavlo
