#include "KavloFeatures/Chat/Model/BackendClockBound.h"

#include <algorithm>

namespace kavlo {

namespace {

std::int64_t microsecondsOf(Clock::SteadyTime time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

constexpr std::int64_t marginMicroseconds = std::chrono::microseconds(BackendClockBound::margin).count();

} // namespace

void BackendClockBound::noteTime(Timestamp backendTime, Clock::SteadyTime seenAt)
{
    // A time that cannot be a clock's (one the difference would overflow) says nothing.
    std::int64_t lead = 0;
    if (__builtin_sub_overflow(backendTime.microsecondsSinceEpoch(), microsecondsOf(seenAt), &lead))
        return;
    hold(Reading { lead, backendTime });
}

void BackendClockBound::noteWriteAnswer(Timestamp backendTime, Clock::SteadyTime wentOut, Clock::SteadyTime seenAt)
{
    // The most the backend's clock can have led the steady clock by when the write went out.
    std::int64_t most = 0;
    if (__builtin_sub_overflow(backendTime.microsecondsSinceEpoch(), microsecondsOf(wentOut), &most))
        return;
    std::erase_if(m_readings, [&](const Reading &held) {
        std::int64_t over = 0;
        return __builtin_sub_overflow(held.lead, most, &over) || over > marginMicroseconds;
    });
    noteTime(backendTime, seenAt);
}

void BackendClockBound::hold(Reading reading)
{
    // The same time seen again is no second reading: it confirms nothing, and a later sighting of it
    // leads by less.
    if (std::any_of(
            m_readings.cbegin(), m_readings.cend(), [&](const Reading &held) { return held.time == reading.time; }))
        return;
    const auto at = std::find_if(
        m_readings.cbegin(), m_readings.cend(), [&](const Reading &held) { return held.lead < reading.lead; });
    m_readings.insert(at, reading);
    if (m_readings.size() > heldReadings)
        m_readings.pop_back();
}

std::optional<std::int64_t> BackendClockBound::trustedLead() const
{
    // The highest lead that is not far ahead of the next lower one; the lowest held when all are.
    constexpr std::int64_t far = std::chrono::microseconds(outlier).count();
    for (std::size_t index = 0; index + 1 < m_readings.size(); ++index) {
        std::int64_t ahead = 0;
        if (!__builtin_sub_overflow(m_readings[index].lead, m_readings[index + 1].lead, &ahead) && ahead <= far)
            return m_readings[index].lead;
    }
    if (m_readings.empty())
        return std::nullopt;
    return m_readings.back().lead;
}

std::optional<Timestamp> BackendClockBound::atLeast(Clock::SteadyTime at) const
{
    std::int64_t reading = 0;
    const std::optional<std::int64_t> lead = trustedLead();
    if (!lead || __builtin_add_overflow(microsecondsOf(at), *lead, &reading))
        return std::nullopt;
    return Timestamp::fromMicrosecondsSinceEpoch(reading);
}

std::optional<Timestamp> BackendClockBound::storedAfter(Clock::SteadyTime at) const
{
    const std::optional<Timestamp> bound = atLeast(at);
    std::int64_t after = 0;
    if (!bound || __builtin_sub_overflow(bound->microsecondsSinceEpoch(), marginMicroseconds, &after))
        return std::nullopt;
    return Timestamp::fromMicrosecondsSinceEpoch(after);
}

void BackendClockBound::reset()
{
    m_readings.clear();
}

} // namespace kavlo
