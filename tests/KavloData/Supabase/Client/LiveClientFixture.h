#pragma once
// A live client wired to the loopback backend, a session store over an in-memory secret store and
// a manual clock, plus small helpers to drive the client's coroutines from a Qt Test slot.

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "tests/support/BufferWatchingNetworkAccessManager.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/SessionStoreFixture.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QString>
#include <QTest>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace kavlo::test {

inline constexpr char anonKey[] = "anon-key";
inline constexpr char userID[] = "6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f";

//! The auth user answer of a confirmed account.
inline QByteArray confirmedUserJSON(const char *email = "ada@example.com")
{
    return QByteArrayLiteral("{\"id\":\"") + userID + QByteArrayLiteral("\",\"email\":\"") + email
        + QByteArrayLiteral(
            "\",\"email_confirmed_at\":\"2024-01-01T00:00:00Z\",\"user_metadata\":{\"full_name\":\"Ada L\"}}");
}

class LiveClientFixture {
public:
    LiveClientFixture()
        : network(std::make_shared<BufferWatchingNetworkAccessManager>())
        , clock(std::make_shared<ManualClock>())
    {
    }

    //! A configured backend on the loopback server with a redirect URL on the application scheme.
    [[nodiscard]] KavloLiveConfiguration configuration() const
    {
        KavloLiveConfiguration configuration;
        configuration.supabaseURL = backend.baseUrl();
        configuration.supabaseAnonKey = QString::fromLatin1(anonKey);
        configuration.supabaseRedirectURL = QUrl(QStringLiteral("com.tovhal.kavlo://auth"));
        return configuration;
    }

    [[nodiscard]] std::shared_ptr<SupabaseLiveClient> makeClient(const KavloLiveConfiguration &configuration)
    {
        return SupabaseLiveClient::create(
            configuration, network, sessions.makeStore(configuration), clock, answerLimits);
    }

    //! A client that holds the given tokens as a saved session.
    [[nodiscard]] std::shared_ptr<SupabaseLiveClient> makeSignedInClient(
        const QString &accessToken = QStringLiteral("access-1"),
        const QString &refreshToken = QStringLiteral("refresh-1"))
    {
        saveSession(accessToken, refreshToken);
        return makeClient(configuration());
    }

    void saveSession(const QString &accessToken, const QString &refreshToken)
    {
        const auto store = sessions.makeStore(configuration());
        const auto saved = run(store->save({ accessToken, refreshToken }));
        QVERIFY(saved->finished && !saved->error);
    }

    //! The saved session, or none.
    [[nodiscard]] std::optional<SupabaseSessionCredentials> savedSession()
    {
        const auto loaded = run(sessions.makeStore(configuration())->load());
        return loaded->value ? *loaded->value : std::nullopt;
    }

    LoopbackBackend backend;
    SessionStoreFixture sessions;
    std::shared_ptr<BufferWatchingNetworkAccessManager> network;
    std::shared_ptr<ManualClock> clock;
    //! What the clients made from here read answers with: the program's limits unless a test sets
    //! others before making one.
    SupabaseAnswerLimits answerLimits;
};

} // namespace kavlo::test
