#include "KavloData/Supabase/Session/KeychainSupabaseSessionStore.h"

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Logging.h"
#include "KavloData/Configuration/MainBundle.h"
#include "KavloData/Supabase/Session/QtKeychainSessionSecurity.h"
#include "KavloData/Supabase/Session/SupabaseSessionStoreError.h"

#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <cmath>
#include <coroutine>
#include <deque>
#include <limits>

namespace kavlo {

namespace {

// The challenge's time is kept as seconds since 2001-01-01 00:00:00 UTC, which is 978307200
// seconds after 1970.
constexpr std::int64_t referenceDateMicroseconds = 978'307'200'000'000;

QByteArray encodeCredentials(const SupabaseSessionCredentials &credentials)
{
    const Json json = {
        { "accessToken", credentials.accessToken.toStdString() },
        { "refreshToken", credentials.refreshToken.toStdString() },
    };
    return QByteArray::fromStdString(json.dump());
}

SupabaseSessionCredentials decodeCredentials(const QByteArray &data)
{
    const Json json = Json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    // Deliberately not the parser's own message: it quotes the bytes it stopped at, which here
    // would be part of a token.
    if (json.is_discarded())
        throw DecodingError(
            DecodingError::Kind::DataCorrupted, {}, QStringLiteral("The given data was not valid JSON."));
    const JsonObjectReader reader(json);
    return { reader.required<QString>("accessToken"), reader.required<QString>("refreshToken") };
}

QByteArray encodeChallenge(const SupabaseAuthCallbackChallenge &challenge)
{
    const std::int64_t micros = challenge.expiresAt.microsecondsSinceEpoch() - referenceDateMicroseconds;
    Json expiresAt;
    // Whole seconds are written as an integer (86400, not 86400.0); any fraction as a double.
    if (micros % 1'000'000 == 0)
        expiresAt = micros / 1'000'000;
    else
        expiresAt = double(micros) / 1e6;
    const Json json = { { "state", challenge.state.toStdString() }, { "expiresAt", expiresAt } };
    return QByteArray::fromStdString(json.dump());
}

std::optional<SupabaseAuthCallbackChallenge> decodeChallenge(const QByteArray &data)
{
    const Json json = Json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto state = json.find("state");
    const auto expiresAt = json.find("expiresAt");
    if (state == json.end() || !state->is_string() || expiresAt == json.end() || !expiresAt->is_number())
        return std::nullopt;
    // Seconds far outside any real date would overflow the microsecond count: unreadable.
    const double seconds = expiresAt->get<double>();
    if (!std::isfinite(seconds) || std::abs(seconds) > 9.0e12)
        return std::nullopt;
    std::int64_t micros = 0;
    if (expiresAt->is_number_integer())
        micros = expiresAt->get<std::int64_t>() * 1'000'000;
    else
        micros = std::llround(seconds * 1e6);
    return SupabaseAuthCallbackChallenge { QString::fromStdString(state->get<std::string>()),
        Timestamp::fromMicrosecondsSinceEpoch(micros + referenceDateMicroseconds) };
}

// Writes the settings through and tells whether that worked. A settings object keeps the first error
// it met for the rest of its life, so once it has failed, a fresh object over the same file (which
// shares its pending changes) writes them again and answers for this write alone.
bool writtenThrough(QSettings &settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    QSettings fresh(settings.fileName(), settings.format());
    fresh.sync();
    return fresh.status() == QSettings::NoError;
}

QString settingsFolder(const QSettings &settings)
{
    return QFileInfo(settings.fileName()).absolutePath();
}

QString hostPart(const KavloLiveConfiguration &configuration)
{
    // The host only: two backend addresses that differ in scheme, port or path share the session.
    const QString host = configuration.supabaseURL ? configuration.supabaseURL->host() : QString();
    return host.isEmpty() ? QStringLiteral("default") : host.toLower();
}

QString bundlePart()
{
    const QString identifier = MainBundle::identifier().value_or(QString()).trimmed().toLower();
    return identifier.isEmpty() ? QStringLiteral("unknown-bundle") : identifier;
}

} // namespace

struct KeychainSupabaseSessionStore::State {
    QString baseAccount;
    std::shared_ptr<QSettings> settings;
    //! The last challenge this store saved was not kept.
    bool challengeWriteFailed = false;
    std::shared_ptr<KeychainSessionSecurity> keychain;

    // The session operations' queue: `busy` while one runs; the others wait here in call order.
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;

