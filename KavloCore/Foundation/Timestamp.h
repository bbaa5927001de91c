#pragma once
//! A point in time: UTC microseconds since 1970-01-01T00:00:00Z.

#include <QHashFunctions>

#include <chrono>
#include <compare>
#include <cstdint>
#include <limits>

class QDateTime;

namespace kavlo {

// Microseconds, not QDateTime: QDateTime keeps only milliseconds, and microsecond timestamps are
// page cursors on the wire and decide the order of messages, so they must survive a round trip.
class Timestamp final {
public:
    using Duration = std::chrono::microseconds;

    constexpr Timestamp() = default;

    [[nodiscard]] static constexpr Timestamp fromMicrosecondsSinceEpoch(std::int64_t micros)
    {
        Timestamp t;
        t.m_micros = micros;
        return t;
    }
    [[nodiscard]] static constexpr Timestamp fromMillisecondsSinceEpoch(std::int64_t millis)
    {
        return fromMicrosecondsSinceEpoch(millis * 1000);
    }
    //! Seconds (with fraction) since 1970, rounded to the nearest microsecond, halves away from zero.
    [[nodiscard]] static Timestamp fromSecondsSinceEpoch(double seconds);
    //! Display only: QDateTime keeps milliseconds, so the microseconds are truncated towards the past.
    [[nodiscard]] static Timestamp fromDateTime(const QDateTime &dateTime);

    [[nodiscard]] constexpr std::int64_t microsecondsSinceEpoch() const { return m_micros; }
    [[nodiscard]] double secondsSinceEpoch() const { return double(m_micros) / 1e6; }
    //! For display only (see the class comment).
    [[nodiscard]] QDateTime toDateTime() const;

    template <typename Rep, typename Period> constexpr Timestamp &operator+=(std::chrono::duration<Rep, Period> d)
    {
        m_micros += std::chrono::duration_cast<Duration>(d).count();
        return *this;
    }
    template <typename Rep, typename Period> constexpr Timestamp &operator-=(std::chrono::duration<Rep, Period> d)
    {
        m_micros -= std::chrono::duration_cast<Duration>(d).count();
        return *this;
    }
    template <typename Rep, typename Period>
    friend constexpr Timestamp operator+(Timestamp t, std::chrono::duration<Rep, Period> d)
    {
        return t += d;
    }
    template <typename Rep, typename Period>
    friend constexpr Timestamp operator-(Timestamp t, std::chrono::duration<Rep, Period> d)
    {
        return t -= d;
    }
    friend constexpr Duration operator-(Timestamp a, Timestamp b) { return Duration(a.m_micros - b.m_micros); }
    //! This time `d` later (earlier when `d` is negative), held at the first or last time a Timestamp
    //! can hold where the sum would pass it: a time read off the wire may be anything.
    [[nodiscard]] constexpr Timestamp saturatingPlus(Duration d) const
    {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(m_micros, d.count(), &sum))
            sum = d.count() < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        return fromMicrosecondsSinceEpoch(sum);
    }

    friend constexpr bool operator==(Timestamp, Timestamp) = default;
    friend constexpr std::strong_ordering operator<=>(Timestamp, Timestamp) = default;

private:
    std::int64_t m_micros = 0;
};

inline size_t qHash(Timestamp t, size_t seed = 0) noexcept
{
    return ::qHash(t.microsecondsSinceEpoch(), seed);
}

} // namespace kavlo
