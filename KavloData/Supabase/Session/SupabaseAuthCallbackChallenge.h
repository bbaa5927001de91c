#pragma once
//! The pending sign-in confirmation challenge: the one-time state a confirmation link must carry.

#include "KavloCore/Foundation/Timestamp.h"

#include <QString>

namespace kavlo {

struct SupabaseAuthCallbackChallenge {
    //! The one-time state value: a random UUID's text, lower-case.
    QString state;
    //! The last moment at which the challenge still counts.
    Timestamp expiresAt;

    friend bool operator==(const SupabaseAuthCallbackChallenge &, const SupabaseAuthCallbackChallenge &) = default;
};

} // namespace kavlo
