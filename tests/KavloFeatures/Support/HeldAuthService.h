#pragma once
//! A sign-in service whose calls the test can hold, answer with chosen sessions or make fail.

#include "KavloCore/Services/AuthService.h"
#include "tests/KavloFeatures/Support/HeldCalls.h"

#include <functional>
#include <memory>
#include <optional>

namespace kavlo::test {

// Every operation first passes `holds` under its own name ("restoreSession", "signIn", ...), then
// answers what the test scripted, else what the wrapped service answers.
class HeldAuthService final : public AuthService {
public:
    explicit HeldAuthService(std::shared_ptr<AuthService> inner)
        : m_inner(std::move(inner))
    {
    }

    HeldCalls<> holds;
    //! When set, restoreSession() answers this instead of the wrapped service.
    std::function<AuthSession()> restoreAnswer;
    //! When set, signUp() answers this.
    std::function<SignUpResult()> signUpAnswer;
    int clearSavedSessionCalls = 0;
    int restoreCalls = 0;

    QCoro::Task<AuthSession> restoreSession() override
    {
        ++restoreCalls;
        co_await holds.pass(QStringLiteral("restoreSession"));
        if (restoreAnswer)
            co_return restoreAnswer();
        co_return co_await m_inner->restoreSession();
    }
    QCoro::Task<AuthSession> signIn(QString email, QString password) override
    {
        co_await holds.pass(QStringLiteral("signIn"));
        co_return co_await m_inner->signIn(email, password);
    }
    QCoro::Task<SignUpResult> signUp(QString email, QString password) override
    {
        co_await holds.pass(QStringLiteral("signUp"));
        if (signUpAnswer)
            co_return signUpAnswer();
        co_return co_await m_inner->signUp(email, password);
    }
    QCoro::Task<> resendSignUpConfirmation(QString email) override
    {
        co_await holds.pass(QStringLiteral("resendSignUpConfirmation"));
        co_await m_inner->resendSignUpConfirmation(email);
    }
    QCoro::Task<AuthSession> completeAuthentication(QUrl url) override
    {
        co_await holds.pass(QStringLiteral("completeAuthentication"));
        co_return co_await m_inner->completeAuthentication(url);
    }
    QCoro::Task<> clearSavedSession() override
    {
        ++clearSavedSessionCalls;
        co_await holds.pass(QStringLiteral("clearSavedSession"));
        co_await m_inner->clearSavedSession();
    }

private:
    std::shared_ptr<AuthService> m_inner;
};

} // namespace kavlo::test
