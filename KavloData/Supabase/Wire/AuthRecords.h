#pragma once
//! The records of the authentication endpoints ("auth/v1/"): password sign-in and sign-up, the
//! confirmation resend, token refresh, the current user, and the error body of any failed request.

#include "KavloData/Supabase/Wire/WireCoding.h"

#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>

namespace kavlo {

//! Body of "auth/v1/token" with the password grant.
struct PasswordSignInRequest {
    enum class CodingKeys { email, password };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys) { return { "email", "password" }; }

    //! Trimmed by the caller.
    QString email;
    //! Sent unchanged.
    QString password;

    [[nodiscard]] WireBody toJson() const;
};

//! The backend's authentication user ("auth/v1/user", and the user inside sign-in and sign-up answers).
struct SupabaseAuthUser {
    //! The profile hints of the account; each only counts when it is not blank.
    struct UserMetadata {
        enum class CodingKeys {
            displayName,
            fullName,
            name,
            preferredUsername,
            userName,
            roleTitle,
            title,
            avatarSymbol,
        };
        friend constexpr std::array<std::string_view, 8> codingKeyStrings(CodingKeys)
        {
            return { "display_name", "full_name", "name", "preferred_username", "user_name", "role_title", "title",
                "avatar_symbol" };
        }

        std::optional<QString> displayName;
        std::optional<QString> fullName;
        std::optional<QString> name;
        std::optional<QString> preferredUsername;
        std::optional<QString> userName;
        std::optional<QString> roleTitle;
        std::optional<QString> title;
        std::optional<QString> avatarSymbol;

        [[nodiscard]] static UserMetadata fromJson(const Json &json);
    };

    enum class CodingKeys { id, email, confirmedAt, emailConfirmedAt, userMetadata };
    friend constexpr std::array<std::string_view, 5> codingKeyStrings(CodingKeys)
    {
        return { "id", "email", "confirmed_at", "email_confirmed_at", "user_metadata" };
    }

    QUuid id;
    std::optional<QString> email;
    //! Kept as text and never read as a time: only whether it is blank matters.
    std::optional<QString> confirmedAt;
    std::optional<QString> emailConfirmedAt;
    //! Never absent: a missing or null "user_metadata" gives a metadata whose fields are all absent.
    UserMetadata userMetadata;

    //! "confirmed_at", or failing that "email_confirmed_at", holds text that is not blank. The text
    //! is never parsed, so any non-blank value counts.
    [[nodiscard]] bool isConfirmed() const;

    [[nodiscard]] static SupabaseAuthUser fromJson(const Json &json);
};

//! Answer of the password grant.
struct PasswordSignInResponse {
    enum class CodingKeys { accessToken, refreshToken, user };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "access_token", "refresh_token", "user" };
    }

    QString accessToken;
    std::optional<QString> refreshToken;
    //! When absent the client asks "auth/v1/user" with the new token.
    std::optional<SupabaseAuthUser> user;

    [[nodiscard]] static PasswordSignInResponse fromJson(const Json &json);
};

//! The sign-up's user data: always the empty object.
struct PasswordSignUpMetadata {
    enum class CodingKeys {};
    friend constexpr std::array<std::string_view, 0> codingKeyStrings(CodingKeys) { return {}; }

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "auth/v1/signup".
struct PasswordSignUpRequest {
    enum class CodingKeys { email, password, data, redirectTo, emailRedirectTo };
    friend constexpr std::array<std::string_view, 5> codingKeyStrings(CodingKeys)
    {
        return { "email", "password", "data", "redirect_to", "email_redirect_to" };
    }

    QString email;
    QString password;
    PasswordSignUpMetadata data;
    //! The confirmation redirect with its one-time state; both redirect fields are set or neither.
    std::optional<QString> redirectTo;
    std::optional<QString> emailRedirectTo;

    [[nodiscard]] WireBody toJson() const;
};

//! Answer of "auth/v1/signup": tokens at the top level or in "session", and the new user. An
//! answer that holds none of the four is the bare user object itself.
struct PasswordSignUpResponse {
    struct Session {
        enum class CodingKeys { accessToken, refreshToken };
        friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
        {
            return { "access_token", "refresh_token" };
        }

        std::optional<QString> accessToken;
        std::optional<QString> refreshToken;

        [[nodiscard]] static Session fromJson(const Json &json);
    };

    enum class CodingKeys { accessToken, refreshToken, session, user };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "access_token", "refresh_token", "session", "user" };
    }

    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    //! Present even when it is an empty object.
    std::optional<Session> session;
    std::optional<SupabaseAuthUser> user;

    //! The top-level access token when it is not blank, else the session's when that is not blank,
    //! trimmed; otherwise none.
    [[nodiscard]] std::optional<QString> resolvedAccessToken() const;
    //! The same rule for the refresh token, independently of the access token.
    [[nodiscard]] std::optional<QString> resolvedRefreshToken() const;

    [[nodiscard]] static PasswordSignUpResponse fromJson(const Json &json);
};

//! Body of "auth/v1/resend".
struct ResendSignUpConfirmationRequest {
    //! The nested redirect: its one key keeps its camel case.
    struct Options {
        enum class CodingKeys { emailRedirectTo };
        friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "emailRedirectTo" }; }

        QString emailRedirectTo;

        [[nodiscard]] WireBody toJson() const;
    };

    enum class CodingKeys { email, type, options };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "email", "type", "options" };
    }

    QString email;
    QString type = QStringLiteral("signup");
    //! Left out when no redirect URL is configured.
    std::optional<Options> options;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "auth/v1/token" with the refresh-token grant.
struct RefreshSessionRequest {
    enum class CodingKeys { refreshToken };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "refresh_token" }; }

    QString refreshToken;

    [[nodiscard]] WireBody toJson() const;
};

//! Answer of the token refresh. An empty access token decodes; the caller rejects it.
struct RefreshSessionResponse {
    enum class CodingKeys { accessToken, refreshToken };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "access_token", "refresh_token" };
    }

    QString accessToken;
    std::optional<QString> refreshToken;

    [[nodiscard]] static RefreshSessionResponse fromJson(const Json &json);
};

//! Body of any failed request. Each text is held as sent; the reader of the error text picks the
//! first that is not blank in field order.
struct SupabaseErrorPayload {
    enum class CodingKeys { message, errorDescription, error, msg };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "message", "error_description", "error", "msg" };
    }

    std::optional<QString> message;
    std::optional<QString> errorDescription;
    std::optional<QString> error;
    std::optional<QString> msg;

    [[nodiscard]] static SupabaseErrorPayload fromJson(const Json &json);
};

} // namespace kavlo
