#pragma once
//! What the live client keeps between runs: the session tokens and the pending confirmation
//! challenge.

#include "KavloData/Supabase/Session/SupabaseAuthCallbackChallenge.h"
#include "KavloData/Supabase/Session/SupabaseSessionCredentials.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace kavlo {

// The live client owns one store and calls it only from the main event loop.
//
// The three session operations are coroutines: the tokens live in the platform's secret store,
// which answers asynchronously (over D-Bus on Linux), so they suspend instead of blocking the
// loop. An implementation runs them one at a time in call order, so a `save` followed by a
// `clear` (a sign-out while a session is being persisted) always ends cleared, even though each
// suspends. Callers must still expect the client's own state to move while they wait.
//
// The three challenge operations are synchronous and do not suspend: the challenge lives in the
// application settings, and the confirmation-link checks rely on reading, comparing and consuming
// it without any other operation running in between.
//
// Every operation may throw; the errors are named per implementation.
class SupabaseSessionStore {
public:
    SupabaseSessionStore() = default;
    SupabaseSessionStore(const SupabaseSessionStore &) = delete;
    SupabaseSessionStore &operator=(const SupabaseSessionStore &) = delete;
    virtual ~SupabaseSessionStore();

    //! The saved tokens, or none.
    virtual QCoro::Task<std::optional<SupabaseSessionCredentials>> load() = 0;
    //! Saves the tokens, replacing saved ones.
    virtual QCoro::Task<void> save(SupabaseSessionCredentials credentials) = 0;
    //! Removes the saved tokens; succeeds when there are none.
    virtual QCoro::Task<void> clear() = 0;

    //! The pending challenge, or none.
    [[nodiscard]] virtual std::optional<SupabaseAuthCallbackChallenge> loadAuthCallbackChallenge() = 0;
    //! Replaces the pending challenge. Throws when it cannot be kept: a link made for it would be
    //! refused, so the caller must not send the user for one.
    virtual void saveAuthCallbackChallenge(const SupabaseAuthCallbackChallenge &challenge) = 0;
    //! Removes the pending challenge.
    virtual void clearAuthCallbackChallenge() = 0;
    //! Why a challenge saved now, or one saved earlier, may not have been kept (the settings
    //! cannot be written), in words that name where; none when nothing is known against it.
    [[nodiscard]] virtual std::optional<QString> authCallbackChallengeStorageProblem() const { return std::nullopt; }
};

} // namespace kavlo
