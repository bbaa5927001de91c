#pragma once
//! Whether the local live scaffold starts signed out or as a signed-in user without a workspace.

#include "KavloData/Configuration/KavloServiceMode.h"

#include <QHashFunctions>

namespace kavlo {

enum class KavloScaffoldSessionMode {
    signedOut,
    //! A signed-in user who has no workspace yet.
    authenticatedNoWorkspace,
};

//! Read from `KAVLO_SCAFFOLD_SESSION` (trimmed, lower-cased): "authenticated",
//! "authenticated-no-workspace" and "workspace-setup" give `authenticatedNoWorkspace`; anything
//! else, or nothing, gives `signedOut`.
template <>
[[nodiscard]] KavloScaffoldSessionMode environment<KavloScaffoldSessionMode>(const ProcessInfo &processInfo);

inline size_t qHash(KavloScaffoldSessionMode mode, size_t seed = 0) noexcept
{
    return ::qHash(int(mode), seed);
}

} // namespace kavlo
