#pragma once
//! What the chat engine has learned of the backend's clock from the times the backend gave.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace kavlo {

// The backend stamps what it stores with its own clock; this machine's wall clock says nothing of
// it (a time service or the user steps it, by seconds or hours), so the backend's clock is learned
// from the times it gives: a message's creation or a conversation's last activity, each a reading of
// the backend's clock no later than when it was seen. A reading's lead is its time less the steady
// time it was seen at; the bound reads the steady time plus the lead it trusts.
//
// How the trusted lead is learned:
// - it is the highest lead of the times given, so that the bound follows the newest time seen;
// - but a time more than `outlier` ahead of every lower one given is held aside, not trusted, until
//   another time within `outlier` of it confirms it: a single node whose clock runs hours ahead (one
//   message or last activity dated by it) would otherwise refuse every copy for as long as the
//   workspace stays installed. The next highest that is not so far ahead is trusted meanwhile;
// - a write's own answer carries the time the backend stored it, given after the write went out: the
//   backend's clock read no more than that when the write went out, whatever it read before. Every
//   time held whose lead is above that by more than `margin` is forgotten then (the clock was set
//   back since, or the time was never the clock's), so the bound comes down.
// A write's copy is stored after the backend's time when it went out; `storedAfter` stays `margin`
// below the bound, so that a set-back of the backend's clock by up to the margin (a corrected
// clock, a failover to a node whose clock differs by seconds) refuses no copy before the engine has
// seen it.
//
// How far it can err. Too high, refusing a copy: by the amount the backend's clock was set back
// beyond the margin since the times held were given, until a write's answer given after the set-back
// is seen; and by a time ahead of the rest by less than `outlier` that no answer has disputed yet.
// Too low, taking another device's message with the same words for a copy (`storedAfter` is where
// nothing tells them apart): by the margin, by how long before it was seen the trusted time was
// given (a quiet conversation's newest message may be old), and, while a newest time is held aside,
// by how far the next one is behind it. (A message whose own time was given before the write is
// refused by `GivenBackendTimes`, however close to the write the bound puts it.)
class BackendClockBound final {
public:
    //! How far `storedAfter` stays below the bound: the set-back of the backend's clock that refuses
    //! no copy, and the window before a write in which a message with the same words stored
    //! elsewhere cannot be told from the write's copy.
    static constexpr std::chrono::seconds margin { 10 };
    //! A time further ahead than this of every other time given is not trusted until another
    //! confirms it.
    static constexpr std::chrono::hours outlier { 1 };

    //! A time the backend gave, seen at `seenAt`: its clock read at least that then.
    void noteTime(Timestamp backendTime, Clock::SteadyTime seenAt);
    //! The time a write's answer carries, seen at `seenAt`, of a write that went out at `wentOut`:
    //! the backend stored it after the write went out, so its clock read no more than that then.
    //! Times held that lead by more than that, and more than `margin` over, are forgotten.
    void noteWriteAnswer(Timestamp backendTime, Clock::SteadyTime wentOut, Clock::SteadyTime seenAt);
    //! What the backend's clock reads at `at`, at least, as far as the trusted lead tells; absent
    //! before any time was given.
    [[nodiscard]] std::optional<Timestamp> atLeast(Clock::SteadyTime at) const;
    //! `atLeast(at)` less `margin`: a write that goes out at `at` is stored after it, and a message
    //! stored at or before it is not the write's copy.
    [[nodiscard]] std::optional<Timestamp> storedAfter(Clock::SteadyTime at) const;
    //! Forgets every time: another workspace may be on another backend.
    void reset();

private:
    struct Reading {
        std::int64_t lead = 0; // microseconds
        Timestamp time;
    };
    [[nodiscard]] std::optional<std::int64_t> trustedLead() const;
    void hold(Reading reading);

    //! The highest leads held, of different times, highest first: enough to tell a few times far
    //! ahead from the rest.
    static constexpr std::size_t heldReadings = 4;
    std::vector<Reading> m_readings;
};

} // namespace kavlo
