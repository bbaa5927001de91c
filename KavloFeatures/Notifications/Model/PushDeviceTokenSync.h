#pragma once
//! The push device token and its upload to the live backend, one upload at a time.

#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloData/Supabase/Notifications/LiveNotificationControls.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QByteArray>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

//! The bytes, each as two lower-case hexadecimal digits, without separators.
[[nodiscard]] inline QString hexEncodedLowercased(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

// Each scheduling cancels the running upload, so the newest request wins. An upload that was
// cancelled ends silently: it neither records what it sent nor shows "Push sync failed", since a
// newer upload (or a cleared workspace) has taken its place.
class PushDeviceTokenSync final {
public:
    struct Host {
        std::function<bool()> isLiveMode;
        std::function<bool()> supportsNotifications;
        std::function<std::optional<QUuid>()> selectedWorkspaceID;
        std::function<bool()> pushNotificationsEnabled;
        //! The notification repository's registration interface; none when it cannot send pushes.
        std::function<std::shared_ptr<LiveNotificationControls>()> registrar;
        std::function<std::optional<QString>()> appBundleID;
        std::function<void(ToastState)> showToast;
    };

    explicit PushDeviceTokenSync(Host host);

    [[nodiscard]] const std::optional<QString> &latestPushDeviceTokenHex() const noexcept
    {
        return m_latestPushDeviceTokenHex;
    }
    [[nodiscard]] const std::optional<QString> &lastSyncedPushDeviceTokenSignature() const noexcept
    {
        return m_lastSyncedPushDeviceTokenSignature;
    }

    //! Stores the token as lower-case hexadecimal and schedules a forced upload.
    void handleRegisteredRemoteNotificationDeviceToken(const QByteArray &deviceToken);
    //! The system refused to register for pushes: while notifications are supported, a toast shows
    //! the failure's description.
    void handleRemoteNotificationRegistrationFailure(const std::exception_ptr &failure);
    //! Cancels the running upload and starts a new one.
    void schedulePushDeviceTokenSyncIfNeeded(bool force);
    //! Uploads the token when the live backend can take it and something changed (or `force`).
    QCoro::Task<void> syncPushDeviceTokenIfPossible(bool force, std::stop_token stopToken = {});
    //! The workspace's collections were cleared: cancels the running upload and forgets what was last
    //! registered, so that the next sync sends again even when nothing it signs has changed (a
    //! forced registration after signing in again may have failed).
    void workspaceCleared();

private:
    Host m_host;
    std::optional<QString> m_latestPushDeviceTokenHex;
    std::optional<QString> m_lastSyncedPushDeviceTokenSignature;
    TaskHandle m_pushDeviceTokenSyncTask;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    TaskScope m_tasks;
};

} // namespace kavlo
