#pragma once
//! The in-app notification list of the live backend, its read markers, its change stream, and the
//! push device registration.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Services/NotificationRepository.h"
#include "KavloData/Supabase/Notifications/LiveNotificationControls.h"
#include "KavloData/Supabase/Realtime/SupabaseConversationRealtimeStreamEvent.h"
#include "KavloData/Supabase/Wire/SearchNotificationRecords.h"

#include <QList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

class SupabaseNotificationClient;

// A thin layer over the shared client: the list (at most `listLimit`, unread first), both read
// markers and the device registration forward to its data calls. Rows of an unknown type, or with a
// conversation or task destination that names no id, are left out without error. Errors of the
// client pass through unchanged.
//
// The change stream first reads the signed-in user, then follows the realtime feed: every change
// of a notification of the stream's workspace and of that user yields one event (a delete one
// removal, an insert or update one upsert); everything else, including a record that does not
// decode, is dropped silently. It has no polling: while the feed is down it delivers nothing and
// stays open. Given the notifications its consumer shows, it reads the list each time the feed
// joins and announces what differs, so nothing stored before it joined (or while it was down) is
// missed: the first `listLimit`, and, where the list is cut there, those the consumer holds beyond
// it by id, so a notification past the first page that was read or removed meanwhile reaches it
// too. A catch-up read that fails ends nothing: the next join catches up, or the stream's own retry
// after `catchUpRetryWait`. Without the consumer's notifications it keeps no memory. Only the
// feed's end, or its failure, ends the stream.
class SupabaseNotificationRepository final : public NotificationRepository, public LiveNotificationControls {
public:
    //! The number of notifications the list asks for.
    static constexpr qint64 listLimit = NotificationRepository::listLimit;
    //! How long the stream waits before it tries a catch-up read that failed again: this, twice as
    //! long after each failure in a row, up to `longestCatchUpRetryDelay`.
    static constexpr std::chrono::seconds catchUpRetryDelay { 2 };
    static constexpr std::chrono::seconds longestCatchUpRetryDelay { 60 };
    [[nodiscard]] static std::chrono::microseconds catchUpRetryWait(int failedInARow);

    //! Without `realtimeEventStream` the repository opens its own realtime transport over the
    //! notification table (the default heartbeat) on the same client. `clock` (the system clock when
    //! none is given) times the transport and the stream's retries.
    explicit SupabaseNotificationRepository(std::shared_ptr<SupabaseNotificationClient> client,
        SupabaseRealtimeEventStream realtimeEventStream = {}, std::shared_ptr<Clock> clock = nullptr);
    ~SupabaseNotificationRepository() override;

    [[nodiscard]] const std::shared_ptr<SupabaseNotificationClient> &client() const noexcept { return m_client; }

    QCoro::Task<QList<NotificationItem>> notifications(QUuid workspaceID, std::stop_token stopToken = {}) override;
    QCoro::Task<> markAllRead(QUuid workspaceID) override;
    AsyncStream<NotificationEvent> notificationEvents(
        QUuid workspaceID, std::optional<QList<NotificationItem>> known = std::nullopt) override;

    using LiveNotificationControls::registerDeviceToken;
    QCoro::Task<> markRead(QUuid workspaceID, SearchResultDestination destination) override;
    QCoro::Task<> registerDeviceToken(
        QString token, std::optional<QUuid> workspaceID, bool pushEnabled, std::optional<QString> appBundleID) override;

    //! The row as an item: none when its type or destination does not resolve. Title
    //! "Notification" when blank, body "" when absent, unread when not read.
    [[nodiscard]] static std::optional<NotificationItem> makeNotificationItem(const NotificationRow &row);
    //! The usable rows as items: unread first, then newest first, then id text order.
    [[nodiscard]] static QList<NotificationItem> normalizeNotificationRows(const QList<NotificationRow> &rows);
    //! The event one row change gives a stream of `workspaceID` and `userID`, or none.
    [[nodiscard]] static std::optional<NotificationEvent> notificationEvent(
        const SupabaseRealtimePostgresChange &change, const QUuid &workspaceID, const QUuid &userID);

private:
    std::shared_ptr<SupabaseNotificationClient> m_client;
    SupabaseRealtimeEventStream m_realtimeEventStream;
    std::shared_ptr<Clock> m_clock;
};

} // namespace kavlo
