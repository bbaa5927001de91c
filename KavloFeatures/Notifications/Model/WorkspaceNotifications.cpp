/*
 * Holds the open workspace's notification list and connects it to the parts that change it: whole
 * installs, stream events, local read marks and reloads after marking all read. The unread view
 * filters the same list model, so it needs no updates of its own. Each of these paths changes the
 * list first and emits listChanged afterwards, so listeners read the new state. Opening a
 * notification only starts a navigation and leaves the list alone.
 */
#include "KavloFeatures/Notifications/Model/WorkspaceNotifications.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/NotificationRepository.h"
#include "KavloFeatures/Shared/LiveUpdatesHost.h"

namespace kavlo {

WorkspaceNotifications::WorkspaceNotifications(
    Host host, LiveUpdatesHost &streamHost, Clock &clock, std::chrono::microseconds resubscribeDelay, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_streamHost(streamHost)
    , m_list(std::make_unique<NotificationListModel>())
    , m_unread(std::make_unique<UnreadNotificationsModel>())
{
    m_unread->setSourceModel(m_list.get());
    m_readMarks = std::make_unique<NotificationReadMarks>(NotificationReadMarks::Host {
        [this] { return m_streamHost.appPhase(); },
        [this] { return m_streamHost.selectedWorkspaceID(); },
        m_host.supportsNotifications,
        m_host.notificationRepository,
        m_host.liveNotificationControls,
        [this](QList<NotificationItem> notifications) {
            // A reload of the open workspace's list: the rows that changed, not a reset.
            m_list->replace(std::move(notifications));
            // Emitted after each reload, even when the fetched list equals the one shown.
            emit listChanged();
        },
        [this](const ToastState &toast) { m_streamHost.showToast(toast); },
    });
    // Created last, because its callbacks use the list and the host functions set up above.
    m_liveUpdates = makeNotificationLiveUpdates(
        streamHost, clock, resubscribeDelay,
        [this](const QUuid &workspaceID) {
            // From the list as shown: nothing stored after it was read is missed.
            return m_host.notificationRepository().notificationEvents(
                workspaceID, m_listIsFetched ? std::optional<QList<NotificationItem>>(m_list->values()) : std::nullopt);
        },
        [this](NotificationEvent event) { apply(event); }, [this] { emit pauseDetailChanged(); },
        [this] { return m_host.supportsNotifications(); });
}

WorkspaceNotifications::~WorkspaceNotifications()
{
    // The stream stops before the list it delivers into goes.
    m_liveUpdates.reset();
}

void WorkspaceNotifications::install(const QList<NotificationItem> &notifications, bool isFetched)
{
    // Decides what the next subscription starts from: the listed values when true, no list at all
    // when false. Without it, an empty placeholder would pass for a workspace that has no
    // notifications.
    m_listIsFetched = isFetched;
    m_list->install(notifications);
    emit listChanged();
}

void WorkspaceNotifications::apply(const NotificationEvent &event)
{
    if (const auto item = event.notification()) {
        // With no workspace open the optional is empty and equals no id, so the item is dropped
        // then too.
        if (item->workspaceID() != m_streamHost.selectedWorkspaceID())
            return;
        m_list->upsert(*item);
    } else if (const auto id = event.notificationID()) {
        // A removal carries just an id, so no workspace is compared; an id that is not listed
        // changes nothing and emits no signal.
        if (!m_list->remove(*id))
            return;
    } else {
        return;
    }
    emit listChanged();
}

void WorkspaceNotifications::markReadLocally(const SearchResultDestination &destination, const QUuid &workspaceID)
{
    if (m_list->markReadLocally(destination, workspaceID))
        emit listChanged();
}

void WorkspaceNotifications::open(const NotificationItem &notification)
{
    // Not remembered and not cancelled by later moves: navigate's own checks and the workspace
    // load's generation decide what the late answer may still change.
    auto navigate = m_host.navigate;
    // Copied out because the argument can be a row of the list, which may change or go away while
    // the navigation waits.
    const SearchResultDestination destination = notification.destination;
    const QUuid workspaceID = notification.workspaceID();
    m_host.startTask([navigate, destination, workspaceID](
                         std::stop_token) -> QCoro::Task<void> { co_await navigate(destination, workspaceID); });
}

void WorkspaceNotifications::open(const QUuid &notificationID)
{
    // A negative row means the id is not listed, for instance because the stream removed the
    // notification in the meantime.
    const qsizetype row = m_list->indexOfID(notificationID);
    if (row >= 0)
        open(m_list->at(row));
}

void WorkspaceNotifications::openNotification(const QString &notificationID)
{
    if (const std::optional<QUuid> id = parseUUID(notificationID))
        open(*id);
}

} // namespace kavlo
