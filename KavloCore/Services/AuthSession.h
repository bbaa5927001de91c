#pragma once
//! The outcome of restoring or completing a sign-in: a signed-in user, or nobody.

#include "KavloCore/Domain/UserProfile.h"

#include <optional>

namespace kavlo {

// Callers only look at the case and take the payload, so the value has no equality, hashing or
// JSON form.
class AuthSession final {
public:
    enum class Kind { authenticated, signedOut };

    //! `profile` is the signed-in user.
    [[nodiscard]] static AuthSession authenticated(UserProfile profile)
    {
        return AuthSession(Kind::authenticated, std::move(profile));
    }
    [[nodiscard]] static AuthSession signedOut() { return AuthSession(Kind::signedOut, std::nullopt); }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    //! The signed-in user of `authenticated`; absent for `signedOut`.
    [[nodiscard]] const std::optional<UserProfile> &currentUser() const noexcept { return m_profile; }

private:
    AuthSession(Kind kind, std::optional<UserProfile> profile)
        : m_kind(kind)
        , m_profile(std::move(profile))
    {
    }

    Kind m_kind;
    std::optional<UserProfile> m_profile;
};

} // namespace kavlo
