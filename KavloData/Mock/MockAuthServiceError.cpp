/*
 * Picks the fixed text for a sign-in failure and passes it to the KavloError base, so the error
 * holds its message and its case from construction on.
 */
#include "KavloData/Mock/MockAuthServiceError.h"

#include <QString>

namespace kavlo {

namespace {

QString message(MockAuthServiceError::Kind kind)
{
    // Without a default label, compilers that warn about unhandled enum values can point out a new
    // case that has no text.
    switch (kind) {
    case MockAuthServiceError::Kind::invalidEmail:
        return QStringLiteral("Enter a valid email address to continue.");
    case MockAuthServiceError::Kind::invalidPassword:
        return QStringLiteral("Enter a valid password to continue.");
    case MockAuthServiceError::Kind::invalidCredentials:
        return QStringLiteral("The email or password is incorrect.");
    case MockAuthServiceError::Kind::untrustedAuthenticationLink:
        return QStringLiteral("Paste the full confirmation link from the email to complete sign-in.");
    case MockAuthServiceError::Kind::authenticationLinkMissingToken:
        return QStringLiteral("The confirmation link is missing required authentication details.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

MockAuthServiceError::MockAuthServiceError(Kind kind)
    : KavloError(message(kind))
    , m_kind(kind)
{
}

} // namespace kavlo
