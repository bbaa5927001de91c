#pragma once
//! Which form the sign-in gate shows: sign-in or sign-up.

#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QString>

#include <array>

namespace kavlo {

enum class AuthenticationMode {
    signIn,
    signUp,
};

template <>
inline constexpr std::array<AuthenticationMode, 2> allCases<AuthenticationMode> = {
    AuthenticationMode::signIn,
    AuthenticationMode::signUp,
};

//! "signIn" or "signUp"; `fromRawValue` accepts exactly these, with no trimming or case folding.
[[nodiscard]] QString toRawValue(AuthenticationMode mode);
//! The identity of a mode is its raw value.
[[nodiscard]] QString id(AuthenticationMode mode);
//! The form's display title: "Sign In" or "Sign Up".
[[nodiscard]] QString title(AuthenticationMode mode);

[[nodiscard]] inline size_t qHash(AuthenticationMode mode, size_t seed = 0)
{
    return ::qHash(toRawValue(mode), seed);
}

} // namespace kavlo
