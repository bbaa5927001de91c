#pragma once
//! Signing in and out against the live backend: the live client's account operations.

#include "KavloCore/Services/AuthService.h"

#include <memory>

namespace kavlo {

class SupabaseLiveClient;

// Holds the one shared client and nothing else: every service made around the same client reaches
// the same tokens and saved session. Errors are the client's, passed on unchanged.
class SupabaseAuthService final : public AuthService {
public:
    explicit SupabaseAuthService(std::shared_ptr<SupabaseLiveClient> client);

    [[nodiscard]] const std::shared_ptr<SupabaseLiveClient> &client() const noexcept { return m_client; }

    QCoro::Task<AuthSession> restoreSession() override;
    QCoro::Task<AuthSession> signIn(QString email, QString password) override;
    QCoro::Task<SignUpResult> signUp(QString email, QString password) override;
    QCoro::Task<> resendSignUpConfirmation(QString email) override;
    QCoro::Task<AuthSession> completeAuthentication(QUrl url) override;
    //! Empties the client's tokens, then deletes the saved session. When the secret store fails,
    //! its error is thrown and the tokens stay empty, so no later call acts on the old session.
    QCoro::Task<> clearSavedSession() override;

private:
    std::shared_ptr<SupabaseLiveClient> m_client;
};

} // namespace kavlo
