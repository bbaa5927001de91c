/*
 * Turns the backend's notification rows and realtime changes into the notification items and
 * events the application consumes, and passes read marks and device registrations on to the
 * client. One-off calls go straight through the client. The event stream is run by a background
 * producer that looks up the signed-in user, then takes feed events, the feed's end and retry
 * signals from one internal stream. A consumer that says what it already holds also gets the
 * differences found by reading the list at each join. Rows pass through the same conversion on
 * both paths, so list and events agree on what counts as a notification.
 */
#include "KavloData/Supabase/Notifications/SupabaseNotificationRepository.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Foundation/ListChanges.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloData/Supabase/Notifications/SupabaseNotificationClient.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeSubscriptionTableSet.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "KavloData/Supabase/Support/RealtimeRecordDecoding.h"
#include "KavloData/Supabase/Support/RepositoryText.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>

namespace kavlo {

namespace {

using detail::decodeRealtimeRecord;
using detail::isCancellation;

// The kind text and id that mark one destination's notifications read.
std::pair<QString, std::optional<QUuid>> destinationPayload(const SearchResultDestination &destination)
{
    // There is no default case, so a compiler that checks enum switches can point here when a kind
    // is added. The return after the switch covers a value outside the listed kinds and treats it
    // as the dashboard.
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
// differs is announced. A list cut at the limit says nothing of the notifications beyond it, so those
// the consumer holds that it lacks are read by id: a notification read, removed or still unread past
// the first page reaches the consumer as well, and the badge counts what the backend holds.
QCoro::Task<void> catchUpNotifications(std::shared_ptr<SupabaseNotificationClient> client, QUuid workspaceID,
    QList<NotificationItem> &known, const NotificationContinuation &continuation, std::stop_token stopToken)
{
    // Asks for exactly listLimit rows, because the size test below takes that many as the sign of
    // a cut list. The caller's list is held by reference and must outlive this coroutine.
    QCoro::Task<QList<NotificationRow>> reading
        = client->notificationRows(workspaceID, SupabaseNotificationRepository::listLimit, stopToken);
    QList<NotificationRow> rows = co_await std::move(reading);
    // A shorter page is the whole list, so a known item missing from it is gone. A full page
    // proves nothing about missing ones. With a limit of 3, a consumer holding A, B, C, D and a
    // page of A, B, E, the ids C and D are read; if only D comes back, C alone is announced as
    // removed.
    if (rows.size() >= SupabaseNotificationRepository::listLimit) {
        QSet<QUuid> listed;
        for (const NotificationRow &row : std::as_const(rows))
            listed.insert(row.id);
        QList<QUuid> beyond;
        for (const NotificationItem &item : std::as_const(known)) {
            if (!listed.contains(item.id()))
                beyond.append(item.id());
        }
        if (!beyond.isEmpty()) {
            QCoro::Task<QList<NotificationRow>> readingBeyond
                = client->notificationRowsWithIDs(workspaceID, std::move(beyond), std::move(stopToken));
            rows.append(co_await std::move(readingBeyond));
        }
    }
    // The rows read by id were appended after the page, so the joined list has to be sorted again.
    // Rows that give no item drop out here too, and a known notification among them is then
    // announced as removed.
    const QList<NotificationItem> current = SupabaseNotificationRepository::normalizeNotificationRows(rows);
    const ListChanges<NotificationItem> changes = listChanges(known, current);
    for (const QUuid &id : changes.removed)
        continuation.yield(NotificationEvent::notificationRemoved(id));
    for (const ListChanges<NotificationItem>::Upsert &change : changes.upserted)
        continuation.yield(NotificationEvent::notificationUpserted(change.current));
    // Replaced only after both reads have succeeded and the changes are out. A read that throws
    // leaves the list as it was, so the next catch-up compares with what the consumer was really
    // told.
    known = current;
}

// Keeps `known` in step with an event the stream yields.
void noteYielded(QList<NotificationItem> &known, const NotificationEvent &event)
{
    // An event without a notification must be a removal and carry an id, which is dereferenced
    // without a check.
    const QUuid id = event.notification() ? event.notification()->id() : *event.notificationID();
    // Removing before appending keeps one entry per id: an update of a held item replaces it, and
    // a removal just takes it out. The item moves to the end, so the list is not kept sorted
    // between catch-ups.
    known.removeIf([&](const NotificationItem &item) { return item.id() == id; });
    if (const std::optional<NotificationItem> item = event.notification())
        known.append(*item);
}

// What the producer takes, one at a time: the feed's elements, its end, and the retry of a
// catch-up that failed.
struct NotificationControl {
    enum class Kind { feed, feedEnded, catchUpRetry } kind = Kind::feed;
    // Set only with `feed`; the other kinds carry nullopt, so check the kind before dereferencing
    // it.
    std::optional<SupabaseConversationRealtimeStreamEvent> event;
    //! With `feedEnded`: the feed's failure, if it failed.
    std::exception_ptr failure;
};
using ControlContinuation = AsyncStream<NotificationControl>::Continuation;

// Copies the feed into the control stream until the feed ends or fails, then sends one `feedEnded`
// as its last element. The arguments are taken by value because the coroutine runs on after its
// starter has moved on.
QCoro::Task<void> forwardNotificationFeed(
    SupabaseRealtimeEventStream open, QUuid workspaceID, ControlContinuation control, std::stop_token stopToken)
{
    AsyncStream<SupabaseConversationRealtimeStreamEvent> feed = open(workspaceID);
    for (;;) {
        std::optional<SupabaseConversationRealtimeStreamEvent> event;
        std::exception_ptr failure;
        try {
            event = co_await feed.next(stopToken);
        } catch (...) {
            failure = std::current_exception();
        }
        // An empty element is a normal end and leaves `failure` null, which is how the producer
        // tells it from a failed feed.
        if (failure || !event) {
            control.yield({ NotificationControl::Kind::feedEnded, std::nullopt, failure });
            co_return;
        }
        control.yield({ NotificationControl::Kind::feed, std::move(event), nullptr });
    }
}

// Runs one event stream from start to finish. Feed events and retry signals all arrive through one
// control stream and are handled in turn, so `known` is touched by this coroutine alone and needs
// no lock. Without `known` there is no catch-up: the consumer gets just the live changes.
QCoro::Task<void> runNotificationEventProducer(std::shared_ptr<SupabaseNotificationClient> client,
    SupabaseRealtimeEventStream open, std::shared_ptr<Clock> clock, QUuid workspaceID,
    std::optional<QList<NotificationItem>> known, NotificationContinuation continuation, std::stop_token stopToken)
{
    std::optional<QUuid> userID;
    std::exception_ptr failure;
    try {
        const SupabaseAuthUser user = co_await client->core()->currentAuthUser();
        userID = user.id;
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the failure, so a stream stopped during the user lookup ends normally even if
    // the lookup threw.
    if (stopToken.stop_requested()) {
        continuation.finish();
        co_return;
    }
    if (failure) {
        finishWith(continuation, failure);
        co_return;
    }

    auto made = AsyncStream<NotificationControl>::makeStream();
    AsyncStream<NotificationControl> control = std::move(made.first);
    const ControlContinuation controlContinuation = made.second;
    // The feed is read by a task of its own, which can go on taking events while this coroutine
    // waits for a list read. A change taken meanwhile is handled after that read and so is applied
    // on top of its result.
    const TaskHandle forwarding = TaskHandle::start([open, workspaceID, controlContinuation](std::stop_token token) {
        return forwardNotificationFeed(open, workspaceID, controlContinuation, token);
    });
    TaskHandle retry;
    int retries = 0;
    // Covers every way out below, so neither the feed reader nor a waiting retry goes on working
    // for a stream that has ended.
    const auto stopAll = qScopeGuard([&] {
        forwarding.cancel();
        retry.cancel();
    });
    // Reconnecting is the transport's business. Each time the feed is in touch, a stream that knows
    // what its consumer holds reads the list: what was stored while the feed was not there (before it
    // first joined, or while it was down) is announced then. A read that fails ends nothing: the
    // next join catches up, or the stream's own retry after its wait, whichever comes first.
    const auto catchUp = [&]() -> QCoro::Task<bool> {
        // A join may come while a retry is still waiting; cancelling it keeps the timer from
        // causing a second read. The caller has checked that `known` has a value before it is
        // dereferenced here.
        retry.cancel();
        std::exception_ptr readFailure;
        try {
            co_await catchUpNotifications(client, workspaceID, *known, continuation, stopToken);
        } catch (...) {
            readFailure = std::current_exception();
        }
        // False tells the loop to end the stream; a failed read that is no cancellation still
        // returns true. The exception was stored first because co_await is not allowed inside a
        // catch block and the decision is made outside it.
        if (stopToken.stop_requested() || (readFailure && isCancellation(readFailure)))
            co_return false;
        if (!readFailure) {
            retries = 0;
            co_return true;
        }
        // The count is passed before it grows, so the first failure waits for step 0, the second
        // for step 1, and a success in between starts again at 0.
        const std::chrono::microseconds wait = SupabaseNotificationRepository::catchUpRetryWait(retries++);
        retry = TaskHandle::start([clock, wait, controlContinuation](std::stop_token token) -> QCoro::Task<void> {
            co_await clock->sleep(wait, token);
            // A cancelled wait may end early, so the token is looked at again before a retry is
            // queued.
            if (!token.stop_requested())
                controlContinuation.yield({ NotificationControl::Kind::catchUpRetry, std::nullopt, nullptr });
        });
        co_return true;
    };
    for (;;) {
        std::optional<NotificationControl> next;
        // An exception leaves `next` empty and is then handled like the end of the control stream:
        // the consumer's stream finishes without an error.
        try {
            next = co_await control.next(stopToken);
        } catch (...) {
        }
        if (!next || stopToken.stop_requested()) {
            continuation.finish();
            co_return;
        }
        if (next->kind == NotificationControl::Kind::feedEnded) {
            if (next->failure)
                finishWith(continuation, next->failure);
            else
                continuation.finish();
            co_return;
        }
        // The kind is tested first because only a `feed` element carries an event to dereference.
        const bool joined = next->kind == NotificationControl::Kind::feed
            && next->event->kind() == SupabaseConversationRealtimeStreamEvent::Kind::connected;
        if ((joined || next->kind == NotificationControl::Kind::catchUpRetry) && known) {
            // Named apart from the co_await: g++ 12 destroys a temporary inside one twice.
            QCoro::Task<bool> caughtUp = catchUp();
            if (!co_await std::move(caughtUp)) {
                continuation.finish();
                co_return;
            }
            continue;
        }
        // What is left to skip is a join when `known` is absent and feed events that are no table
        // change.
        if (next->kind != NotificationControl::Kind::feed
            || next->event->kind() != SupabaseConversationRealtimeStreamEvent::Kind::postgresChange)
            continue;
        if (std::optional<NotificationEvent> notification
            = SupabaseNotificationRepository::notificationEvent(next->event->change(), workspaceID, *userID)) {
            // Noted before the yield, since the yield moves the event away. Leaving this out would
            // make the next catch-up announce the same change again.
            if (known)
                noteYielded(*known, *notification);
            continuation.yield(std::move(*notification));
        }
    }
}

} // namespace

// A null clock is replaced by the system clock, and an empty stream function by the websocket
// transport subscribed to the notification tables. Passing both lets a caller run the repository
// without a real connection or real waits.
SupabaseNotificationRepository::SupabaseNotificationRepository(std::shared_ptr<SupabaseNotificationClient> client,
    SupabaseRealtimeEventStream realtimeEventStream, std::shared_ptr<Clock> clock)
    : m_client(std::move(client))
    , m_realtimeEventStream(std::move(realtimeEventStream))
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
{
    if (!m_realtimeEventStream) {
        m_realtimeEventStream = SupabaseRealtimeWebSocketTransport::eventStream(
            m_client ? m_client->core() : nullptr, SupabaseRealtimeSubscriptionTableSet::notifications(), m_clock);
    }
}

std::chrono::microseconds SupabaseNotificationRepository::catchUpRetryWait(int failedInARow)
{
    // The wait doubles with each failure in a row: 0 gives the base delay, 1 twice, 3 eight times.
    // The exponent stops at 5, so the factor never passes 32 and the shift cannot overflow however
    // long the failures go on; the result is then capped at the longest delay. The argument must
    // not be negative.
    return std::min<std::chrono::microseconds>(
        catchUpRetryDelay * (qint64(1) << std::min(failedInARow, 5)), longestCatchUpRetryDelay);
}

SupabaseNotificationRepository::~SupabaseNotificationRepository() = default;

QCoro::Task<QList<NotificationItem>> SupabaseNotificationRepository::notifications(
    QUuid workspaceID, std::stop_token stopToken)
{
    // The local copy keeps the client alive in the coroutine frame. Nothing after the await
    // touches a member, so the repository may be destroyed while the read is under way.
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

// Returns the stream at once; the work happens in the producer task. That task gets copies of the
// client, the feed opener and the clock instead of `this`, so a stream can outlast the repository
// that made it.
AsyncStream<NotificationEvent> SupabaseNotificationRepository::notificationEvents(
    QUuid workspaceID, std::optional<QList<NotificationItem>> known)
{
    auto streams = AsyncStream<NotificationEvent>::makeStream();
    const NotificationContinuation continuation = streams.second;
    const TaskHandle producer
        = TaskHandle::start([client = m_client, open = m_realtimeEventStream, clock = m_clock, workspaceID,
                                known = std::move(known), continuation](std::stop_token token) {
              return runNotificationEventProducer(client, open, clock, workspaceID, known, continuation, token);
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
    // A token that normalizes to nothing ends the call quietly, before any request is made.
    if (!normalized)
        co_return;
    co_await client->upsertNotificationDevice(
        std::move(*normalized), QStringLiteral("macos"), nonEmpty(appBundleID), workspaceID, pushEnabled);
}

std::optional<NotificationItem> SupabaseNotificationRepository::makeNotificationItem(const NotificationRow &row)
{
    // A row whose type or destination cannot be resolved gives no item, and callers skip it
    // instead of failing the whole list.
    const std::optional<NotificationType> type = row.resolvedType();
    if (!type)
        return std::nullopt;
    std::optional<SearchResultDestination> destination = row.resolvedDestination();
    if (!destination)
        return std::nullopt;
    // The row stores whether it was read while the item takes the opposite, hence the negation. A
    // missing body becomes an empty string.
    return NotificationItem(row.id, row.workspaceID, detail::trimmedOr(row.title, QStringLiteral("Notification")),
        row.body ? row.body->trimmed() : QString(), *type, !row.isRead, row.createdAt, std::move(*destination));
}

// Filters and converts one table change. Other tables, workspaces and users give nullopt, which
// the producer skips, so a subscription wider than this stream does no harm to the consumer's
// list.
std::optional<NotificationEvent> SupabaseNotificationRepository::notificationEvent(
    const SupabaseRealtimePostgresChange &change, const QUuid &workspaceID, const QUuid &userID)
{
    if (change.table != u"notifications")
        return std::nullopt;
    // A deletion is described by the old record, so that one is passed first and the new one
    // second; the other change types below pass them the other way round. The smaller delete row
    // needs no type or destination, as the id is enough to announce the removal.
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
    // Inserts and updates both end here as an upsert, so the consumer has to replace an item it
    // already holds under that id.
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
    // Sorted here rather than relying on the backend's order, because the rows may be a page
    // joined with separate reads by id.
    sortNotifications(items);
    return items;
}

} // namespace kavlo
