#include "KavloApp/KavloDesktopAppDelegate.h"

#include "KavloApp/PushRelay.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

namespace kavlo {

namespace {

// Reads the PNG as the PNG it is: a reader that may detect the format lets every installed image
// plugin probe the file first, which loads each of them (and the JPEG library) during start-up.
QImage readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// An icon read from its PNG each time a pixmap is asked for. The window icon is asked for when the
// platform builds a window (never on the offscreen platform), while a pixmap icon would hold the
// decoded 256-pixel image, a quarter of a megabyte, for the whole run.
class PngFileIconEngine final : public QIconEngine {
public:
    PngFileIconEngine(QString path, QSize size)
        : m_path(std::move(path))
        , m_size(size)
    {
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return m_size.width() <= size.width() && m_size.height() <= size.height()
            ? m_size
            : m_size.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize target = actualSize(size, mode, state);
        QImage image = readPng(m_path);
        if (image.isNull() || target.isEmpty())
            return {};
        if (image.size() != target)
            image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return QPixmap::fromImage(std::move(image));
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap drawn = pixmap(rect.size() * painter->device()->devicePixelRatioF(), mode, state);
        painter->drawPixmap(rect, drawn);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return { m_size }; }
    bool isNull() override { return m_size.isEmpty(); }
    QString key() const override { return QStringLiteral("KavloPngFile"); }
    QIconEngine *clone() const override { return new PngFileIconEngine(m_path, m_size); }

private:
    QString m_path;
    QSize m_size;
};

} // namespace

KavloDesktopAppDelegate::KavloDesktopAppDelegate(PushRelay &relay)
    : m_relay(relay)
{
}

KavloDesktopAppDelegate::~KavloDesktopAppDelegate()
{
    QObject::disconnect(m_focusObserver);
    QObject::disconnect(m_activeObserver);
}

QString KavloDesktopAppDelegate::applicationIconResource()
{
    return QStringLiteral(":/kavlo/kavlo.png");
}

void KavloDesktopAppDelegate::applicationDidFinishLaunching()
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

void KavloDesktopAppDelegate::applicationDidBecomeActive()
{
    QTimer::singleShot(0, [] {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows)
            refreshWindow(window);
    });
}

void KavloDesktopAppDelegate::configureApplicationIcon()
{
    // Only the size is read now: the image is decoded when a window asks for it.
    QImageReader reader(applicationIconResource(), "png");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isEmpty() || !reader.canRead())
        return;
    QGuiApplication::setWindowIcon(QIcon(new PngFileIconEngine(applicationIconResource(), size)));
}

bool KavloDesktopAppDelegate::hasRemoteNotificationsEntitlement() const
{
    return false;
}

void KavloDesktopAppDelegate::handleWindowDidBecomeMain(QWindow *window)
{
    if (window)
        configureWindow(window);
}

void KavloDesktopAppDelegate::configureWindow(QWindow *window)
{
    if (!window)
        return;
    if (window->icon().isNull())
        window->setIcon(QGuiApplication::windowIcon());
    QPointer<QWindow> guarded(window);
    QTimer::singleShot(0, [guarded] {
        if (guarded)
            refreshWindow(guarded);
    });
}

void KavloDesktopAppDelegate::refreshWindow(QWindow *window)
{
    window->requestUpdate();
}

void KavloDesktopAppDelegate::didRegisterForRemoteNotifications(const QByteArray &deviceToken)
{
    postNotificationOnMainThread(PushRelay::kavloDidRegisterRemoteNotificationsDeviceToken(), deviceToken);
}

void KavloDesktopAppDelegate::didFailToRegisterForRemoteNotifications(const std::exception_ptr &error)
{
    postNotificationOnMainThread(PushRelay::kavloDidFailRemoteNotificationsRegistration(), QVariant::fromValue(error));
}

void KavloDesktopAppDelegate::didReceiveRemoteNotification(const QVariantMap &userInfo)
{
    postNotificationOnMainThread(PushRelay::kavloDidReceiveRemoteNotificationPayload(), userInfo);
}

void KavloDesktopAppDelegate::willPresentNotification(const QVariantHash &userInfo)
{
    postNotificationOnMainThread(PushRelay::kavloDidReceiveRemoteNotificationPayload(), userInfo);
}

void KavloDesktopAppDelegate::didReceiveNotificationResponse(const QVariantHash &userInfo)
{
    postNotificationOnMainThread(PushRelay::kavloDidReceiveRemoteNotificationPayload(), userInfo);
}

void KavloDesktopAppDelegate::postNotificationOnMainThread(const QString &name, const QVariant &object)
{
    m_relay.postNotificationOnMainThread(name, object);
}

void KavloDesktopAppDelegate::postNotificationFromEnvelope(const PostedNotification &envelope)
{
    m_relay.postNotificationOnMainThread(envelope.name, envelope.object);
}

} // namespace kavlo
