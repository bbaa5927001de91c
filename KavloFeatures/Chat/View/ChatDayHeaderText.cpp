#include "KavloFeatures/Chat/View/ChatDayHeaderText.h"

#include <QDateTime>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace kavlo {

namespace {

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

} // namespace

ChatDayHeaderText::ChatDayHeaderText(const QLocale &locale, const QTimeZone &zone)
    : m_locale(locale)
    , m_zone(zone)
{
    // The pattern for these three fields as the locale writes them: its own order, separators and
    // month words, which no fixed pattern gives ("d. MMM y" in German, "y年M月d日" in Japanese).
    const icu::Locale where = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMMMd"), status);
    if (U_FAILURE(status))
        return;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
    if (U_FAILURE(status))
        return;
    format->adoptTimeZone(icu::TimeZone::createTimeZone(toICU(QString::fromUtf8(zone.id()))));
    m_format = std::move(format);
}

ChatDayHeaderText::~ChatDayHeaderText() = default;

QString ChatDayHeaderText::text(Timestamp day) const
{
    const qint64 milliseconds = day.microsecondsSinceEpoch() / 1000;
    if (!m_format) // without ICU's data for the locale, Qt's short date still has the locale's order
        return m_locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds, m_zone).date(), QLocale::ShortFormat);
    icu::UnicodeString text;
    m_format->format(UDate(milliseconds), text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace kavlo
