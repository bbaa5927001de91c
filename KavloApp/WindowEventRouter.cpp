#include "KavloApp/WindowEventRouter.h"

#include "KavloApp/PushRelay.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/Notifications/Model/PushDeviceTokenSync.h"
#include "KavloFeatures/Notifications/Model/PushNotificationRouting.h"

namespace kavlo {

WindowEventRouter::WindowEventRouter(KavloAppModel &model, PushRelay &relay, QObject *parent)
    : QObject(parent)
    , m_model(&model)
{
    m_observer = connect(&relay, &PushRelay::notificationPosted, this, &WindowEventRouter::handleNotification);
}

WindowEventRouter::~WindowEventRouter()
{
    disconnect(m_observer);
}

void WindowEventRouter::openURL(const QUrl &url)
{
    if (m_model)
        m_model->handleIncomingURL(url);
}

void WindowEventRouter::continueUserActivity(const std::optional<QUrl> &webpageURL)
{
    if (webpageURL)
        openURL(*webpageURL);
}

void WindowEventRouter::handleNotification(const QString &name, const QVariant &object)
{
    if (!m_model)
        return;
    // Each observer acts on its own name only, and only on an object of the type that name carries;
    // anything else is dropped without a word. Types are compared exactly: a string is not token bytes.
    const QMetaType type = object.metaType();
    if (name == PushRelay::kavloDidRegisterRemoteNotificationsDeviceToken()) {
        if (type == QMetaType::fromType<QByteArray>())
            m_model->pushDeviceTokenSync().handleRegisteredRemoteNotificationDeviceToken(object.toByteArray());
    } else if (name == PushRelay::kavloDidFailRemoteNotificationsRegistration()) {
        if (type == QMetaType::fromType<std::exception_ptr>())
            m_model->pushDeviceTokenSync().handleRemoteNotificationRegistrationFailure(
                object.value<std::exception_ptr>());
    } else if (name == PushRelay::kavloDidReceiveRemoteNotificationPayload()) {
        if (type == QMetaType::fromType<QVariantHash>()) {
            // The same keys as a map: a hash and a map of one payload route alike.
            const QVariantHash payload = object.toHash();
            QVariantMap map;
            for (auto it = payload.cbegin(); it != payload.cend(); ++it)
                map.insert(it.key(), it.value());
            m_model->notificationRouting().handleIncomingRemoteNotificationPayload(map);
        } else if (type == QMetaType::fromType<QVariantMap>())
            m_model->notificationRouting().handleIncomingRemoteNotificationPayload(object.toMap());
    }
}

} // namespace kavlo
