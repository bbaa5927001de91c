/*
 * Turns the system's push token into hex text and uploads it together with the open workspace and
 * the push setting. A new token is stored first and then uploaded by force, while an unforced sync
 * is skipped when its signature equals the last one recorded. After waiting for the registrar, an
 * upload checks that it still counts before it records its signature or shows a toast.
 */
#include "KavloFeatures/Notifications/Model/PushDeviceTokenSync.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Uuid.h"

#include <QStringList>

namespace kavlo {

PushDeviceTokenSync::PushDeviceTokenSync(Host host)
    : m_host(std::move(host))
{
}

void PushDeviceTokenSync::handleRegisteredRemoteNotificationDeviceToken(const QByteArray &deviceToken)
{
    m_latestPushDeviceTokenHex = hexEncodedLowercased(deviceToken);
    schedulePushDeviceTokenSyncIfNeeded(true);
}

void PushDeviceTokenSync::handleRemoteNotificationRegistrationFailure(const std::exception_ptr &failure)
{
    if (!m_host.supportsNotifications())
        return;
    m_host.showToast(ToastState::after(QStringLiteral("Push registration failed"),
        failureDescription(failure, somethingWentWrong), QStringLiteral("bell.slash"), std::chrono::seconds(8)));
}

void PushDeviceTokenSync::schedulePushDeviceTokenSyncIfNeeded(bool force)
{
    m_pushDeviceTokenSyncTask.cancel();
    // The task may run when this object is already gone. The weak pointer expires with m_alive, so
    // self is used only after that check.
    std::weak_ptr<bool> alive = m_alive;
    PushDeviceTokenSync *self = this;
    m_pushDeviceTokenSyncTask = m_tasks.start([alive, self, force](std::stop_token stop) -> QCoro::Task<void> {
        if (alive.expired())
            co_return;
        co_await self->syncPushDeviceTokenIfPossible(force, stop);
    });
}

void PushDeviceTokenSync::workspaceCleared()
{
    m_pushDeviceTokenSyncTask.cancel();
    m_lastSyncedPushDeviceTokenSignature.reset();
}

QCoro::Task<void> PushDeviceTokenSync::syncPushDeviceTokenIfPossible(bool force, std::stop_token stopToken)
{
    if (!m_host.supportsNotifications() || !m_host.isLiveMode())
        co_return;
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    const QString token = m_latestPushDeviceTokenHex.value_or(QString()).trimmed();
    if (!workspaceID || token.isEmpty())
        co_return;
    const std::shared_ptr<LiveNotificationControls> registrar = m_host.registrar();
    if (!registrar)
        co_return;
    const bool pushEnabled = m_host.pushNotificationsEnabled();
    // Joins everything the upload depends on, such as "workspace|a1b2|1". Turning pushes off makes
    // it end in "|0", which differs from the recorded text, so even an unforced sync uploads
    // again.
    const QString signature = QStringList { lowercaseUUIDString(*workspaceID), token,
        pushEnabled ? QStringLiteral("1") : QStringLiteral("0") }
                                  .join(u'|');
    if (!force && m_lastSyncedPushDeviceTokenSignature == signature)
        co_return;

    std::weak_ptr<bool> alive = m_alive;
    // The failure is kept instead of being handled in the catch, so that the checks below apply to
    // success and failure alike.
    std::exception_ptr failure;
    try {
        co_await registrar->registerDeviceToken(token, workspaceID, pushEnabled, m_host.appBundleID());
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled upload was replaced by a newer one, or its workspace was cleared: it reports
    // nothing and records nothing, whatever its call answered.
    if (alive.expired() || stopToken.stop_requested())
        co_return;
    // The workspace changed during the upload: recording this signature or reporting its failure
    // would concern one that is no longer open.
    if (m_host.selectedWorkspaceID() != workspaceID)
        co_return;
    if (!failure) {
        m_lastSyncedPushDeviceTokenSignature = signature;
        co_return;
    }
    if (isCancellation(failure))
        co_return;
    // The setting is read again because it may have been switched off during the upload; the
    // failure then stays silent.
    if (m_host.pushNotificationsEnabled())
        m_host.showToast(ToastState::after(QStringLiteral("Push sync failed"), failureDescription(failure),
            QStringLiteral("bell.slash"), std::chrono::seconds(6)));
}

} // namespace kavlo
