#include "KavloFeatures/Tasks/View/TaskDateText.h"

#include "KavloCore/Foundation/LocaleDateFormat.h"

#include <QDateTime>

#include <limits>

namespace kavlo {

namespace {

QDateTime inZone(Timestamp moment, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(moment.microsecondsSinceEpoch() / 1000, zone);
}

} // namespace

// A calendar of thousands of tasks formats one date per row: the formats are the thread's, kept per
// locale and zone.

QString TaskDateText::abbreviatedDate(Timestamp moment, const QTimeZone &zone, const QLocale &locale)
{
    return LocaleDateFormat::forThread(locale, zone).abbreviatedDateOrShortFormat(moment);
}

QString TaskDateText::fullDate(QDate day, const QTimeZone &zone, const QLocale &locale)
{
    // Noon always exists, whatever a daylight-saving change does to the day's start.
    const Timestamp noon
        = Timestamp::fromMillisecondsSinceEpoch(QDateTime(day, QTime(12, 0), zone).toMSecsSinceEpoch());
    QString text = LocaleDateFormat::forThread(locale, zone).fullDate(noon);
    if (text.isEmpty()) // ICU without data for the locale: Qt's own long form still reads well
        text = day.toString(locale.dateFormat(QLocale::LongFormat));
    return text;
}

QDate TaskDateText::localDay(Timestamp moment, const QTimeZone &zone)
{
    return inZone(moment, zone).date();
}

TaskDateText::LocalDays::LocalDays(QTimeZone zone)
    : m_zone(std::move(zone))
{
}

QDate TaskDateText::LocalDays::of(Timestamp moment)
{
    if (!m_zone.isValid())
        return localDay(moment, m_zone);
    // Whole milliseconds as `localDay` reads them (towards zero), then the zone's offset of the
    // stretch the moment falls in.
    const qint64 milliseconds = moment.microsecondsSinceEpoch() / 1000;
    if (milliseconds < m_from || milliseconds >= m_to) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
        m_offset = qint64(m_zone.offsetFromUtc(at)) * 1000;
        m_from = std::numeric_limits<qint64>::min();
        m_to = std::numeric_limits<qint64>::max();
        if (m_zone.hasTransitions()) {
            // The last change at or before the moment, and the first after it.
            const QDateTime since = m_zone.previousTransition(at.addMSecs(1)).atUtc;
            const QDateTime until = m_zone.nextTransition(at).atUtc;
            if (since.isValid())
                m_from = since.toMSecsSinceEpoch();
            if (until.isValid())
                m_to = until.toMSecsSinceEpoch();
            if (milliseconds < m_from || milliseconds >= m_to) {
                m_from = milliseconds;
                m_to = milliseconds + 1;
            }
        }
    }
    constexpr qint64 day = 24 * 3600 * 1000;
    const qint64 local = milliseconds + m_offset;
    const qint64 days = local / day - (local % day < 0 ? 1 : 0);
    constexpr qint64 julianDayOf1970 = 2440588;
    return QDate::fromJulianDay(julianDayOf1970 + days);
}

Timestamp TaskDateText::startOfToday(Timestamp now, const QTimeZone &zone)
{
    return Timestamp::fromMillisecondsSinceEpoch(localDay(now, zone).startOfDay(zone).toMSecsSinceEpoch());
}

Timestamp TaskDateText::replacingDay(Timestamp current, QDate day, const QTimeZone &zone)
{
    const QTime time = inZone(current, zone).time();
    QDateTime moved(day, time, zone);
    if (!moved.isValid() || moved.date() != day || moved.time() != time) {
        // The wall-clock time falls in a daylight-saving gap: read it with the offset in force
        // before the gap, which lands as far past the gap as the time was into it.
        const int offsetBefore = zone.offsetFromUtc(QDateTime(day.addDays(-1), time, QTimeZone::utc()));
        moved = QDateTime(day, time, QTimeZone(offsetBefore)).toTimeZone(zone);
    }
    return Timestamp::fromMillisecondsSinceEpoch(moved.toMSecsSinceEpoch());
}

} // namespace kavlo
