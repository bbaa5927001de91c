#pragma once
// Helpers shared by the wire record tests: decoding fixtures, catching the decoding error of a
// fixture that must fail, and building UTC instants independently of the code under test.

#include "KavloData/Supabase/Wire/WireDecoder.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <QUuid>

#include <optional>

namespace kavlo::test {

template <typename T> T decodeFixture(const QByteArray &json)
{
    return makeJSONDecoder().decode<T>(json);
}

//! The error a fixture fails with, or none when it decodes.
template <typename T> std::optional<DecodingError> decodingError(const QByteArray &json)
{
    try {
        (void)makeJSONDecoder().decode<T>(json);
    } catch (const DecodingError &error) {
        return error;
    }
    return std::nullopt;
}

//! A UTC instant through QDateTime, which shares no code with the wire timestamp reader.
inline Timestamp utc(int year, int month, int day, int hour, int minute, int second, int micros = 0)
{
    const QDateTime time(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    return Timestamp::fromMicrosecondsSinceEpoch(time.toMSecsSinceEpoch() * 1000 + micros);
}

inline QUuid uuid(const char *text)
{
    return QUuid::fromString(QLatin1StringView(text));
}

} // namespace kavlo::test
