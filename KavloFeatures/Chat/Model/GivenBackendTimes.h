#pragma once
//! The times the backend gave, each with how many it had given before: a message whose creation
//! time the backend gave before a write went out was stored before that write.

#include "KavloCore/Foundation/Timestamp.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace kavlo {

// A write notes `count()` as it goes out; a message whose creation time `wasGivenAmongFirst` that
// count (given as that message, in a page or on the stream, or as a conversation's last activity)
// is not its copy, however close to the write the backend's clock puts it. Only the times a write
// may yet be judged by are worth keeping: the owner forgets those at or below the lowest
// `storedAfter` still judged (`forgetAtOrBelow`), which the clock's bound refuses already, whenever
// `isDueForForgetting` says enough were given since the last time, so that keeping them costs
// constant time per time given.
class GivenBackendTimes final {
public:
    //! A time the backend gave; one given before keeps its first place.
    void note(Timestamp time);
    //! How many distinct times the backend has given so far.
    [[nodiscard]] std::uint64_t count() const { return m_count; }
    //! Whether `time` is among the first `count` times given, as far as the times kept tell.
    [[nodiscard]] bool wasGivenAmongFirst(Timestamp time, std::uint64_t count) const;
    //! How many of the times given are kept.
    [[nodiscard]] std::size_t kept() const { return m_given.size(); }
    //! Whether the times kept have doubled since they were last forgotten (and are past a few
    //! hundred): the owner should forget the spent ones now.
    [[nodiscard]] bool isDueForForgetting() const { return kept() > m_forgetAt; }
    //! Forgets the times at or below `floor`.
    void forgetAtOrBelow(Timestamp floor);
    //! Forgets every time: another workspace may be on another backend.
    void reset();

private:
    //! The times given and kept (microseconds), each with how many were given before it.
    std::unordered_map<std::int64_t, std::uint64_t> m_given;
    std::uint64_t m_count = 0;
    std::size_t m_forgetAt = 0;
};

} // namespace kavlo
