#include "KavloData/Supabase/Notifications/SupabaseNotificationRepository.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Foundation/ListChanges.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloData/Supabase/Notifications/SupabaseNotificationClient.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeSubscriptionTableSet.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "KavloData/Supabase/Support/RealtimeRecordDecoding.h"
#include "KavloData/Supabase/Support/RepositoryText.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <exception>
#include <utility>

namespace kavlo {

namespace {

using detail::decodeRealtimeRecord;
using detail::isCancellation;

// The kind text and id that mark one destination's notifications read.
std::pair<QString, std::optional<QUuid>> destinationPayload(const SearchResultDestination &destination)
{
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

using NotificationContinuation = AsyncStream<NotificationEvent>::Continuation;

// Finishes the stream as a failure ends it: normally for a cancellation, else with the error.
void finishWith(const NotificationContinuation &continuation, const std::exception_ptr &failure)
{
    if (isCancellation(failure))
        continuation.finish();
    else
        continuation.finish(failure);
}

// The list read now against what the consumer was told (`known`, which becomes the list): what
// differs is announced. A removal only from a list read whole: one cut at the limit says nothing of
// the notifications beyond it.
QCoro::Task<void> catchUpNotifications(std::shared_ptr<SupabaseNotificationClient> client, QUuid workspaceID,
    QList<NotificationItem> &known, const NotificationContinuation &continuation, std::stop_token stopToken)
{
    QCoro::Task<QList<NotificationRow>> reading
        = client->notificationRows(workspaceID, SupabaseNotificationRepository::listLimit, std::move(stopToken));
    const QList<NotificationRow> rows = co_await std::move(reading);
    const QList<NotificationItem> current = SupabaseNotificationRepository::normalizeNotificationRows(rows);
    const ListChanges<NotificationItem> changes = listChanges(known, current);
    if (rows.size() < SupabaseNotificationRepository::listLimit) {
        for (const QUuid &id : changes.removed)
            continuation.yield(NotificationEvent::notificationRemoved(id));
    }
    for (const NotificationItem &item : changes.upserted)
        continuation.yield(NotificationEvent::notificationUpserted(item));
    known = current;
}

// Keeps `known` in step with an event the stream yields.
void noteYielded(QList<NotificationItem> &known, const NotificationEvent &event)
{
    const QUuid id = event.notification() ? event.notification()->id() : *event.notificationID();
    known.removeIf([&](const NotificationItem &item) { return item.id() == id; });
    if (const std::optional<NotificationItem> item = event.notification())
        known.append(*item);
}

QCoro::Task<void> runNotificationEventProducer(std::shared_ptr<SupabaseNotificationClient> client,
    SupabaseRealtimeEventStream open, QUuid workspaceID, std::optional<QList<NotificationItem>> known,
    NotificationContinuation continuation, std::stop_token stopToken)
{
    std::optional<QUuid> userID;
    std::exception_ptr failure;
    try {
        const SupabaseAuthUser user = co_await client->core()->currentAuthUser();
        userID = user.id;
    } catch (...) {
        failure = std::current_exception();
    }
    if (stopToken.stop_requested()) {
        continuation.finish();
        co_return;
    }
    if (failure) {
        finishWith(continuation, failure);
        co_return;
    }

    AsyncStream<SupabaseConversationRealtimeStreamEvent> feed = open(workspaceID);
    for (;;) {
        std::optional<SupabaseConversationRealtimeStreamEvent> event;
        try {
            event = co_await feed.next(stopToken);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            finishWith(
                continuation, stopToken.stop_requested() ? std::make_exception_ptr(CancellationError()) : failure);
            co_return;
        }
        if (!event || stopToken.stop_requested()) {
            continuation.finish();
            co_return;
        }
        // Reconnecting is the transport's business. Each time the feed is in touch, a stream that
        // knows what its consumer holds reads the list: what was stored while the feed was not
        // there (before it first joined, or while it was down) is announced then. A read that fails
        // ends the stream with its error; the consumer opens it again from what it holds.
        if (event->kind() == SupabaseConversationRealtimeStreamEvent::Kind::connected && known) {
            try {
                co_await catchUpNotifications(client, workspaceID, *known, continuation, stopToken);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure || stopToken.stop_requested()) {
                finishWith(
                    continuation, stopToken.stop_requested() ? std::make_exception_ptr(CancellationError()) : failure);
                co_return;
            }
            continue;
        }
        if (event->kind() != SupabaseConversationRealtimeStreamEvent::Kind::postgresChange)
            continue;
        if (std::optional<NotificationEvent> notification
            = SupabaseNotificationRepository::notificationEvent(event->change(), workspaceID, *userID)) {
            if (known)
                noteYielded(*known, *notification);
            continuation.yield(std::move(*notification));
        }
    }
}

} // namespace

SupabaseNotificationRepository::SupabaseNotificationRepository(std::shared_ptr<SupabaseNotificationClient> client,
    SupabaseRealtimeEventStream realtimeEventStream, std::shared_ptr<Clock> clock)
    : m_client(std::move(client))
    , m_realtimeEventStream(std::move(realtimeEventStream))
{
    if (!m_realtimeEventStream) {
        m_realtimeEventStream = SupabaseRealtimeWebSocketTransport::eventStream(m_client ? m_client->core() : nullptr,
            SupabaseRealtimeSubscriptionTableSet::notifications(), std::move(clock));
    }
}

SupabaseNotificationRepository::~SupabaseNotificationRepository() = default;

QCoro::Task<QList<NotificationItem>> SupabaseNotificationRepository::notifications(
    QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseNotificationClient> client = m_client;
    QCoro::Task<QList<NotificationRow>> reading
        = client->notificationRows(workspaceID, listLimit, std::move(stopToken));
    const QList<NotificationRow> rows = co_await std::move(reading);
    co_return normalizeNotificationRows(rows);
}

QCoro::Task<> SupabaseNotificationRepository::markAllRead(QUuid workspaceID)
{
    const std::shared_ptr<SupabaseNotificationClient> client = m_client;
    co_await client->markAllNotificationsRead(workspaceID);
}

AsyncStream<NotificationEvent> SupabaseNotificationRepository::notificationEvents(
    QUuid workspaceID, std::optional<QList<NotificationItem>> known)
{
    auto streams = AsyncStream<NotificationEvent>::makeStream();
    const NotificationContinuation continuation = streams.second;
    const TaskHandle producer = TaskHandle::start([client = m_client, open = m_realtimeEventStream, workspaceID,
                                                      known = std::move(known), continuation](std::stop_token token) {
        return runNotificationEventProducer(client, open, workspaceID, known, continuation, token);
    });
    // The consumer dropping the stream stops the producer, which stops reading the feed.
    continuation.setOnTermination([producer] { producer.cancel(); });
    return std::move(streams.first);
}

QCoro::Task<> SupabaseNotificationRepository::markRead(QUuid workspaceID, SearchResultDestination destination)
{
    const std::shared_ptr<SupabaseNotificationClient> client = m_client;
    auto [kind, id] = destinationPayload(destination);
    co_await client->markNotificationsRead(workspaceID, std::move(kind), id);
}

QCoro::Task<> SupabaseNotificationRepository::registerDeviceToken(
    QString token, std::optional<QUuid> workspaceID, bool pushEnabled, std::optional<QString> appBundleID)
{
    const std::shared_ptr<SupabaseNotificationClient> client = m_client;
    std::optional<QString> normalized = NotificationDeviceUpsertRPCRequest::normalizedDeviceToken(token);
    if (!normalized)
        co_return;
    co_await client->upsertNotificationDevice(
        std::move(*normalized), QStringLiteral("macos"), nonEmpty(appBundleID), workspaceID, pushEnabled);
}

std::optional<NotificationItem> SupabaseNotificationRepository::makeNotificationItem(const NotificationRow &row)
{
    const std::optional<NotificationType> type = row.resolvedType();
    if (!type)
        return std::nullopt;
    std::optional<SearchResultDestination> destination = row.resolvedDestination();
    if (!destination)
        return std::nullopt;
    return NotificationItem(row.id, row.workspaceID, detail::trimmedOr(row.title, QStringLiteral("Notification")),
        row.body ? row.body->trimmed() : QString(), *type, !row.isRead, row.createdAt, std::move(*destination));
}

std::optional<NotificationEvent> SupabaseNotificationRepository::notificationEvent(
    const SupabaseRealtimePostgresChange &change, const QUuid &workspaceID, const QUuid &userID)
{
    if (change.table != u"notifications")
        return std::nullopt;
    if (change.eventType == SupabaseRealtimePostgresChangeEventType::del) {
        const std::optional<NotificationDeleteRow> row
            = decodeRealtimeRecord<NotificationDeleteRow>(change.oldRecordData, change.newRecordData);
        if (!row || row->workspaceID != workspaceID || row->userID != userID)
            return std::nullopt;
        return NotificationEvent::notificationRemoved(row->id);
    }
    const std::optional<NotificationRow> row
        = decodeRealtimeRecord<NotificationRow>(change.newRecordData, change.oldRecordData);
    if (!row || row->workspaceID != workspaceID || row->userID != userID)
        return std::nullopt;
    std::optional<NotificationItem> item = makeNotificationItem(*row);
    if (!item)
        return std::nullopt;
    return NotificationEvent::notificationUpserted(std::move(*item));
}

QList<NotificationItem> SupabaseNotificationRepository::normalizeNotificationRows(const QList<NotificationRow> &rows)
{
    QList<NotificationItem> items;
    items.reserve(rows.size());
    for (const NotificationRow &row : rows) {
        if (std::optional<NotificationItem> item = makeNotificationItem(row))
            items.append(std::move(*item));
    }
    sortNotifications(items);
    return items;
}

} // namespace kavlo
