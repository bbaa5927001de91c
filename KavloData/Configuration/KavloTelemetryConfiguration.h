#pragma once
//! The analytics and crash-reporting settings carried inside the live configuration.

#include <QString>
#include <QUrl>

#include <optional>

namespace kavlo {

class ProcessInfo;

struct KavloTelemetryConfiguration {
    //! The analytics project key, already trimmed when read from the settings.
    QString postHogAPIKey;
    //! The analytics host; absent unless configured.
    std::optional<QUrl> postHogHost;
    bool crashlyticsEnabled = false;
    //! Path of the crash-reporting service-information file, already trimmed when read.
    QString firebaseGoogleServiceInfoPlistPath;

    //! Read from `KAVLO_POSTHOG_API_KEY`, `KAVLO_POSTHOG_HOST`, `KAVLO_CRASHLYTICS_ENABLED` and
    //! `KAVLO_FIREBASE_GOOGLE_SERVICE_INFO_PLIST`. The host is kept whatever its scheme (a text that
    //! does not parse gives none); `postHogHTTPSHost()` applies the scheme rule.
    [[nodiscard]] static KavloTelemetryConfiguration environment(const ProcessInfo &processInfo);

    //! `postHogHost` when its scheme is https; otherwise none. There is no loopback exception:
    //! analytics events never travel in the clear.
    [[nodiscard]] std::optional<QUrl> postHogHTTPSHost() const;
    //! A key that is not blank and an https host.
    [[nodiscard]] bool isPostHogConfigured() const;
};

} // namespace kavlo
