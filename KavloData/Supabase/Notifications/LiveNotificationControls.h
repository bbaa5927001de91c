#pragma once
//! What the application model asks of the live notification backend beyond the notification list:
//! marking one destination's notifications read, and registering the push device token.

#include "KavloCore/Domain/SearchResultDestination.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace kavlo {

// Only the live backend offers these: the live notification repository implements this interface
// too, and the model finds it by a cross-cast of the container's `NotificationRepository` to this
// interface (never to a concrete type). Other backends' repositories do not implement it, and the
// model then skips both calls.
class LiveNotificationControls {
public:
    LiveNotificationControls() = default;
    virtual ~LiveNotificationControls() = default;
    Q_DISABLE_COPY_MOVE(LiveNotificationControls)

    //! Marks read the workspace's notifications that lead to `destination`.
    virtual QCoro::Task<> markRead(QUuid workspaceID, SearchResultDestination destination) = 0;

    //! Registers this machine's push token (text; trimmed and lower-cased before sending), for one
    //! workspace or none, with push on or off. A blank token sends nothing and is no error.
    virtual QCoro::Task<> registerDeviceToken(
        QString token, std::optional<QUuid> workspaceID, bool pushEnabled, std::optional<QString> appBundleID)
        = 0;

    //! The same with the token as the system delivers it: each byte becomes two lower-case
    //! hexadecimal digits (DE AD is sent as "dead").
    QCoro::Task<> registerDeviceToken(
        QByteArray token, std::optional<QUuid> workspaceID, bool pushEnabled, std::optional<QString> appBundleID)
    {
        return registerDeviceToken(
            QString::fromLatin1(token.toHex()), workspaceID, pushEnabled, std::move(appBundleID));
    }
};

} // namespace kavlo
