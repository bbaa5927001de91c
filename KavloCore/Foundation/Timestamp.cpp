#include "KavloCore/Foundation/Timestamp.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace kavlo {

Timestamp Timestamp::fromSecondsSinceEpoch(double seconds)
{
    // std::round rounds halves away from zero, for times before 1970 as well.
    return fromMicrosecondsSinceEpoch(static_cast<std::int64_t>(std::round(seconds * 1e6)));
}

Timestamp Timestamp::fromDateTime(const QDateTime &dateTime)
{
    return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

QDateTime Timestamp::toDateTime() const
{
    // Floor division so that times before 1970 do not move forward by a millisecond.
    std::int64_t millis = m_micros / 1000;
    if (m_micros % 1000 < 0)
        --millis;
    return QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
}

} // namespace kavlo
