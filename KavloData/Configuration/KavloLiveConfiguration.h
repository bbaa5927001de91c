#pragma once
//! The live backend's settings and the rules derived from them: which backend address may be
//! reached, whether the backend is configured, and where confirmation links lead back to.

#include "KavloData/Configuration/KavloTelemetryConfiguration.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace kavlo {

class ProcessInfo;

// A plain value, fixed for the life of whatever holds it. It may hold any URL when built by hand;
// every consumer reaches the backend address through `validatedSupabaseURL()`, which applies the
// address rule, so a hand-built configuration can never make the client talk plain HTTP to a
// remote host. Every derived member recomputes on each call.
struct KavloLiveConfiguration {
    //! The backend project's base address as configured.
    std::optional<QUrl> supabaseURL;
    //! The backend address as the settings gave it, when it was given but refused (it does not
    //! parse, or `isAllowedSupabaseURL` refuses it), so that what is wrong can be said.
    std::optional<QString> refusedSupabaseURL;
    //! The backend's public API key, sent exactly as stored.
    QString supabaseAnonKey;
    //! A pre-made session's tokens: the first choice of the client's starting tokens.
    QString supabaseAccessToken;
    QString supabaseRefreshToken;
    //! Where the backend's confirmation links redirect to.
    std::optional<QUrl> supabaseRedirectURL;
    //! Whether the live mode may switch to preview data.
    bool allowsPreviewFallback = false;
    KavloTelemetryConfiguration telemetry;

    //! Read from the `KAVLO_SUPABASE_*`, `KAVLO_ALLOW_PREVIEW_FALLBACK` and telemetry settings. A
    //! backend address is kept only when it parses and passes `isAllowedSupabaseURL` (else its text
    //! is kept as `refusedSupabaseURL`); a redirect address is kept whenever it parses. Malformed
    //! values count as absent; nothing is logged here.
    [[nodiscard]] static KavloLiveConfiguration environment(const ProcessInfo &processInfo);

    //! Whether the backend may be reached at `url`: https anywhere; http only on a loopback host
    //! ("localhost", "127.0.0.1", "::1"), so tokens never cross the network in the clear.
    [[nodiscard]] static bool isAllowedSupabaseURL(const QUrl &url);

    //! `supabaseURL` when present and allowed.
    [[nodiscard]] std::optional<QUrl> validatedSupabaseURL() const;
    //! An allowed backend address and an anonymous key that is not blank. Tokens play no part.
    [[nodiscard]] bool isSupabaseConfigured() const;
    //! Either configured token, trimmed, is not empty.
    [[nodiscard]] bool hasSupabaseSessionCredentials() const;
    //! The configured redirect URL; else "<bundle identifier>://auth" when the bundle has a
    //! non-blank identifier and that text parses; else none.
    [[nodiscard]] std::optional<QUrl> resolvedSupabaseRedirectURL() const;
    //! One sentence on what the live mode can do with these settings.
    [[nodiscard]] QString statusSummary() const;
    //! Why sign-in cannot be offered, naming the refused backend address, when one was given and
    //! refused; none otherwise.
    [[nodiscard]] std::optional<QString> refusedAddressSummary() const;
};

} // namespace kavlo
