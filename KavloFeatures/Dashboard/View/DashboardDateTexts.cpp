/*
 * Formats due dates and activity times through one LocaleDateFormat built at construction, whose
 * locale and zone are kept so isFor can compare them.
 */
#include "KavloFeatures/Dashboard/View/DashboardDateTexts.h"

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
    // Both must match: a new zone alone can shift a due day.
    return locale == m_locale && zone == m_zone;
}

QString DashboardDateTexts::dueDate(Timestamp moment) const
{
    return m_format.abbreviatedDateOrShortFormat(moment);
}

QString DashboardDateTexts::lastActivity(Timestamp moment) const
{
    return m_format.shortTimeOrShortFormat(moment);
}

} // namespace kavlo
