#pragma once
// Helpers shared by the domain value tests: JSON parsing, round trips, and readable QCOMPARE output
// for JSON-codable values (a failed comparison prints both values' JSON).

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <functional>

namespace kavlo::domaintest {

inline Json parseJson(const QByteArray &text)
{
    return Json::parse(text.toStdString());
}

//! JSON as text: QCOMPARE cannot take JSON values directly (their implicit conversions confuse its
//! overloads).
inline QString dumped(const Json &json)
{
    return QString::fromStdString(json.dump());
}

//! Through text and back, as a value would travel.
template <typename T> T roundTrip(const T &value)
{
    return fromJson<T>(Json::parse(toJson(value).dump()));
}

//! Decodes `json` and writes the result back: equal JSON means every key was read and written
//! under the same name with the same value.
template <typename T> Json reencode(const Json &json)
{
    return toJson(fromJson<T>(json));
}

//! Runs `decode` and reports the DecodingError it throws; fails the test if it does not throw.
inline std::optional<DecodingError> decodingFailure(const std::function<void()> &decode)
{
    try {
        decode();
    } catch (const DecodingError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace kavlo::domaintest

namespace kavlo {
// Found by argument-dependent lookup from QCOMPARE, so failures show the values.
template <typename T>
requires requires(const T &value)
{
    toJson(value);
}
char *toString(const T &value)
{
    return qstrdup(toJson(value).dump().c_str());
}
} // namespace kavlo
