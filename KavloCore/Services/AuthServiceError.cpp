/*
 * Callers build this error through the named factory, since the constructor is private; the
 * factory pairs the kind with one fixed message and moves the address in separately.
 */
#include "KavloCore/Services/AuthServiceError.h"

namespace kavlo {

AuthServiceError AuthServiceError::emailConfirmationRequired(QString email)
{
    return AuthServiceError(Kind::emailConfirmationRequired,
        QStringLiteral("Check your email for a confirmation link to finish setting up your account."),
        std::move(email));
}

AuthServiceError::AuthServiceError(Kind kind, QString description, QString email)
    : KavloError(std::move(description))
    , m_kind(kind)
    , m_email(std::move(email))
{
}

} // namespace kavlo
