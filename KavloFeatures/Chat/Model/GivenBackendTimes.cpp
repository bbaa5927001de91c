#include "KavloFeatures/Chat/Model/GivenBackendTimes.h"

#include <algorithm>

namespace kavlo {

void GivenBackendTimes::note(Timestamp time)
{
    if (m_given.try_emplace(time.microsecondsSinceEpoch(), m_count).second)
        ++m_count;
}

bool GivenBackendTimes::wasGivenAmongFirst(Timestamp time, std::uint64_t count) const
{
    const auto given = m_given.find(time.microsecondsSinceEpoch());
    return given != m_given.end() && given->second < count;
}

void GivenBackendTimes::forgetAtOrBelow(Timestamp floor)
{
    std::erase_if(m_given, [&](const auto &given) { return given.first <= floor.microsecondsSinceEpoch(); });
    // Looked at again once as many more are kept: the times are forgotten in constant time each.
    constexpr std::size_t fewest = 256;
    m_forgetAt = std::max(fewest, 2 * m_given.size());
}

void GivenBackendTimes::reset()
{
    m_given.clear();
    m_forgetAt = 0;
}

} // namespace kavlo
