#pragma once
//! The dashboard's dates as the reader's locale writes them: due dates in the abbreviated date style
//! ("Dec 12, 2025" in US English, "12. Dez. 2025" in German) and last-activity times in the short time
//! style, without the date.

#include "KavloCore/Foundation/LocaleDateFormat.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace kavlo {

// The dashboard is the first screen shown and formats a date or time on most of its rows: its screen
// model keeps one of these and makes a new one only when the locale or the time zone changes, since
// making the locale's formats costs far more than using them.
class DashboardDateTexts final {
public:
    DashboardDateTexts(const QLocale &locale, const QTimeZone &zone);
    DashboardDateTexts(const DashboardDateTexts &) = delete;
    DashboardDateTexts &operator=(const DashboardDateTexts &) = delete;
    ~DashboardDateTexts();

    //! Whether these texts are written for that locale and zone.
    [[nodiscard]] bool isFor(const QLocale &locale, const QTimeZone &zone) const;

    //! The calendar day the moment falls on in the zone: abbreviated month, day and year, no time.
    [[nodiscard]] QString dueDate(Timestamp moment) const;
    //! The time of day in the zone, hours and minutes, also when the moment lies on an earlier day.
    [[nodiscard]] QString lastActivity(Timestamp moment) const;

private:
    QLocale m_locale;
    QTimeZone m_zone;
    LocaleDateFormat m_format;
};

} // namespace kavlo
