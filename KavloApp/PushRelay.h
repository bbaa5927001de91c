#pragma once
//! The process-local notification centre that carries push registration results and payloads from
//! the application delegate to the window, always delivered on the main thread.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <exception>

Q_DECLARE_METATYPE(std::exception_ptr)

namespace kavlo {

// Three notifications travel here, each with one object:
//
// | name                                             | object                                         |
// |--------------------------------------------------|------------------------------------------------|
// | "KavloDidRegisterRemoteNotificationsDeviceToken" | the device token bytes (QByteArray)            |
// | "KavloDidFailRemoteNotificationsRegistration"    | the error (std::exception_ptr)                 |
// | "KavloDidReceiveRemoteNotificationPayload"       | the payload: QVariantHash (hashable keys, from |
// |                                                  | the notification centre) or QVariantMap (string|
// |                                                  | keys, from the remote-notification callback)   |
//
// Posting from the main thread delivers before `post` returns; posting from any other thread hands
// the notification to the main thread and returns at once.
class PushRelay final : public QObject {
    Q_OBJECT

public:
    [[nodiscard]] static QString kavloDidRegisterRemoteNotificationsDeviceToken();
    [[nodiscard]] static QString kavloDidFailRemoteNotificationsRegistration();
    [[nodiscard]] static QString kavloDidReceiveRemoteNotificationPayload();

    //! The process's default centre; lives on the main thread.
    [[nodiscard]] static PushRelay &defaultCenter();

    explicit PushRelay(QObject *parent = nullptr);

    //! Delivers `name` with `object` to the observers on the main thread.
    void postNotificationOnMainThread(const QString &name, const QVariant &object);

signals:
    void notificationPosted(const QString &name, const QVariant &object);

private:
    Q_INVOKABLE void postNotificationFromEnvelope(const QString &name, const QVariant &object);
};

} // namespace kavlo
