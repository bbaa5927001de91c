#pragma once
//! The analytics and crash-reporting settings carried inside the live configuration.

#include <QString>
#include <QUrl>

#include <optional>

namespace kavlo {

struct KavloTelemetryConfiguration {
    //! The analytics project key, already trimmed when read from the settings.
    QString postHogAPIKey;
    //! The analytics host; absent unless configured.
    std::optional<QUrl> postHogHost;
    bool crashlyticsEnabled = false;
    //! Path of the crash-reporting service-information file, already trimmed when read.
    QString firebaseGoogleServiceInfoPlistPath;
};

} // namespace kavlo
