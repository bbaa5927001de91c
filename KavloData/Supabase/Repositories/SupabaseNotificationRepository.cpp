/*
 * Serves a workspace's notifications over the shared live client: it reads rows and turns them
 * into items, marks them read, and registers a device for push. A read goes from the client's rows
 * through the per-row conversion, which may reject a row, and then through the sort. The writes
 * hand normalized arguments to the client, and its errors reach the caller. The only state is the
 * client pointer, so calls need no particular order.
 */
#include "KavloData/Supabase/Repositories/SupabaseNotificationRepository.h"

#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Repositories/RepositoryText.h"
#include "KavloData/Support/SupabaseOrderings.h"

#include <utility>

namespace kavlo {

namespace {

// The kind text and id that mark one destination's notifications read.
std::pair<QString, std::optional<QUuid>> destinationPayload(const SearchResultDestination &destination)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later; the return after the switch covers values outside the enumerators.
    switch (destination.kind()) {
    case SearchResultDestination::Kind::conversation:
        return { QStringLiteral("conversation"), destination.conversationID() };
    case SearchResultDestination::Kind::task:
        return { QStringLiteral("task"), destination.taskID() };
    case SearchResultDestination::Kind::dashboard:
        return { QStringLiteral("dashboard"), std::nullopt };
    case SearchResultDestination::Kind::settings:
        return { QStringLiteral("settings"), std::nullopt };
    }
    return { QStringLiteral("dashboard"), std::nullopt };
}

} // namespace

SupabaseNotificationRepository::SupabaseNotificationRepository(std::shared_ptr<SupabaseLiveClient> client)
    : m_client(std::move(client))
{
}

SupabaseNotificationRepository::~SupabaseNotificationRepository() = default;

QCoro::Task<QList<NotificationItem>> SupabaseNotificationRepository::notifications(QUuid workspaceID)
{
    // The local copy keeps the client alive while the coroutine is suspended, even if the
    // repository is destroyed meanwhile.
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    // The limit applies before unusable rows are dropped, so the list can be shorter than
    // `listLimit` although more notifications exist.
    const QList<NotificationRow> rows = co_await client->notificationRows(workspaceID, listLimit);
    co_return normalizeNotificationRows(rows);
}

QCoro::Task<> SupabaseNotificationRepository::markAllRead(QUuid workspaceID)
{
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    co_await client->markAllNotificationsRead(workspaceID);
}

AsyncStream<NotificationEvent> SupabaseNotificationRepository::notificationEvents(QUuid)
{
    // Until the realtime channel is wired in, the stream says so instead of staying silent.
    auto [stream, continuation] = AsyncStream<NotificationEvent>::makeStream();
    continuation.finish(std::make_exception_ptr(
        RepositoryOperationUnsupportedError::unsupportedOperation(QStringLiteral("Live notification events"))));
    // A structured binding is not moved implicitly on return, so without the explicit move the
    // stream would have to be copied.
    return std::move(stream);
}

QCoro::Task<> SupabaseNotificationRepository::markRead(QUuid workspaceID, SearchResultDestination destination)
{
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    // A dashboard destination yields "dashboard" with no id, while a task yields "task" with its
    // task id.
    auto [kind, id] = destinationPayload(destination);
    co_await client->markNotificationsRead(workspaceID, std::move(kind), id);
}

QCoro::Task<> SupabaseNotificationRepository::registerDeviceToken(
    QString token, std::optional<QUuid> workspaceID, bool pushEnabled, std::optional<QString> appBundleID)
{
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    std::optional<QString> normalized = NotificationDeviceUpsertRPCRequest::normalizedDeviceToken(token);
    // A token that normalizes to nothing ends the call without a request or an error, so the
    // caller sees ordinary completion.
    if (!normalized)
        co_return;
    co_await client->upsertNotificationDevice(
        std::move(*normalized), QStringLiteral("macos"), trimmedNonEmpty(appBundleID), workspaceID, pushEnabled);
}

std::optional<NotificationItem> SupabaseNotificationRepository::makeNotificationItem(const NotificationRow &row)
{
    const std::optional<NotificationType> type = row.resolvedType();
    if (!type)
        return std::nullopt;
    std::optional<SearchResultDestination> destination = row.resolvedDestination();
    if (!destination)
        return std::nullopt;
    // The row's read flag is inverted here. A missing body becomes an empty string, and " hi "
    // becomes "hi".
    return NotificationItem(row.id, row.workspaceID, detail::trimmedOr(row.title, QStringLiteral("Notification")),
        row.body ? row.body->trimmed() : QString(), *type, !row.isRead, row.createdAt, std::move(*destination));
}

QList<NotificationItem> SupabaseNotificationRepository::normalizeNotificationRows(const QList<NotificationRow> &rows)
{
    QList<NotificationItem> items;
    items.reserve(rows.size());
    for (const NotificationRow &row : rows) {
        // A row without a resolvable type or destination is skipped, so three rows with one
        // unknown type give two items.
        if (std::optional<NotificationItem> item = makeNotificationItem(row))
            items.append(std::move(*item));
    }
    // Sorting comes last and decides the final order, whatever order the rows arrived in.
    sortNotifications(items);
    return items;
}

} // namespace kavlo
