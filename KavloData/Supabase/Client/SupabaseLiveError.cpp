/*
 * Builds the live client's errors through named factories that all end in one private constructor,
 * which hands the finished description to KavloError and keeps the kind, status and raw message
 * beside it. The factories given a backend message show it, or a fixed sentence when it is empty;
 * the rest use fixed wording, in one case with a storage problem filled in.
 */
#include "KavloData/Supabase/Client/SupabaseLiveError.h"

namespace kavlo {

SupabaseLiveError::SupabaseLiveError(Kind kind, int statusCode, QString message, QString description)
    : KavloError(std::move(description))
    , m_kind(kind)
    , m_statusCode(statusCode)
    , m_message(std::move(message))
{
}

SupabaseLiveError SupabaseLiveError::unauthorized(QString message)
{
    // Only a message with no characters at all falls back; blanks are shown as sent.
    QString description
        = message.isEmpty() ? QStringLiteral("Your session is no longer valid. Please sign in again.") : message;
    // The description already holds its own copy of the text, so moving the message here cannot
    // empty it.
    return SupabaseLiveError(Kind::unauthorized, 0, std::move(message), std::move(description));
}

SupabaseLiveError SupabaseLiveError::requestFailed(int statusCode, QString message)
{
    // Status 503 with an empty message reads "The request failed with status 503.", while
    // message() still returns the empty text.
    QString description
        = message.isEmpty() ? QStringLiteral("The request failed with status %1.").arg(statusCode) : message;
    return SupabaseLiveError(Kind::requestFailed, statusCode, std::move(message), std::move(description));
}

SupabaseLiveError SupabaseLiveError::requestFailed(int statusCode, QString message, QString errorCode)
{
    // The shorter overload settles the description, so the error code added afterwards never
    // appears in it.
    SupabaseLiveError error = requestFailed(statusCode, std::move(message));
    error.m_errorCode = std::move(errorCode);
    return error;
}

SupabaseLiveError SupabaseLiveError::missingConfiguration()
{
    return SupabaseLiveError(
        Kind::missingConfiguration, 0, {}, QStringLiteral("Sign-in is not configured for this build yet."));
}

SupabaseLiveError SupabaseLiveError::missingSession()
{
    return SupabaseLiveError(Kind::missingSession, 0, {}, QStringLiteral("No saved session is available yet."));
}

SupabaseLiveError SupabaseLiveError::invalidURL()
{
    return SupabaseLiveError(Kind::invalidURL, 0, {}, QStringLiteral("The sign-in configuration is invalid."));
}

SupabaseLiveError SupabaseLiveError::invalidResponse()
{
    return SupabaseLiveError(Kind::invalidResponse, 0, {}, QStringLiteral("The server returned an invalid response."));
}

SupabaseLiveError SupabaseLiveError::invalidAuthCallback()
{
    return SupabaseLiveError(Kind::invalidAuthCallback, 0, {},
        QStringLiteral(
            "Use a confirmation link requested from this device, then paste the full link to complete sign-in."));
}

SupabaseLiveError SupabaseLiveError::invalidAuthCallback(const QString &storageProblem)
{
    // The kind is the same as without an argument, so only the description tells the two apart.
    return SupabaseLiveError(Kind::invalidAuthCallback, 0, {},
        QStringLiteral("This link cannot be checked: this device could not keep the sign-in request it answers (%1). "
                       "Make sure the folder can be written and its disk has room, then request a new link.")
            .arg(storageProblem));
}

} // namespace kavlo
