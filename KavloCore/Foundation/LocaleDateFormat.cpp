#include "KavloCore/Foundation/LocaleDateFormat.h"

#include <map>
#include <tuple>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <utility>

namespace kavlo {

namespace {

QString fromICU(const icu::UnicodeString &text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getBuffer()), text.length());
}

icu::UnicodeString toICU(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

icu::Locale icuLocale(const QLocale &locale)
{
    // Qt's "C" locale is the POSIX one, which ICU knows by this name; a plain "c" would fall back
    // to ICU's root locale and its year-first order.
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale(locale.name().toUtf8().constData());
}

UDate icuDate(Timestamp time)
{
    return double(time.microsecondsSinceEpoch()) / 1000.0;
}

std::unique_ptr<icu::TimeZone> icuTimeZone(const QTimeZone &zone)
{
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(toICU(QString::fromUtf8(zone.id()))));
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

LocaleDateFormat::LocaleDateFormat(const QLocale &locale, const QTimeZone &zone)
    : m_locale(locale)
    , m_zone(zone)
{
}

bool LocaleDateFormat::isValid() const
{
    if (!m_built) {
        m_built = true;
        build();
    }
    return m_date && m_time;
}

void LocaleDateFormat::build() const
{
    const icu::Locale where = icuLocale(m_locale);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return;
    // The pattern for these three fields as the locale writes them: no fixed pattern gives every
    // locale's order, separators and month words ("d. MMM y" in German, "y年M月d日" in Japanese).
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMMMd"), status);
    if (U_FAILURE(status))
        return;
    auto date = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
    std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
    if (U_FAILURE(status) || !time)
        return;
    const std::unique_ptr<icu::TimeZone> icuZone = icuTimeZone(m_zone);
    date->setTimeZone(*icuZone);
    time->setTimeZone(*icuZone);
    m_dateTimeGlue = fromICU(generator->getDateTimeFormat());
    if (!m_dateTimeGlue.contains(u"{0}") || !m_dateTimeGlue.contains(u"{1}"))
        m_dateTimeGlue = QStringLiteral("{1}, {0}");
    m_date = std::move(date);
    m_time = std::move(time);
}

LocaleDateFormat::~LocaleDateFormat() = default;

QString LocaleDateFormat::abbreviatedDate(Timestamp time) const
{
    if (!isValid())
        return {};
    icu::UnicodeString text;
    m_date->format(icuDate(time), text);
    return fromICU(text);
}

QString LocaleDateFormat::shortTime(Timestamp time) const
{
    if (!isValid())
        return {};
    icu::UnicodeString text;
    m_time->format(icuDate(time), text);
    return fromICU(text);
}

QString LocaleDateFormat::abbreviatedDateAndShortTime(Timestamp time) const
{
    if (!isValid())
        return {};
    QString text = m_dateTimeGlue;
    text.replace(QStringLiteral("{1}"), abbreviatedDate(time));
    return text.replace(QStringLiteral("{0}"), shortTime(time));
}

QString LocaleDateFormat::mediumDate(Timestamp time) const
{
    return formatted(styleFormat(icu::DateFormat::kMedium), time);
}

QString LocaleDateFormat::fullDate(Timestamp time) const
{
    return formatted(styleFormat(icu::DateFormat::kFull), time);
}

const icu::DateFormat *LocaleDateFormat::styleFormat(int style) const
{
    const bool full = style == icu::DateFormat::kFull;
    bool &built = full ? m_fullBuilt : m_mediumBuilt;
    std::unique_ptr<icu::DateFormat> &format = full ? m_full : m_medium;
    if (!std::exchange(built, true)) {
        format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::EStyle(style), icuLocale(m_locale)));
        if (format)
            format->adoptTimeZone(icuTimeZone(m_zone).release());
    }
    return format.get();
}

const LocaleDateFormat &LocaleDateFormat::forThread(const QLocale &locale, const QTimeZone &zone)
{
    thread_local std::map<std::tuple<QString, QString, QByteArray>, std::unique_ptr<LocaleDateFormat>> formats;
    auto key = std::make_tuple(locale.name(), locale.bcp47Name(), zone.id());
    const auto found = formats.find(key);
    if (found != formats.end())
        return *found->second;
    return *formats.emplace(std::move(key), std::make_unique<LocaleDateFormat>(locale, zone)).first->second;
}

} // namespace kavlo
