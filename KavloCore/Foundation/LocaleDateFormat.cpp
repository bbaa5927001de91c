/*
 * Writes a moment as date and time text in one locale and zone, from either a prebuilt pattern
 * table or ICU's own formats. The first text asked for goes through isValid(), which runs build()
 * once and settles the source; later calls reuse that result. The full date stands apart: it comes
 * from ICU and has its own lazily built format. All this state is mutable and changes inside const
 * methods without a lock, so an object must stay on one thread, which forThread() arranges by
 * keeping a separate cache per thread.
 */
#include "KavloCore/Foundation/LocaleDateFormat.h"

#include "KavloCore/Foundation/LocaleDateICU.h"

#include <QDateTime>

#include <map>
#include <tuple>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <utility>

namespace kavlo {

namespace {

QString fromICU(const icu::UnicodeString &text)
{
    // The length is passed explicitly because ICU's buffer need not end in a null character.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getBuffer()), text.length());
}

icu::UnicodeString toICU(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

// The tag ICU knows the locale by, for the table and for ICU alike. Qt's "C" locale is the POSIX
// one, which ICU knows by this tag; a plain "c" would fall back to ICU's root locale and its
// year-first order.
std::string languageTag(const QLocale &locale)
{
    return locale.language() == QLocale::C ? std::string("en-US-u-va-posix") : locale.bcp47Name().toStdString();
}

icu::Locale icuLocale(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(languageTag(locale), status);
    // A tag ICU rejects still gets a locale, made from Qt's underscore name such as "de_DE".
    return U_SUCCESS(status) ? result : icu::Locale(locale.name().toUtf8().constData());
}

UDate icuDate(Timestamp time)
{
    // UDate counts milliseconds as a double, so the division keeps the fraction: 1500 microseconds
    // become 1.5.
    return double(time.microsecondsSinceEpoch()) / 1000.0;
}

std::unique_ptr<icu::TimeZone> icuTimeZone(const QTimeZone &zone)
{
    // ICU answers an unknown id with a zone that behaves as GMT rather than with null, so callers
    // dereference the result unchecked.
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(toICU(QString::fromUtf8(zone.id()))));
}

QDateTime inZone(Timestamp time, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(time.microsecondsSinceEpoch() / 1000, zone);
}

QString formatted(const icu::DateFormat *format, Timestamp time)
{
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(icuDate(time), text);
    return fromICU(text);
}

} // namespace

LocaleDateFormat::LocaleDateFormat(const QLocale &locale, const QTimeZone &zone, Source source)
    : m_locale(locale)
    , m_zone(zone)
    , m_source(source)
{
}

bool LocaleDateFormat::isValid() const
{
    if (!m_built) {
        // Set before building, so a locale that fails is not tried again with each text.
        m_built = true;
        build();
    }
    return m_table || (m_date && m_time);
}

void LocaleDateFormat::build() const
{
    if (m_source == Source::tableOrICU) {
        m_table = localeDateTableEntry(languageTag(m_locale));
        if (m_table) {
            m_dateTimeGlue = QString::fromUtf16(m_table->dateTimeGlue.data(), qsizetype(m_table->dateTimeGlue.size()));
            // Leaves m_date and m_time null; from here on m_table being set is what selects the
            // table path.
            return;
        }
    }
    localedate::ICUFormats formats = localedate::abbreviatedICUFormats(icuLocale(m_locale));
    // Nothing has been stored yet, so isValid() stays false.
    if (!formats.date || !formats.time)
        return;
    const std::unique_ptr<icu::TimeZone> icuZone = icuTimeZone(m_zone);
    // setTimeZone() copies the zone, so one object serves both formats and may die at the end of
    // this method.
    formats.date->setTimeZone(*icuZone);
    formats.time->setTimeZone(*icuZone);
    m_dateTimeGlue = fromICU(formats.dateTimeGlue);
    m_date = std::move(formats.date);
    m_time = std::move(formats.time);
}

// The table's pattern written for the wall clock in the zone (UTC when the zone is not valid, as
// ICU reads a zone it does not know).
QString LocaleDateFormat::fromTable(std::u16string_view pattern, Timestamp time) const
{
    // Rounded down, as ICU counts a moment before 1970.
    const std::int64_t micros = time.microsecondsSinceEpoch();
    // Plain division would round towards zero. Here -1 gives -(1000 / 1000) = -1, -1000 gives
    // -(1999 / 1000) = -1, and -1001 gives -(2000 / 1000) = -2.
    const qint64 milliseconds = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds, m_zone.isValid() ? m_zone : QTimeZone::utc());
    const localedate::Fields fields { local.date().year(), local.date().month(), local.date().day(),
        local.time().hour(), local.time().minute() };
    const std::u16string text = localedate::write(pattern, fields, m_table->words);
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Defined here because the header only forward-declares icu::DateFormat, and the unique_ptr
// members need the complete type to delete it.
LocaleDateFormat::~LocaleDateFormat() = default;

QString LocaleDateFormat::abbreviatedDate(Timestamp time) const
{
    if (!isValid())
        return {};
    if (m_table)
        return fromTable(m_table->datePattern, time);
    icu::UnicodeString text;
    m_date->format(icuDate(time), text);
    return fromICU(text);
}

QString LocaleDateFormat::shortTime(Timestamp time) const
{
    if (!isValid())
        return {};
    if (m_table)
        return fromTable(m_table->timePattern, time);
    icu::UnicodeString text;
    m_time->format(icuDate(time), text);
    return fromICU(text);
}

QString LocaleDateFormat::abbreviatedDateOrShortFormat(Timestamp time) const
{
    if (!isValid())
        return m_locale.toString(inZone(time, m_zone).date(), QLocale::ShortFormat);
    return abbreviatedDate(time);
}

QString LocaleDateFormat::shortTimeOrShortFormat(Timestamp time) const
{
    if (!isValid())
        return m_locale.toString(inZone(time, m_zone).time(), QLocale::ShortFormat);
    return shortTime(time);
}

QString LocaleDateFormat::abbreviatedDateAndShortTime(Timestamp time) const
{
    if (!isValid())
        return {};
    // Read only after isValid(), since build() fills the glue; the copy keeps the member's
    // placeholders intact for the next call.
    QString text = m_dateTimeGlue;
    text.replace(QStringLiteral("{1}"), abbreviatedDate(time));
    return text.replace(QStringLiteral("{0}"), shortTime(time));
}

QString LocaleDateFormat::fullDate(Timestamp time) const
{
    // Skips isValid(), so a full date works without the abbreviated formats and does not build
    // them.
    return formatted(fullFormat(), time);
}

const icu::DateFormat *LocaleDateFormat::fullFormat() const
{
    // The flag, not the pointer, records the attempt, so a null result is kept too.
    if (!std::exchange(m_fullBuilt, true)) {
        m_full.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, icuLocale(m_locale)));
        // adoptTimeZone() takes ownership, hence release().
        if (m_full)
            m_full->adoptTimeZone(icuTimeZone(m_zone).release());
    }
    return m_full.get();
}

const LocaleDateFormat &LocaleDateFormat::forThread(const QLocale &locale, const QTimeZone &zone)
{
    // Entries are not removed, and each object sits behind its own pointer, so a returned
    // reference holds until the thread ends.
    thread_local std::map<std::tuple<QString, QString, QByteArray>, std::unique_ptr<LocaleDateFormat>> formats;
    auto key = std::make_tuple(locale.name(), locale.bcp47Name(), zone.id());
    const auto found = formats.find(key);
    if (found != formats.end())
        return *found->second;
    return *formats.emplace(std::move(key), std::make_unique<LocaleDateFormat>(locale, zone)).first->second;
}

} // namespace kavlo
