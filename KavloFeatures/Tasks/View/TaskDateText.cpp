#include "KavloFeatures/Tasks/View/TaskDateText.h"

#include "KavloCore/Foundation/LocaleDateFormat.h"

#include <QDateTime>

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
