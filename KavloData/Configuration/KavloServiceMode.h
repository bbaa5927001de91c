#pragma once
//! Which backend the whole client runs against: the preview backend or the live mode.

#include <QHashFunctions>
#include <QString>

namespace kavlo {

class ProcessInfo;

// The live mode covers both live variants, the real backend and the local live scaffold: the
// service assembly decides between them from the live configuration and the scaffold session.
enum class KavloServiceMode {
    //! The in-memory preview backend with demo data.
    preview,
    liveScaffold,
};

//! The sentence that says, at start, which services the client boots with.
[[nodiscard]] QString summary(KavloServiceMode mode);

//! The mode as telemetry reports it: "preview" or "live_scaffold".
[[nodiscard]] QString telemetryName(KavloServiceMode mode);

//! Read from `KAVLO_APP_MODE` (trimmed, lower-cased): "live", "live-scaffold" and "livescaffold"
//! give the live mode; anything else, or nothing, gives `preview`.
template <typename T> [[nodiscard]] T environment(const ProcessInfo &processInfo);
template <> [[nodiscard]] KavloServiceMode environment<KavloServiceMode>(const ProcessInfo &processInfo);

inline size_t qHash(KavloServiceMode mode, size_t seed = 0) noexcept
{
    return ::qHash(int(mode), seed);
}

} // namespace kavlo
