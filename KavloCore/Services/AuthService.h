#pragma once
//! Signing in and out: the service interface every backend implements.

#include "KavloCore/Services/AuthSession.h"
#include "KavloCore/Services/SignUpResult.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QtGlobal>

namespace kavlo {

// Every operation may fail; the error's description is the message shown to the user. An
// implementation is shared by all of the application's tasks and must allow overlapping calls.
class AuthService {
public:
    AuthService() = default;
    virtual ~AuthService() = default;
    Q_DISABLE_COPY_MOVE(AuthService)

    //! The user of the saved session, or `signedOut`.
    virtual QCoro::Task<AuthSession> restoreSession() = 0;
    //! The live backend fails with `AuthServiceError::emailConfirmationRequired` for an account
    //! whose address is not yet confirmed.
    virtual QCoro::Task<AuthSession> signIn(QString email, QString password) = 0;
    virtual QCoro::Task<SignUpResult> signUp(QString email, QString password) = 0;
    //! Sends the confirmation e-mail again.
    virtual QCoro::Task<> resendSignUpConfirmation(QString email) = 0;
    //! Completes a sign-in from a confirmation link.
    virtual QCoro::Task<AuthSession> completeAuthentication(QUrl url) = 0;
    //! Forgets the saved session.
    virtual QCoro::Task<> clearSavedSession() = 0;
};

} // namespace kavlo