    [[nodiscard]] QString namespaceKey() const { return service() + QStringLiteral(".namespace.") + baseAccount; }
    [[nodiscard]] QString challengeKey() const
    {
        return service() + QStringLiteral(".auth-callback-state.") + baseAccount;
    }

    [[nodiscard]] std::int64_t namespaceCounter() const
    {
        // Like an integer read from the user defaults: absent or unreadable counts as 0.
        return settings->value(namespaceKey()).toLongLong();
    }

    [[nodiscard]] QString namespacedAccount(std::int64_t counter) const
    {
        if (counter == 0)
            return baseAccount;
        return baseAccount + u'#' + QString::number(counter);
    }

    [[nodiscard]] QString currentAccount() const { return namespacedAccount(namespaceCounter()); }

    [[nodiscard]] static KeychainItemQuery itemQuery(const QString &account) { return { service(), account }; }

    // Moves on to the next namespace and returns its account. None when the counter already holds
    // the largest value: there is no next namespace, and the callers report the foreign item
    // rather than pretend to have moved away from it.
    std::optional<QString> rotateSessionNamespace()
    {
        const std::int64_t counter = namespaceCounter();
        if (counter == std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
        settings->setValue(namespaceKey(), qlonglong(counter + 1));
        // Written through at once: after a crash the store must not fall back to the account whose
        // item it may not touch. Should that fail, this run still moves on; the next start meets the
        // foreign item again and moves on the same way.
        if (!writtenThrough(*settings))
            qCWarning(lcStore).noquote() << "[KavloSession] the session namespace could not be saved in"
                                         << settingsFolder(*settings);
        return namespacedAccount(counter + 1);
    }
};

namespace {

using State = KeychainSupabaseSessionStore::State;

// Waits until no other session operation of the store runs, then holds the store's turn.
class OperationTurn final {
public:
    explicit OperationTurn(State &state)
        : m_state(state)
    {
    }
    bool await_ready() const noexcept
    {
        if (m_state.busy)
            return false;
        m_state.busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { m_state.waiting.push_back(waiter); }
    void await_resume() const noexcept { }

private:
    State &m_state;
};

// Gives the turn to the next waiting operation (which resumes at once, still holding `busy`), or
// frees it.
class TurnRelease final {
public:
    explicit TurnRelease(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }
    ~TurnRelease()
    {
        if (m_state->waiting.empty()) {
            m_state->busy = false;
            return;
        }
        const std::coroutine_handle<> next = m_state->waiting.front();
        m_state->waiting.pop_front();
        next.resume();
    }
    TurnRelease(const TurnRelease &) = delete;
    TurnRelease &operator=(const TurnRelease &) = delete;

private:
    std::shared_ptr<State> m_state;
};

} // namespace

KeychainSupabaseSessionStore::KeychainSupabaseSessionStore(const KavloLiveConfiguration &configuration)
    : KeychainSupabaseSessionStore(
        configuration, std::make_shared<QSettings>(), std::make_shared<QtKeychainSessionSecurity>())
{
}

KeychainSupabaseSessionStore::KeychainSupabaseSessionStore(const KavloLiveConfiguration &configuration,
    std::shared_ptr<QSettings> settings, std::shared_ptr<KeychainSessionSecurity> keychain)
    : m_state(std::make_shared<State>())
{
    m_state->baseAccount = hostPart(configuration) + u'|' + bundlePart();
    m_state->settings = std::move(settings);
    m_state->keychain = std::move(keychain);
}

KeychainSupabaseSessionStore::~KeychainSupabaseSessionStore() = default;

QString KeychainSupabaseSessionStore::service()
{
    return QStringLiteral("com.tovhal.kavlo.supabase.session");
}

QString KeychainSupabaseSessionStore::baseAccount() const
{
    return m_state->baseAccount;
}

QString KeychainSupabaseSessionStore::currentAccount() const
{
    return m_state->currentAccount();
}

QCoro::Task<std::optional<SupabaseSessionCredentials>> KeychainSupabaseSessionStore::load()
{
    const std::shared_ptr<State> state = m_state;
    co_await OperationTurn(*state);
    const TurnRelease release(state);

    const KeychainCopyResult result = co_await state->keychain->copyMatching(State::itemQuery(state->currentAccount()));
    if (result.status == KeychainStatus::itemNotFound)
        co_return std::nullopt;
    if (result.status != KeychainStatus::success)
        throw SupabaseSessionStoreError::unexpectedStatus(result.status, result.message);
    if (!result.data)
        throw SupabaseSessionStoreError::invalidPayload();
    // Data that does not decode fails with the reader's error; the item is left as it is.
    co_return decodeCredentials(*result.data);
}

QCoro::Task<void> KeychainSupabaseSessionStore::save(SupabaseSessionCredentials credentials)
{
    const std::shared_ptr<State> state = m_state;
    co_await OperationTurn(*state);
    const TurnRelease release(state);

    const QByteArray data = encodeCredentials(credentials);
    QString account = state->currentAccount();
    // At most one rotation: two updates and one add.
    bool allowsNamespaceRotation = true;
    for (;;) {
        const KeychainCallStatus updated = co_await state->keychain->update(State::itemQuery(account), data);
        if (updated.status == KeychainStatus::success)
            co_return;
        if (updated.status == KeychainStatus::itemNotFound) {
            const KeychainCallStatus added = co_await state->keychain->add(State::itemQuery(account), data);
            if (added.status == KeychainStatus::success)
                co_return;
            throw SupabaseSessionStoreError::unexpectedStatus(added.status, added.message);
        }
        if (updated.status == KeychainStatus::invalidOwnerEdit && allowsNamespaceRotation) {
            const std::optional<QString> next = state->rotateSessionNamespace();
            if (!next)
                throw SupabaseSessionStoreError::unexpectedStatus(updated.status, updated.message);
            account = *next;
            allowsNamespaceRotation = false;
            continue;
        }
        throw SupabaseSessionStoreError::unexpectedStatus(updated.status, updated.message);
    }
}

QCoro::Task<void> KeychainSupabaseSessionStore::clear()
{
    const std::shared_ptr<State> state = m_state;
    co_await OperationTurn(*state);
    const TurnRelease release(state);

    const KeychainCallStatus removed = co_await state->keychain->remove(State::itemQuery(state->currentAccount()));
    // No secret store at all (no Secret Service on the session bus) holds no session either: a
    // first start on such a desktop signs out quietly instead of failing. A save still fails.
    if (removed.status == KeychainStatus::success || removed.status == KeychainStatus::itemNotFound
        || removed.status == KeychainStatus::notAvailable)
        co_return;
    if (removed.status == KeychainStatus::invalidOwnerEdit) {
        // The item this build may not delete stays under its old account, which is never read
        // again: the session is gone as far as this application is concerned.
        if (state->rotateSessionNamespace())
            co_return;
    }
    throw SupabaseSessionStoreError::unexpectedStatus(removed.status, removed.message);
}

std::optional<SupabaseAuthCallbackChallenge> KeychainSupabaseSessionStore::loadAuthCallbackChallenge()
{
    const QVariant value = m_state->settings->value(m_state->challengeKey());
    // Only bytes are a saved challenge; anything else under the key is left alone.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    std::optional<SupabaseAuthCallbackChallenge> challenge = decodeChallenge(value.toByteArray());
    if (!challenge) {
        // An unreadable challenge can never be met; drop it so it is not read again.
        clearAuthCallbackChallenge();
    }
    return challenge;
}

void KeychainSupabaseSessionStore::saveAuthCallbackChallenge(const SupabaseAuthCallbackChallenge &challenge)
{
    QSettings &settings = *m_state->settings;
    settings.setValue(m_state->challengeKey(), encodeChallenge(challenge));
    m_state->challengeWriteFailed = !writtenThrough(settings);
    if (m_state->challengeWriteFailed) {
        qCWarning(lcStore).noquote() << "[KavloSession] the sign-in challenge could not be saved in"
                                     << settingsFolder(settings);
        throw SupabaseSessionStoreError::settingsNotWritten(settingsFolder(settings));
    }
}

void KeychainSupabaseSessionStore::clearAuthCallbackChallenge()
{
    QSettings &settings = *m_state->settings;
    settings.remove(m_state->challengeKey());
    // A challenge left behind is still one use only: the link that consumed it has been acted on,
    // and a copy of it expires with the challenge.
    if (!writtenThrough(settings))
        qCWarning(lcStore).noquote() << "[KavloSession] the used sign-in challenge could not be removed from"
                                     << settingsFolder(settings);
}

std::optional<QString> KeychainSupabaseSessionStore::authCallbackChallengeStorageProblem() const
{
    const QSettings &settings = *m_state->settings;
    const QFileInfo file(settings.fileName());
    if (m_state->challengeWriteFailed || !settings.isWritable() || (file.exists() && !file.isFile()))
        return QStringLiteral("the settings in %1 cannot be written").arg(settingsFolder(settings));
    return std::nullopt;
}

} // namespace kavlo
