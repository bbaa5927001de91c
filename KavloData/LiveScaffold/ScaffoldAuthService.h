#pragma once
//! The live scaffold's sign-in: always signed in as the scaffold user; every other way in is
//! refused with a message saying it is not configured.

#include "KavloCore/Services/AuthService.h"
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"

#include <memory>

namespace kavlo {

// The refusals are LiveScaffoldError and do not look at their arguments.
class ScaffoldAuthService final : public AuthService {
public:
    explicit ScaffoldAuthService(std::shared_ptr<ScaffoldCurrentUserStore> userStore);

    //! The user store's profile as it is now, with its edits; never signed out, never fails.
    QCoro::Task<AuthSession> restoreSession() override;
    //! "Live sign-in is not configured for this build yet."
    QCoro::Task<AuthSession> signIn(QString email, QString password) override;
    //! "Live sign-up is not configured for this build yet."
    QCoro::Task<SignUpResult> signUp(QString email, QString password) override;
    //! "Live sign-up confirmation email is not configured for this build yet."
    QCoro::Task<> resendSignUpConfirmation(QString email) override;
    //! "Open the packaged live build to finish email confirmation."
    QCoro::Task<AuthSession> completeAuthentication(QUrl url) override;
    //! Does nothing: the next restore reports the scaffold user again.
    QCoro::Task<> clearSavedSession() override;

private:
    std::shared_ptr<ScaffoldCurrentUserStore> m_userStore;
};

} // namespace kavlo
