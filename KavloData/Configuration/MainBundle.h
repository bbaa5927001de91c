#pragma once
//! The application's bundle identifier: a build constant that tests can replace for a while.

#include <QString>

#include <optional>

namespace kavlo {

// The bundle identifier names the application to the outside world: it is part of the keychain
// account of the saved session and, unless a redirect URL is configured, the URL scheme of sign-in
// confirmation links. It is fixed when the program is built; code reads it here and nowhere else
// so that a test can pretend to be a differently named (or unnamed) build.
class MainBundle final {
public:
    MainBundle() = delete;

    //! The identifier this build carries ("com.tovhal.kavlo").
    [[nodiscard]] static QString buildIdentifier();

    //! The identifier in effect: the build's own, or the one a `ScopedIdentifier` put in place
    //! (which may be absent, as for a process that has no bundle). Untrimmed.
    [[nodiscard]] static std::optional<QString> identifier();

    // Replaces the identifier until it is destroyed, then restores the one before it. For tests;
    // scopes nest and must be destroyed in reverse order of creation, on the main thread.
    class ScopedIdentifier final {
    public:
        explicit ScopedIdentifier(std::optional<QString> identifier);
        ~ScopedIdentifier();
        ScopedIdentifier(const ScopedIdentifier &) = delete;
        ScopedIdentifier &operator=(const ScopedIdentifier &) = delete;

    private:
        std::optional<std::optional<QString>> m_previous;
    };
};

} // namespace kavlo
