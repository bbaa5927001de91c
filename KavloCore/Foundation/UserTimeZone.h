#pragma once
//! The zone the user's dates are written and counted in: the system's, or UTC where it has none.

#include <QTimeZone>

namespace kavlo {

// With `TZ` naming a zone Qt cannot read (containers and remote sessions set such names), Qt's
// system zone is invalid: a date converted to it is invalid, and a calendar step in it fails. The C
// library takes UTC then, and so does Kavlo, so a clock and its dates never depend on it.
//! The system's time zone, or UTC when the system's cannot be read.
[[nodiscard]] QTimeZone userTimeZone();

//! `zone` itself, or UTC when it is invalid.
[[nodiscard]] QTimeZone validTimeZoneOrUtc(const QTimeZone &zone);

} // namespace kavlo
