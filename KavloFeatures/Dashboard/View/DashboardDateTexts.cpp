#include "KavloFeatures/Dashboard/View/DashboardDateTexts.h"

#include <QDateTime>

namespace kavlo {

DashboardDateTexts::DashboardDateTexts(const QLocale &locale, const QTimeZone &zone)
    : m_locale(locale)
    , m_zone(zone)
    , m_format(locale, zone)
{
}

DashboardDateTexts::~DashboardDateTexts() = default;

bool DashboardDateTexts::isFor(const QLocale &locale, const QTimeZone &zone) const
{
    return locale == m_locale && zone == m_zone;
}

QDateTime DashboardDateTexts::inZone(Timestamp moment) const
{
    return QDateTime::fromMSecsSinceEpoch(moment.microsecondsSinceEpoch() / 1000, m_zone);
}

// Without ICU's data for the locale, Qt's own short forms still follow the locale's order.
QString DashboardDateTexts::dueDate(Timestamp moment) const
{
    if (!m_format.isValid())
        return m_locale.toString(inZone(moment).date(), QLocale::ShortFormat);
    return m_format.abbreviatedDate(moment);
}

QString DashboardDateTexts::lastActivity(Timestamp moment) const
{
    if (!m_format.isValid())
        return m_locale.toString(inZone(moment).time(), QLocale::ShortFormat);
    return m_format.shortTime(moment);
}

} // namespace kavlo
