/*
 * Marks notifications read on the backend, either for one destination or for a whole workspace,
 * and can report a failure as a toast. Both paths are coroutines that may outlive this object, so
 * each holds a QPointer to it and checks that after every await before touching members. Only the
 * whole-workspace path reloads the list afterwards.
 */
#include "KavloFeatures/Notifications/Model/NotificationReadMarks.h"

#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Services/NotificationRepository.h"
#include "KavloData/Supabase/Notifications/LiveNotificationControls.h"
#include "KavloFeatures/Chat/Model/ChatFailureClassifier.h"

#include <QPointer>

namespace kavlo {

NotificationReadMarks::NotificationReadMarks(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

QCoro::Task<void> NotificationReadMarks::syncReadState(
    SearchResultDestination destination, QUuid workspaceID, bool shouldShowToast)
{
    if (!m_host.supportsNotifications())
        co_return;
    LiveNotificationControls *marker = m_host.liveNotificationControls();
    if (!marker)
        co_return;
    const QString key = notificationReadStateSyncKey(destination, workspaceID);
    // A second call for the same destination and workspace returns at once while the first is
    // waiting; its own shouldShowToast has no effect.
    if (m_inFlightSyncKeys.contains(key))
        co_return;
    m_inFlightSyncKeys.insert(key);
    const QPointer<NotificationReadMarks> self(this);
    std::exception_ptr failure;
    try {
        co_await marker->markRead(workspaceID, destination);
    } catch (...) {
        // Kept rather than handled here, so that success and failure share the self check and the
        // key's removal below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && shouldShowToast && !isCancellation(failure)) {
        m_host.showToast(ToastState::after(QStringLiteral("Notification update failed"),
            failureDescription(failure, QString()), QStringLiteral("bell"), std::chrono::seconds(8)));
    }
    m_inFlightSyncKeys.remove(key);
}

void NotificationReadMarks::markAllRead()
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsNotifications())
        return;
    const auto workspace = m_host.selectedWorkspaceID();
    if (!workspace)
        return;
    const QUuid workspaceID = *workspace;
    // The id is copied into the coroutine's own frame, so it stays valid after the lambda has
    // returned.
    m_tasks.start([this, workspaceID](std::stop_token) { return runMarkAllRead(workspaceID); });
}

QCoro::Task<void> NotificationReadMarks::runMarkAllRead(QUuid workspaceID)
{
    const QPointer<NotificationReadMarks> self(this);
    NotificationRepository &repository = m_host.notificationRepository();
    std::exception_ptr failure;
    try {
        co_await repository.markAllRead(workspaceID);
        // self is tested first because m_host belongs to it. With no workspace selected the
        // optional is empty and compares unequal, so the run stops there too.
        if (!self || m_host.selectedWorkspaceID() != workspaceID)
            co_return;
        QList<NotificationItem> fetched = co_await repository.notifications(workspaceID);
        if (!self || m_host.selectedWorkspaceID() != workspaceID)
            co_return;
        m_host.replaceNotifications(std::move(fetched));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_host.selectedWorkspaceID() != workspaceID || isCancellation(failure))
        co_return;
    m_host.showToast(ToastState::after(QStringLiteral("Notification update failed"),
        failureDescription(failure, QString()), QStringLiteral("bell"), std::chrono::seconds(8)));
}

} // namespace kavlo
