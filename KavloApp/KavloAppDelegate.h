#pragma once
//! The application delegate: the window icon from the program's resources, the window's first
//! activation, and the relay of push registration results and payloads to the window.

#include <QByteArray>
#include <QString>
#include <QVariantHash>
#include <QVariantMap>

#include <exception>

class QWindow;

namespace kavlo {

class PushRelay;

// There is no remote push service for desktop Linux, so the process never holds the push entitlement:
// the delegate asks for no permission and never registers; the registration and notification
// callbacks below are kept so the relay path (and the model's routing behind it) runs the same way a
// platform with push would drive it.
class KavloAppDelegate final {
public:
    explicit KavloAppDelegate(PushRelay &relay);

    //! The resource the window icon is read from.
    [[nodiscard]] static QString applicationIconResource();

    //! Icon, then (with the entitlement) permission and registration, then brings `window` forward.
    void applicationDidFinishLaunching(QWindow *window);
    //! Sets the application's icon from the program's resources; an unreadable icon changes nothing.
    void configureApplicationIcon();
    //! Whether the process may register for remote pushes: never, on this platform.
    [[nodiscard]] bool hasRemoteNotificationsEntitlement() const;

    // Remote-notification callbacks, relayed as process-local notifications.
    void didRegisterForRemoteNotifications(const QByteArray &deviceToken);
    void didFailToRegisterForRemoteNotifications(const std::exception_ptr &error);
    //! The application's callback: a payload with string keys.
    void didReceiveRemoteNotification(const QVariantMap &userInfo);
    //! The notification centre's callbacks (any thread): payloads with hashable keys.
    void willPresentNotification(const QVariantHash &userInfo);
    void didReceiveNotificationResponse(const QVariantHash &userInfo);

private:
    PushRelay &m_relay;
};

} // namespace kavlo
