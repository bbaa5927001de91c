/*
 * Sets the application icon and brings a given window forward at launch, and turns push callbacks
 * into named notifications on the relay. The icon is set before the window is raised. Each
 * callback posts through the relay reference taken at construction, so the relay must outlive this
 * object. The three payload callbacks share one notification name.
 */
#include "KavloApp/KavloAppDelegate.h"

#include "KavloApp/PushRelay.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QWindow>

namespace kavlo {

KavloAppDelegate::KavloAppDelegate(PushRelay &relay)
    : m_relay(relay)
{
}

QString KavloAppDelegate::applicationIconResource()
{
    return QStringLiteral(":/kavlo/kavlo.png");
}

void KavloAppDelegate::applicationDidFinishLaunching(QWindow *window)
{
    configureApplicationIcon();
    // Without the entitlement no permission is asked and nothing registers; no failure is reported,
    // since nothing failed.
    if (window) {
        // Raising only changes the stacking order; requestActivate() asks for keyboard focus as
        // well, which the window system may decline.
        window->raise();
        window->requestActivate();
    }
}

void KavloAppDelegate::configureApplicationIcon()
{
    const QImage image(applicationIconResource());
    if (image.isNull())
        return;
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

bool KavloAppDelegate::hasRemoteNotificationsEntitlement() const
{
    return false;
}

void KavloAppDelegate::didRegisterForRemoteNotifications(const QByteArray &deviceToken)
{
    m_relay.postNotificationOnMainThread(PushRelay::kavloDidRegisterRemoteNotificationsDeviceToken(), deviceToken);
}

void KavloAppDelegate::didFailToRegisterForRemoteNotifications(const std::exception_ptr &error)
{
    // QVariant has no constructor for an exception_ptr, so it is wrapped explicitly; a receiver
    // has to read it back as that same type.
    m_relay.postNotificationOnMainThread(
        PushRelay::kavloDidFailRemoteNotificationsRegistration(), QVariant::fromValue(error));
}

void KavloAppDelegate::didReceiveRemoteNotification(const QVariantMap &userInfo)
{
    m_relay.postNotificationOnMainThread(PushRelay::kavloDidReceiveRemoteNotificationPayload(), userInfo);
}

void KavloAppDelegate::willPresentNotification(const QVariantHash &userInfo)
{
    m_relay.postNotificationOnMainThread(PushRelay::kavloDidReceiveRemoteNotificationPayload(), userInfo);
}

void KavloAppDelegate::didReceiveNotificationResponse(const QVariantHash &userInfo)
{
    m_relay.postNotificationOnMainThread(PushRelay::kavloDidReceiveRemoteNotificationPayload(), userInfo);
}

} // namespace kavlo
