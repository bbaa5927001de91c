#pragma once
//! Which gate or shell the window's root view shows.

#include <QHashFunctions>
#include <QMetaType>

#include <cstddef>

namespace kavlo {

//! The application's phase. Operations that act on workspace data run only in `ready`.
enum class KavloAppPhase {
    //! The start value, and the value of every bootstrap run until it settles.
    bootstrapping,
    //! Nobody is signed in: the sign-in gate.
    authenticationRequired,
    //! Signed in with an incomplete profile: the profile gate.
    profileCompletionRequired,
    //! Signed in with a complete profile and no workspace: the setup gate.
    workspaceSetupRequired,
    //! A workspace is loaded: the workspace shell.
    ready,
    //! Bootstrap or the first workspace load failed: the failure gate with a retry.
    failed,
};

//! The hash of a phase is its position in the declaration (0 to 5).
[[nodiscard]] inline size_t qHash(KavloAppPhase phase, size_t seed = 0)
{
    return ::qHash(static_cast<int>(phase), seed);
}

} // namespace kavlo

// Declared with the type, so every translation unit that carries a phase in a QVariant (the app
// model's property, a test's data column) sees the same declaration before its first use.
Q_DECLARE_METATYPE(kavlo::KavloAppPhase)
