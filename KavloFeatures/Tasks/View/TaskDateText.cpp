#include "KavloFeatures/Tasks/View/TaskDateText.h"

#include <QDateTime>

#include <map>
#include <memory>
#include <tuple>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace kavlo {

namespace {

// Making an ICU date format loads locale and zone data and costs far more than formatting with
// it; a calendar of thousands of tasks formats one date per row, so formats are kept per style,
// locale and zone (a handful in practice) for the thread that made them.
const icu::DateFormat *cachedFormat(icu::DateFormat::EStyle style, const QTimeZone &zone, const QLocale &locale)
{
    thread_local std::map<std::tuple<int, QString, QByteArray>, std::unique_ptr<icu::DateFormat>> formats;
    const QByteArray zoneID = zone.id();
    auto key = std::make_tuple(int(style), locale.name(), zoneID);
    const auto found = formats.find(key);
    if (found != formats.end())
        return found->second.get();
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(style, icuLocale));
    if (format) {
        format->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(zoneID.constData()))));
    }
    return formats.emplace(std::move(key), std::move(format)).first->second.get();
}

QString formatted(
    icu::DateFormat::EStyle style, qint64 millisecondsSinceEpoch, const QTimeZone &zone, const QLocale &locale)
{
    const icu::DateFormat *format = cachedFormat(style, zone, locale);
    if (!format) // ICU without data for the locale: Qt's own long or short form still reads well
        return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch, zone)
            .date()
            .toString(locale.dateFormat(style == icu::DateFormat::kFull ? QLocale::LongFormat : QLocale::ShortFormat));
    icu::UnicodeString text;
    format->format(UDate(millisecondsSinceEpoch), text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QDateTime inZone(Timestamp moment, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(moment.microsecondsSinceEpoch() / 1000, zone);
}

} // namespace

QString TaskDateText::abbreviatedDate(Timestamp moment, const QTimeZone &zone, const QLocale &locale)
{
    return formatted(icu::DateFormat::kMedium, moment.microsecondsSinceEpoch() / 1000, zone, locale);
}

QString TaskDateText::fullDate(QDate day, const QTimeZone &zone, const QLocale &locale)
{
    // Noon always exists, whatever a daylight-saving change does to the day's start.
    return formatted(icu::DateFormat::kFull, QDateTime(day, QTime(12, 0), zone).toMSecsSinceEpoch(), zone, locale);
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
