#include "KavloFeatures/Chat/View/ChatDayHeaderText.h"

#include <QDateTime>

namespace kavlo {

ChatDayHeaderText::ChatDayHeaderText(const QLocale &locale, const QTimeZone &zone)
    : m_locale(locale)
    , m_zone(zone)
    , m_format(locale, zone)
{
}

ChatDayHeaderText::~ChatDayHeaderText() = default;

QString ChatDayHeaderText::text(Timestamp day) const
{
    if (!m_format.isValid()) { // without ICU's data for the locale, Qt's short date still has the locale's order
        const qint64 milliseconds = day.microsecondsSinceEpoch() / 1000;
        return m_locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds, m_zone).date(), QLocale::ShortFormat);
    }
    return m_format.abbreviatedDate(day);
}

} // namespace kavlo
