/*
 * Turns a post from whichever thread into one `notificationPosted` signal, emitted on the thread
 * the relay belongs to.
 */
#include "KavloApp/PushRelay.h"

#include <QCoreApplication>
#include <QThread>

namespace kavlo {

QString PushRelay::kavloDidRegisterRemoteNotificationsDeviceToken()
{
    return QStringLiteral("KavloDidRegisterRemoteNotificationsDeviceToken");
}

QString PushRelay::kavloDidFailRemoteNotificationsRegistration()
{
    return QStringLiteral("KavloDidFailRemoteNotificationsRegistration");
}

QString PushRelay::kavloDidReceiveRemoteNotificationPayload()
{
    return QStringLiteral("KavloDidReceiveRemoteNotificationPayload");
}

PushRelay &PushRelay::defaultCenter()
{
    // Built once, on first use, and never deleted, so no destructor runs for it at exit.
    static PushRelay *center = [] {
        auto *relay = new PushRelay;
        // The first caller may be on another thread; the move is allowed because the relay has no
        // parent and was just created here.
        if (QCoreApplication *app = QCoreApplication::instance())
            relay->moveToThread(app->thread());
        return relay;
    }();
    return *center;
}

PushRelay::PushRelay(QObject *parent)
    : QObject(parent)
{
}

void PushRelay::postNotificationOnMainThread(const QString &name, const QVariant &object)
{
    if (QThread::currentThread() == thread()) {
        emit notificationPosted(name, object);
        return;
    }
    // The envelope (a copy of name and object) crosses to the main thread once and is dropped there.
    QMetaObject::invokeMethod(
        this, "postNotificationFromEnvelope", Qt::QueuedConnection, Q_ARG(QString, name), Q_ARG(QVariant, object));
}

// Looked up by its name string at run time, so a rename must change the invokeMethod call too.
void PushRelay::postNotificationFromEnvelope(const QString &name, const QVariant &object)
{
    emit notificationPosted(name, object);
}

} // namespace kavlo
