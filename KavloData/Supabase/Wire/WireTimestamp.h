#pragma once
//! The backend's points in time: the one text form request bodies and filters carry, and the
//! tolerant reader of the several shapes the backend answers with.

#include "KavloCore/Foundation/Timestamp.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace kavlo {

//! "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ" at UTC, e.g. "2024-03-05T14:07:09.120000Z". The whole
//! seconds are taken by floor division, so a time just before 1970 reads "1969-12-31T23:59:59.999999Z"
//! and never carries a negative fraction. The year is the proleptic Gregorian (astronomical) year,
//! which covers every `Timestamp`; the body form has no fallback because none is ever needed.
[[nodiscard]] QString iso8601Timestamp(Timestamp time);

//! Reads a backend timestamp, trying in order: ISO 8601 with a fraction of any length, ISO 8601
//! without a fraction, and the SQL form with a space between date and time. The zone is "Z" or a
//! numeric offset (±hh, ±hhmm, ±hh:mm, ±hh:mm:ss). Fraction digits after the ninth are dropped; the
//! nanoseconds left are rounded to the nearest microsecond, halves away from zero. Anything else,
//! including surrounding blanks, a lower-case "z" or an impossible calendar date, gives no value.
[[nodiscard]] std::optional<Timestamp> parseISO8601Date(QStringView text);

//! The first attempt of `parseISO8601Date`: a "T" form with a "." and at least one fraction digit.
[[nodiscard]] std::optional<Timestamp> parseISO8601DateWithFractionalSeconds(QStringView text);

//! The last attempt of `parseISO8601Date`: "yyyy-MM-dd HH:mm:ss" with an optional fraction and a zone.
[[nodiscard]] std::optional<Timestamp> parseSQLTimestampDate(QStringView text);

} // namespace kavlo
