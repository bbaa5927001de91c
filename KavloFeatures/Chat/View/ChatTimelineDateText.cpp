#include "KavloFeatures/Chat/View/ChatTimelineDateText.h"

#include <QDateTime>

namespace kavlo {

ChatTimelineDateText::ChatTimelineDateText(const QLocale &locale, const QTimeZone &zone)
    : m_locale(locale)
    , m_zone(zone)
    , m_format(locale, zone)
{
}

ChatTimelineDateText::~ChatTimelineDateText() = default;

// Without ICU's data for the locale, Qt's short formats still have the locale's order.

QString ChatTimelineDateText::dayHeader(Timestamp day) const
{
    if (!m_format.isValid()) {
        const qint64 milliseconds = day.microsecondsSinceEpoch() / 1000;
        return m_locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds, m_zone).date(), QLocale::ShortFormat);
    }
    return m_format.abbreviatedDate(day);
}

QString ChatTimelineDateText::messageTime(Timestamp time) const
{
    if (!m_format.isValid()) {
        const qint64 milliseconds = time.microsecondsSinceEpoch() / 1000;
        return m_locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds, m_zone).time(), QLocale::ShortFormat);
    }
    return m_format.shortTime(time);
}

} // namespace kavlo
