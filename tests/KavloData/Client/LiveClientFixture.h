#pragma once
// A live client wired to the loopback backend, a session store over an in-memory secret store and
// a manual clock, plus small helpers to drive the client's coroutines from a Qt Test slot.

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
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

// How a coroutine started by `observe` ended.
template <typename T> struct Observed {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    [[nodiscard]] QString errorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const KavloError &e) {
            return e.description();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }

    //! The error as `E`, or none when there is no error or it is of another type.
    template <typename E> [[nodiscard]] std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }

    [[nodiscard]] std::optional<SupabaseLiveError::Kind> liveErrorKind() const
    {
        const auto e = errorAs<SupabaseLiveError>();
        return e ? std::optional(e->kind()) : std::nullopt;
    }
};

namespace detail {
template <typename T> QCoro::Task<void> observeInto(std::shared_ptr<Observed<T>> record, QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            record->value.emplace();
        } else {
            record->value.emplace(co_await task);
        }
    } catch (...) {
        record->error = std::current_exception();
    }
    record->finished = true;
}
} // namespace detail

//! Starts awaiting `task` without blocking; the record tells how it ended.
template <typename T> std::shared_ptr<Observed<T>> observe(QCoro::Task<T> task)
{
    auto record = std::make_shared<Observed<T>>();
    detail::observeInto(record, std::move(task));
    return record;
}

//! Spins the event loop until `done()` or the time is up.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = kDefaultWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

//! Runs `task` to its end on the event loop; the record tells how it ended.
template <typename T> std::shared_ptr<Observed<T>> run(QCoro::Task<T> task, int timeoutMs = kDefaultWaitMs)
{
    auto record = observe(std::move(task));
    if (!spinUntil([&] { return record->finished; }, timeoutMs))
        qWarning("the coroutine did not finish in time");
    return record;
}

class LiveClientFixture {
public:
    LiveClientFixture()
        : network(std::make_shared<QNetworkAccessManager>())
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
        return SupabaseLiveClient::create(configuration, network, sessions.makeStore(configuration), clock);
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
    std::shared_ptr<QNetworkAccessManager> network;
    std::shared_ptr<ManualClock> clock;
};

} // namespace kavlo::test

Q_DECLARE_METATYPE(kavlo::test::ScriptedResponse)
