#include "KavloApp/WindowEventRouter.h"

#include "KavloApp/PushRelay.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"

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
            m_model->handleRegisteredRemoteNotificationDeviceToken(object.toByteArray());
    } else if (name == PushRelay::kavloDidFailRemoteNotificationsRegistration()) {
        if (type == QMetaType::fromType<std::exception_ptr>())
            m_model->handleRemoteNotificationRegistrationFailure(object.value<std::exception_ptr>());
    } else if (name == PushRelay::kavloDidReceiveRemoteNotificationPayload()) {
        if (type == QMetaType::fromType<QVariantHash>())
            m_model->handleIncomingRemoteNotificationPayload(object.toHash());
        else if (type == QMetaType::fromType<QVariantMap>())
            m_model->handleIncomingRemoteNotificationPayload(object.toMap());
    }
}

} // namespace kavlo
