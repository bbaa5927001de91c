#pragma once
//! The live backend's notification calls: the user's notifications, their read marks and the push device registration.

#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Wire/SearchNotificationRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo {

// Like every area client, it holds nothing but the core: each call goes through the core's
// authenticated wrapper (one shared token refresh, the same answer limits and error mapping), and
// every coroutine keeps the core alive for as long as it runs.
class SupabaseNotificationClient final : public std::enable_shared_from_this<SupabaseNotificationClient> {
public:
    //! The calls over `core`, which holds the session and sends every request.
    [[nodiscard]] static std::shared_ptr<SupabaseNotificationClient> create(std::shared_ptr<SupabaseLiveClient> core);

    [[nodiscard]] const std::shared_ptr<SupabaseLiveClient> &core() const noexcept { return m_core; }

    //! The user's notifications in the workspace: unread first, then newest, then id; at most
    //! `limit` (at least one is asked for).
    QCoro::Task<QList<NotificationRow>> notificationRows(
        QUuid workspaceID, qint64 limit, std::stop_token stopToken = {});
    //! The user's notifications in the workspace with those ids (as many as the backend still holds),
    //! read in as many requests as the ids need.
    QCoro::Task<QList<NotificationRow>> notificationRowsWithIDs(
        QUuid workspaceID, QList<QUuid> ids, std::stop_token stopToken = {});
    QCoro::Task<void> markAllNotificationsRead(QUuid workspaceID, std::stop_token stopToken = {});
    //! Marks read the notifications that lead to one destination (kind trimmed and lower-cased).
    QCoro::Task<void> markNotificationsRead(
        QUuid workspaceID, QString destinationKind, std::optional<QUuid> destinationID, std::stop_token stopToken = {});
    //! Registers the device for push; absent optional values are left out of the body.
    QCoro::Task<void> upsertNotificationDevice(QString token, QString platform, std::optional<QString> appBundleID,
        std::optional<QUuid> workspaceID, bool pushEnabled, std::stop_token stopToken = {});

private:
    explicit SupabaseNotificationClient(std::shared_ptr<SupabaseLiveClient> core);

    std::shared_ptr<SupabaseLiveClient> m_core;
};

} // namespace kavlo
