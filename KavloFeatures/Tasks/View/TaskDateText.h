#pragma once
//! The due dates of the task screens as people read them, in the user's locale and time zone.

#include "KavloCore/Foundation/Timestamp.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace kavlo::TaskDateText {

//! The abbreviated date style without a time ("Dec 12, 2026" in English), on the day the moment
//! falls on in `zone`.
[[nodiscard]] QString abbreviatedDate(Timestamp moment, const QTimeZone &zone, const QLocale &locale);

//! The full date style ("Saturday, December 12, 2026" in English).
[[nodiscard]] QString fullDate(QDate day, const QTimeZone &zone, const QLocale &locale);

//! The calendar day the moment falls on in `zone`.
[[nodiscard]] QDate localDay(Timestamp moment, const QTimeZone &zone);

//! `localDay` for many moments in one zone, as a calendar of thousands of tasks reads them: the
//! zone's offset is read once for each stretch of time between two of its transitions, not once per
//! moment.
class LocalDays final {
public:
    explicit LocalDays(QTimeZone zone);
    //! The same day as `localDay(moment, zone)`.
    [[nodiscard]] QDate of(Timestamp moment);

private:
    QTimeZone m_zone;
    // The offset, in milliseconds, that holds from `m_from` up to `m_to` (milliseconds since 1970).
    qint64 m_from = 0;
    qint64 m_to = 0;
    qint64 m_offset = 0;
};

//! The first moment of today in `zone`: midnight, or the first valid time on a day whose midnight a
//! daylight-saving change skips.
[[nodiscard]] Timestamp startOfToday(Timestamp now, const QTimeZone &zone);

//! `current` moved to `day`, keeping its local time of day; a time the day does not have (a
//! daylight-saving gap) moves forward past the gap.
[[nodiscard]] Timestamp replacingDay(Timestamp current, QDate day, const QTimeZone &zone);

} // namespace kavlo::TaskDateText
