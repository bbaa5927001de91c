#pragma once
//! The three change streams the model follows for the open workspace, the error of one that ended,
//! and the reason code a broken one is reported with.

#include "KavloCore/Foundation/KavloError.h"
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

//! A change stream finished without an error while its workspace was still open. Its description
//! ("Chat live updates disconnected.") becomes the stream's pause detail.
class LiveUpdatesStreamEndedError final : public KavloError {
public:
    explicit LiveUpdatesStreamEndedError(LiveUpdatesStream stream);
    [[nodiscard]] LiveUpdatesStream stream() const noexcept { return m_stream; }

private:
    LiveUpdatesStream m_stream;
};

//! The telemetry reason code of a broken stream: "cancelled" for a cancellation; otherwise the
//! domain lower-cased with ".", "-" and " " made "_", then "_" and the code; "unknown_error" when
//! the domain leaves nothing.
[[nodiscard]] QString liveUpdatesReasonCode(bool cancelled, const QString &domain, qint64 code);

} // namespace kavlo
