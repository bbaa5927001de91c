#pragma once
//! The preview sign-in: checks what was typed, then always signs in as the preview store's user.

#include "KavloCore/Services/AuthService.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace kavlo {

// Runs the application's whole sign-in flow without a backend. The address typed never chooses
// the user: every successful call answers the store's current user. The only state is whether a
// session counts as saved; it starts saved, so the application opens signed in.
//
// Refused on purpose, so the failure paths of the sign-in screen can be tried in preview: any
// address on `reservedTestDomain` and the password "broken-keycard" (sign-in only).
//
// Errors: MockAuthServiceError, each thrown before the saved-session flag changes.
class MockAuthService final : public AuthService {
public:
    //! The domain (with its "@") that sign-in refuses: under ".invalid", which never resolves.
    static constexpr QStringView reservedTestDomain = u"@kavlo.invalid";
    //! The host of the product's web application, trusted for confirmation links over https.
    static constexpr QStringView webApplicationHost = u"app.kavlo.app";

    explicit MockAuthService(std::shared_ptr<KavloMockStore> store, bool hasSavedSession = true);

    //! The current user while a session counts as saved, else `signedOut`. Never fails.
    QCoro::Task<AuthSession> restoreSession() override;
    //! Fails with invalidEmail, then invalidPassword (blank), then invalidCredentials.
    QCoro::Task<AuthSession> signIn(QString email, QString password) override;
    //! Never asks for confirmation. The password needs 8 characters, a letter and a digit.
    QCoro::Task<SignUpResult> signUp(QString email, QString password) override;
    //! Checks the address only.
    QCoro::Task<> resendSignUpConfirmation(QString email) override;
    //! A link on the application's scheme (any host) or on https at `webApplicationHost`, carrying
    //! a non-blank token field. Nothing is verified or stored.
    QCoro::Task<AuthSession> completeAuthentication(QUrl url) override;
    QCoro::Task<> clearSavedSession() override;

private:
    static QString validatedEmail(const QString &email);
    [[nodiscard]] static bool isTrustedAuthenticationCallbackURL(const QUrl &url);
    [[nodiscard]] static QMap<QString, std::optional<QString>> authTokenFields(const QUrl &url);
    [[nodiscard]] AuthSession currentUserSession() const;

    std::shared_ptr<KavloMockStore> m_store;
    bool m_hasSavedSession;
};

} // namespace kavlo
