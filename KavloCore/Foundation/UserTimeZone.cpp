/*
 * Puts the system zone through the same validity test that callers can apply to others.
 */
#include "KavloCore/Foundation/UserTimeZone.h"

namespace kavlo {

QTimeZone userTimeZone()
{
    return validTimeZoneOrUtc(QTimeZone::systemTimeZone());
}

QTimeZone validTimeZoneOrUtc(const QTimeZone &zone)
{
    return zone.isValid() ? zone : QTimeZone::utc();
}

} // namespace kavlo
