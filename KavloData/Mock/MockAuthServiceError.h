/*
 * Gives sign-in failures a value type: a named factory picks the Kind, the constructor derives the
 * message from it, and kind() and caseCode() read it back. Equality and hashing use the Kind
 * alone, so errors built separately for the same case match.
 */
#pragma once
//! The preview sign-in failures, each with its fixed message.

#include "KavloCore/Foundation/KavloError.h"

#include <QHashFunctions>

#include <array>

namespace kavlo {

// Values are equal when they are the same case; the description is the message a user sees.
class MockAuthServiceError final : public KavloError {
public:
    // The order fixes caseCode(): invalidEmail is 0 and authenticationLinkMissingToken is 4. A
    // case inserted in between shifts the codes after it.
    enum class Kind {
        invalidEmail,
        invalidPassword,
        invalidCredentials,
        untrustedAuthenticationLink,
        authenticationLinkMissingToken,
    };
    // The array's size follows from this list, so a new case left out here still compiles.
    static constexpr std::array allKinds {
        Kind::invalidEmail,
        Kind::invalidPassword,
        Kind::invalidCredentials,
        Kind::untrustedAuthenticationLink,
        Kind::authenticationLinkMissingToken,
    };

    explicit MockAuthServiceError(Kind kind);

    [[nodiscard]] static MockAuthServiceError invalidEmail() { return MockAuthServiceError(Kind::invalidEmail); }
    [[nodiscard]] static MockAuthServiceError invalidPassword() { return MockAuthServiceError(Kind::invalidPassword); }
    [[nodiscard]] static MockAuthServiceError invalidCredentials()
    {
        return MockAuthServiceError(Kind::invalidCredentials);
    }
    [[nodiscard]] static MockAuthServiceError untrustedAuthenticationLink()
    {
        return MockAuthServiceError(Kind::untrustedAuthenticationLink);
    }
    [[nodiscard]] static MockAuthServiceError authenticationLinkMissingToken()
    {
        return MockAuthServiceError(Kind::authenticationLinkMissingToken);
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }

    friend bool operator==(const MockAuthServiceError &a, const MockAuthServiceError &b) noexcept
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

//! The case alone.
inline size_t qHash(const MockAuthServiceError &error, size_t seed = 0) noexcept
{
    // The leading :: is needed, because the qHash in this namespace hides the global overload for
    // int.
    return ::qHash(int(error.kind()), seed);
}

} // namespace kavlo
