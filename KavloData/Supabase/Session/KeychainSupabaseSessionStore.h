#pragma once
//! The session store of the live client: the tokens in one secret-store item, the namespace
//! counter and the pending confirmation challenge in the application settings.

#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Supabase/Session/KeychainSessionSecurity.h"
#include "KavloData/Supabase/Session/SupabaseSessionStore.h"

#include <QString>

#include <cstdint>
#include <memory>

class QSettings;

namespace kavlo {

// What is kept, and where:
//
// - secret store: one generic-password item, service "com.tovhal.kavlo.supabase.session", account
//   the current account (below), data the credentials JSON {"accessToken": ..., "refreshToken": ...};
// - settings "<service>.namespace.<base account>": the namespace counter (absent reads as 0);
// - settings "<service>.auth-callback-state.<base account>": the challenge JSON
//   {"state": ..., "expiresAt": <seconds since 2001-01-01 00:00:00 UTC>}, stored as bytes.
//
// The base account is "<backend host, lower-case, or 'default'>|<bundle identifier, trimmed and
// lower-case, or 'unknown-bundle'>", so another backend or another application never sees this
// session. The current account is the base account, or "<base account>#<n>" once the counter n is
// not 0: when the secret store answers that an item belongs to a differently signed build (and
// may be neither changed nor deleted), the store raises the counter and moves on to a fresh
// account; the foreign item is never touched again.
//
// The session operations suspend on the secret store and run strictly one after another, in call
// order, each reading the counter afresh. The challenge operations touch only the settings and
// never suspend. The state lives behind a shared pointer that running operations hold, so
// destroying the store while an operation waits is safe: the operation finishes on its own.
//
// Failures: secret-store statuses the operation does not accept become
// `SupabaseSessionStoreError::unexpectedStatus`; a read that succeeds without data becomes
// `invalidPayload`; saved data that is not the credentials JSON fails with the `DecodingError` of
// reading it (and the item stays). Every settings write is synced and its status checked: saving a
// challenge that the settings cannot keep throws `settingsNotWritten`, naming the folder, since a
// link made for it would be refused; clearing one, or moving to the next namespace, logs a failure
// and goes on (the session itself is in the secret store). Tokens never appear in any error text.
class KeychainSupabaseSessionStore final : public SupabaseSessionStore {
public:
    //! The production store: the application's settings (`QSettings()` with the application's
    //! organisation and name) and QtKeychain. Reads only `supabaseURL` of the configuration.
    explicit KeychainSupabaseSessionStore(const KavloLiveConfiguration &configuration);
    //! The same over the given settings and secret store (tests pass a temporary settings file
    //! and an in-memory secret store).
    KeychainSupabaseSessionStore(const KavloLiveConfiguration &configuration, std::shared_ptr<QSettings> settings,
        std::shared_ptr<KeychainSessionSecurity> keychain);
    ~KeychainSupabaseSessionStore() override;

    //! "com.tovhal.kavlo.supabase.session".
    [[nodiscard]] static QString service();
    [[nodiscard]] QString baseAccount() const;
    //! The account the next session operation will use.
    [[nodiscard]] QString currentAccount() const;

    QCoro::Task<std::optional<SupabaseSessionCredentials>> load() override;
    QCoro::Task<void> save(SupabaseSessionCredentials credentials) override;
    QCoro::Task<void> clear() override;

    [[nodiscard]] std::optional<SupabaseAuthCallbackChallenge> loadAuthCallbackChallenge() override;
    void saveAuthCallbackChallenge(const SupabaseAuthCallbackChallenge &challenge) override;
    void clearAuthCallbackChallenge() override;
    [[nodiscard]] std::optional<QString> authCallbackChallengeStorageProblem() const override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kavlo
