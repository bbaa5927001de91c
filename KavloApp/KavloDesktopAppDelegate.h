#pragma once
//! The application delegate: the window icon from the program's resources, window set-up and
//! activation, and the relay of push registration results and payloads to the window.

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantHash>
#include <QVariantMap>

#include <exception>

class QWindow;

namespace kavlo {

class PushRelay;

// There is no remote push service for desktop Linux, so the process never holds the push entitlement:
// the delegate asks for no permission and never registers; the registration and notification
// callbacks below are kept so the relay path (and the model's routing behind it) runs the same way a
// platform with push would drive it. The title-bar styling of other platforms has no counterpart here;
// each window that becomes active is refreshed instead.
class KavloDesktopAppDelegate final {
public:
    //! One notification on its way to the main thread.
    struct PostedNotification {
        QString name;
        QVariant object;
    };

    explicit KavloDesktopAppDelegate(PushRelay &relay);
    ~KavloDesktopAppDelegate();
    KavloDesktopAppDelegate(const KavloDesktopAppDelegate &) = delete;
    KavloDesktopAppDelegate &operator=(const KavloDesktopAppDelegate &) = delete;

    //! The resource the window icon is read from.
    [[nodiscard]] static QString applicationIconResource();

    //! Icon, window observation, then (with the entitlement) permission and registration; then, on
    //! the next turn, every window is set up and the first is brought forward.
    void applicationDidFinishLaunching();
    //! Refreshes every window on the next turn.
    void applicationDidBecomeActive();
    //! Sets the application's icon from the program's resources; an unreadable icon changes nothing.
    void configureApplicationIcon();
    //! Whether the process may register for remote pushes: never, on this platform.
    [[nodiscard]] bool hasRemoteNotificationsEntitlement() const;
    void handleWindowDidBecomeMain(QWindow *window);
    //! Sets a window up and schedules its refresh; a window gone by then is skipped.
    void configureWindow(QWindow *window);

    // Remote-notification callbacks, relayed as process-local notifications.
    void didRegisterForRemoteNotifications(const QByteArray &deviceToken);
    void didFailToRegisterForRemoteNotifications(const std::exception_ptr &error);
    //! The application's callback: a payload with string keys.
    void didReceiveRemoteNotification(const QVariantMap &userInfo);
    //! The notification centre's callbacks (any thread): payloads with hashable keys.
    void willPresentNotification(const QVariantHash &userInfo);
    void didReceiveNotificationResponse(const QVariantHash &userInfo);

    void postNotificationOnMainThread(const QString &name, const QVariant &object);
    void postNotificationFromEnvelope(const PostedNotification &envelope);

private:
    static void refreshWindow(QWindow *window);

    PushRelay &m_relay;
    QMetaObject::Connection m_focusObserver;
    QMetaObject::Connection m_activeObserver;
};

} // namespace kavlo
