#pragma once
//! The three change streams the model follows for the open workspace.

#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QString>

#include <array>

namespace kavlo {

enum class LiveUpdatesStream { chat, tasks, notifications };

template <>
inline constexpr std::array<LiveUpdatesStream, 3> allCases<LiveUpdatesStream> = {
    LiveUpdatesStream::chat,
    LiveUpdatesStream::tasks,
    LiveUpdatesStream::notifications,
};

//! "chat", "tasks" or "notifications": the value of the telemetry property "stream".
[[nodiscard]] QString toRawValue(LiveUpdatesStream stream);

[[nodiscard]] inline size_t qHash(LiveUpdatesStream stream, size_t seed = 0)
{
    return ::qHash(int(stream), seed);
}

} // namespace kavlo
