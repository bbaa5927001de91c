#pragma once
//! The saved session: the signed-in user's access and refresh tokens.

#include <QString>

namespace kavlo {

// Secrets: never log these fields or put them into an error text.
struct SupabaseSessionCredentials {
    //! Bearer token of the signed-in user.
    QString accessToken;
    //! Token for the refresh grant.
    QString refreshToken;

    friend bool operator==(const SupabaseSessionCredentials &, const SupabaseSessionCredentials &) = default;
};

} // namespace kavlo
