#pragma once
//! The desktop's light or dark preference, read from the freedesktop settings portal.

#include "KavloDesignSystem/KavloTheme/KavloThemeMode.h"

#include <QObject>
#include <QVariant>

#include <optional>

class QDBusConnection;
class QDBusPendingCallWatcher;
class QDBusVariant;

namespace kavlo {

class KavloThemeObject;

//! Follows the desktop's `org.freedesktop.appearance` `color-scheme` through the portal's
//! `org.freedesktop.portal.Settings` interface: it reads the value once on `start()` and then
//! follows the portal's `SettingChanged` signal. Qt 6.4's palette does not report a dark desktop on
//! GNOME and others, while the portal does; so the theme takes this preference when the desktop
//! states one, and its palette otherwise.
//!
//! `preferredMode()` is dark for 1 ("prefer dark"), light for 2 ("prefer light") and empty for 0
//! ("no preference"), for any other value, and while no portal answers (no session bus, no portal
//! service, or a portal without the setting).
class KavloDesktopAppearance final : public QObject {
    Q_OBJECT

public:
    //! The portal's well-known bus name, object path and settings interface.
    static constexpr auto portalService = "org.freedesktop.portal.Desktop";
    static constexpr auto portalPath = "/org/freedesktop/portal/desktop";
    static constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

    //! Reads the portal on the bus connection named `busConnectionName`; empty names the session bus.
    explicit KavloDesktopAppearance(QString busConnectionName = {}, QObject *parent = nullptr);

    //! Subscribes to the change signal, then asks for the current value. Does nothing without a bus.
    void start();

    [[nodiscard]] std::optional<KavloThemeMode> preferredMode() const { return m_preferredMode; }

    //! The preference a `color-scheme` value states; empty for "no preference" and unknown values.
    [[nodiscard]] static std::optional<KavloThemeMode> modeFromColorScheme(const QVariant &value);

signals:
    //! The desktop's preference changed (only on a real change).
    void preferredModeChanged();

private slots:
    void onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &method);
    void onReadFinished(QDBusPendingCallWatcher *call, const QString &method);
    void setPreferredMode(std::optional<KavloThemeMode> mode);
    [[nodiscard]] QDBusConnection connection() const;

    QString m_busConnectionName;
    std::optional<KavloThemeMode> m_preferredMode;
    //! A change signal that arrived while the first read was under way is newer than its answer.
    bool m_changedWhileReading = false;
};

//! Hands `appearance`'s preference to `theme` from now on, and starts reading the desktop.
void followDesktopAppearance(KavloDesktopAppearance &appearance, KavloThemeObject &theme);

} // namespace kavlo
