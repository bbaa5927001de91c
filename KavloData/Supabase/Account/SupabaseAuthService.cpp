/*
 * Forwards each account operation to the live client and hands its result or exception to whoever
 * awaits the task. The service has no session logic of its own here; it only supplies the shared
 * client pointer, and no operation touches the service again once it has copied that pointer.
 */
#include "KavloData/Supabase/Account/SupabaseAuthService.h"

#include "KavloData/Supabase/Client/SupabaseLiveClient.h"

#include <utility>

namespace kavlo {

// Each operation holds the client in its own frame, so a service dropped while a call runs
// cannot take the client with it.

SupabaseAuthService::SupabaseAuthService(std::shared_ptr<SupabaseLiveClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<AuthSession> SupabaseAuthService::restoreSession()
{
    // A QCoro task starts running at once, so this copy is made during the call itself, before any
    // suspension.
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    co_return co_await client->restoreSession();
}

QCoro::Task<AuthSession> SupabaseAuthService::signIn(QString email, QString password)
{
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    // Both strings are the coroutine's own by-value copies, used once, so they can be moved on.
    co_return co_await client->signIn(std::move(email), std::move(password));
}

QCoro::Task<SignUpResult> SupabaseAuthService::signUp(QString email, QString password)
{
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    co_return co_await client->signUp(std::move(email), std::move(password));
}

QCoro::Task<> SupabaseAuthService::resendSignUpConfirmation(QString email)
{
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    // Nothing is returned, but awaiting still carries a failure to the caller.
    co_await client->resendSignUpConfirmation(std::move(email));
}

QCoro::Task<AuthSession> SupabaseAuthService::completeAuthentication(QUrl url)
{
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    co_return co_await client->completeAuthentication(std::move(url));
}

QCoro::Task<> SupabaseAuthService::clearSavedSession()
{
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    co_await client->clearSession();
}

} // namespace kavlo
