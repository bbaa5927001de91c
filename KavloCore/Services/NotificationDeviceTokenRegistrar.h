#pragma once
//! Registering the device's push token with a backend that delivers push notifications.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace kavlo {

// Offered by a notification repository that can send pushes (the live backend's); the application
// model asks its notification repository for this interface and uploads the token only when it is
// there. Failures reach the caller through co_await.
class NotificationDeviceTokenRegistrar {
public:
    NotificationDeviceTokenRegistrar() = default;
    virtual ~NotificationDeviceTokenRegistrar() = default;
    Q_DISABLE_COPY_MOVE(NotificationDeviceTokenRegistrar)

    //! Registers the token (hexadecimal text) for the workspace with the user's push setting. A
    //! blank token sends nothing.
    virtual QCoro::Task<> registerDeviceToken(
        QString deviceTokenHex, std::optional<QUuid> workspaceID, bool pushEnabled, std::optional<QString> appBundleID)
        = 0;
};

} // namespace kavlo
