#pragma once
//! The outcome of a sign-up: signed in at once, or waiting for the e-mail address to be confirmed.

#include "KavloCore/Domain/UserProfile.h"

#include <QString>

#include <optional>

namespace kavlo {

// Like AuthSession, a value callers only inspect: no equality, hashing or JSON form.
class SignUpResult final {
public:
    enum class Kind { authenticated, confirmationRequired };

    //! The new account is signed in as `profile`.
    [[nodiscard]] static SignUpResult authenticated(UserProfile profile)
    {
        return SignUpResult(Kind::authenticated, std::move(profile), {});
    }
    //! A confirmation link was sent to `email`; nobody is signed in yet.
    [[nodiscard]] static SignUpResult confirmationRequired(QString email)
    {
        return SignUpResult(Kind::confirmationRequired, std::nullopt, std::move(email));
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    //! The signed-in user of `authenticated`; absent for `confirmationRequired`.
    [[nodiscard]] const std::optional<UserProfile> &profile() const noexcept { return m_profile; }
    //! The address of `confirmationRequired`; absent for `authenticated`.
    [[nodiscard]] std::optional<QString> email() const
    {
        if (m_kind != Kind::confirmationRequired)
            return std::nullopt;
        return m_email;
    }

private:
    SignUpResult(Kind kind, std::optional<UserProfile> profile, QString email)
        : m_kind(kind)
        , m_profile(std::move(profile))
        , m_email(std::move(email))
    {
    }

    Kind m_kind;
    std::optional<UserProfile> m_profile;
    QString m_email;
};

} // namespace kavlo
