/*
 * Sets the application icon at launch, then sets up and refreshes windows as focus and application
 * state change, and passes push callbacks on to the relay. Focus changes lead through
 * handleWindowDidBecomeMain() to configureWindow(), while activation refreshes the top-level
 * windows directly. The window refreshes wait for a later event-loop turn, so they need a running
 * loop. The two stored connections are made at launch and cut in the destructor.
 */
#include "KavloApp/KavloMacAppDelegate.h"

#include "KavloApp/PushRelay.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QTimer>
#include <QWindow>

namespace kavlo {

KavloMacAppDelegate::KavloMacAppDelegate(PushRelay &relay)
    : m_relay(relay)
{
}

// The launch connections have the application as their context but capture this object, so left in
// place they could call into a destroyed delegate. Without a launch the handles are empty and
// disconnecting does nothing.
KavloMacAppDelegate::~KavloMacAppDelegate()
{
    QObject::disconnect(m_focusObserver);
    QObject::disconnect(m_activeObserver);
}

QString KavloMacAppDelegate::applicationIconResource()
{
    return QStringLiteral(":/kavlo/kavlo.png");
}

// The icon comes first because configureWindow() hands it to windows that have none. The
// zero-delay timer fires once control is back in the event loop, so windows created in the
// meantime are in the list too.
void KavloMacAppDelegate::applicationDidFinishLaunching()
{
    configureApplicationIcon();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_focusObserver = QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
            [this](QWindow *window) { handleWindowDidBecomeMain(window); });
        m_activeObserver
            = QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [this](Qt::ApplicationState state) {
                  if (state == Qt::ApplicationActive)
                      applicationDidBecomeActive();
              });
    }
    // Without the entitlement no permission is asked and nothing registers; nothing is reported,
    // since nothing failed.
    QTimer::singleShot(0, [this] {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows)
            configureWindow(window);
        if (!windows.isEmpty()) {
            windows.constFirst()->raise();
            windows.constFirst()->requestActivate();
        }
    });
}

void KavloMacAppDelegate::applicationDidBecomeActive()
{
    QTimer::singleShot(0, [] {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows)
            refreshWindow(window);
    });
}

void KavloMacAppDelegate::configureApplicationIcon()
{
    // Read as the PNG it is: a reader that may detect the format lets every installed image plugin
    // probe the file first, which loads each of them (and the JPEG library) during start-up.
    QImageReader reader(applicationIconResource(), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

bool KavloMacAppDelegate::hasRemoteNotificationsEntitlement() const
{
    return false;
}

// The focus signal carries null when no window of the application has focus, so that case is
// dropped here.
void KavloMacAppDelegate::handleWindowDidBecomeMain(QWindow *window)
{
    if (window)
        configureWindow(window);
}

void KavloMacAppDelegate::configureWindow(QWindow *window)
{
    if (!window)
        return;
    if (window->icon().isNull())
        window->setIcon(QGuiApplication::windowIcon());
    // The window may be destroyed before the timer fires; the QPointer is null by then and the
    // refresh is skipped.
    QPointer<QWindow> guarded(window);
    QTimer::singleShot(0, [guarded] {
        if (guarded)
            refreshWindow(guarded);
    });
}

void KavloMacAppDelegate::refreshWindow(QWindow *window)
{
    // Asks for an update event instead of painting at once, so repeated calls before it arrives
    // lead to a single one.
    window->requestUpdate();
}

void KavloMacAppDelegate::didRegisterForRemoteNotifications(const QByteArray &deviceToken)
{
    postNotificationOnMainThread(PushRelay::kavloDidRegisterRemoteNotificationsDeviceToken(), deviceToken);
}

void KavloMacAppDelegate::didFailToRegisterForRemoteNotifications(const std::exception_ptr &error)
{
    postNotificationOnMainThread(PushRelay::kavloDidFailRemoteNotificationsRegistration(), QVariant::fromValue(error));
}

void KavloMacAppDelegate::didReceiveRemoteNotification(const QVariantMap &userInfo)
{
    postNotificationOnMainThread(PushRelay::kavloDidReceiveRemoteNotificationPayload(), userInfo);
}

// The payload stays a QVariantHash inside the QVariant, whereas didReceiveRemoteNotification()
// posts a QVariantMap under the same name, so a receiver has to handle both.
void KavloMacAppDelegate::willPresentNotification(const QVariantHash &userInfo)
{
    postNotificationOnMainThread(PushRelay::kavloDidReceiveRemoteNotificationPayload(), userInfo);
}

void KavloMacAppDelegate::didReceiveNotificationResponse(const QVariantHash &userInfo)
{
    postNotificationOnMainThread(PushRelay::kavloDidReceiveRemoteNotificationPayload(), userInfo);
}

void KavloMacAppDelegate::postNotificationOnMainThread(const QString &name, const QVariant &object)
{
    m_relay.postNotificationOnMainThread(name, object);
}

void KavloMacAppDelegate::postNotificationFromEnvelope(const PostedNotification &envelope)
{
    m_relay.postNotificationOnMainThread(envelope.name, envelope.object);
}

} // namespace kavlo
