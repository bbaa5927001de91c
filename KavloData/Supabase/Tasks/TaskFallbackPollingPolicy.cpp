/*
 * Works out the next fallback wait: a product that cannot wrap, cut to the maximum.
 */
#include "KavloData/Supabase/Tasks/TaskFallbackPollingPolicy.h"

#include <algorithm>
#include <limits>

namespace kavlo {

quint64 TaskFallbackPollingPolicy::nextIntervalSeconds(quint64 currentSeconds) const
{
    quint64 product = std::numeric_limits<quint64>::max();
    // Dividing the limit tests for overflow beforehand; a zero multiplier must skip it and yields
    // 0.
    if (multiplier == 0 || currentSeconds <= std::numeric_limits<quint64>::max() / multiplier)
        product = currentSeconds * multiplier;
    return std::min(maxIntervalSeconds, product);
}

} // namespace kavlo
