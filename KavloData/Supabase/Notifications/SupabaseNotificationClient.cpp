// Search, notification and push-device calls of the live client.

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"

#include <algorithm>
#include <utility>

namespace kavlo {

namespace {

SupabaseDataCall procedureCall(const QString &name, QByteArray body)
{
    SupabaseDataCall call;
    call.path = QStringLiteral("rest/v1/rpc/") + name;
    call.method = QStringLiteral("POST");
    call.body = std::move(body);
    return call;
}

} // namespace

QCoro::Task<QList<WorkspaceSearchRow>> SupabaseLiveClient::workspaceRecentSearchRows(
    QUuid workspaceID, qint64 limit, std::stop_token stopToken)
{
    WorkspaceRecentSearchRPCRequest request;
    request.workspaceID = workspaceID;
    request.resultLimit = limit;
    SupabaseDataCall call = procedureCall(QStringLiteral("workspace_recent_search"), encodeWireBody(request));
    // The procedure ranks; the rows keep the order of the answer.
    co_return co_await SupabaseDataCall::decoded<QList<WorkspaceSearchRow>>(
        shared_from_this(), std::move(call), stopToken);
}

QCoro::Task<QList<WorkspaceSearchRow>> SupabaseLiveClient::workspaceSearchRows(
    QString query, QUuid workspaceID, qint64 limit, std::stop_token stopToken)
{
    WorkspaceSearchRPCRequest request;
    request.workspaceID = workspaceID;
    request.searchQuery = std::move(query);
    request.resultLimit = limit;
    SupabaseDataCall call = procedureCall(QStringLiteral("workspace_search"), encodeWireBody(request));
    co_return co_await SupabaseDataCall::decoded<QList<WorkspaceSearchRow>>(
        shared_from_this(), std::move(call), stopToken);
}

QCoro::Task<QList<NotificationRow>> SupabaseLiveClient::notificationRows(
    QUuid workspaceID, qint64 limit, std::stop_token stopToken)
{
    SupabaseDataCall call;
    call.path = QStringLiteral("rest/v1/notifications");
    // Unread first, then newest, then id: three separate "order" items.
    call.queryItems = { { QStringLiteral("select"), QStringLiteral("*") },
        { QStringLiteral("workspace_id"), QStringLiteral("eq.") + lowercaseUUIDString(workspaceID) },
        { QStringLiteral("order"), QStringLiteral("is_read.asc") },
        { QStringLiteral("order"), QStringLiteral("created_at.desc") },
        { QStringLiteral("order"), QStringLiteral("id.asc") },
        { QStringLiteral("limit"), QString::number(std::max<qint64>(limit, 1)) } };
    co_return co_await SupabaseDataCall::decoded<QList<NotificationRow>>(
        shared_from_this(), std::move(call), stopToken);
}

QCoro::Task<void> SupabaseLiveClient::markAllNotificationsRead(QUuid workspaceID, std::stop_token stopToken)
{
    SupabaseDataCall call = procedureCall(QStringLiteral("mark_all_notifications_read"),
        encodeWireBody(MarkAllNotificationsReadRPCRequest { workspaceID }));
    // Any body, an empty one included, is success.
    co_await SupabaseDataCall::send(shared_from_this(), std::move(call), stopToken);
}

QCoro::Task<void> SupabaseLiveClient::markNotificationsRead(
    QUuid workspaceID, QString destinationKind, std::optional<QUuid> destinationID, std::stop_token stopToken)
{
    MarkNotificationsReadForDestinationRPCRequest request;
    request.workspaceID = workspaceID;
    request.destinationKind = destinationKind.trimmed().toLower();
    request.destinationID = destinationID;
    SupabaseDataCall call
        = procedureCall(QStringLiteral("mark_notifications_read_for_destination"), encodeWireBody(request));
    co_await SupabaseDataCall::send(shared_from_this(), std::move(call), stopToken);
}

QCoro::Task<void> SupabaseLiveClient::upsertNotificationDevice(QString token, QString platform,
    std::optional<QString> appBundleID, std::optional<QUuid> workspaceID, bool pushEnabled, std::stop_token stopToken)
{
    NotificationDeviceUpsertRPCRequest request;
    request.deviceToken = std::move(token);
    request.devicePlatform = std::move(platform);
    request.appBundleID = std::move(appBundleID);
    request.workspaceID = workspaceID;
    request.pushEnabled = pushEnabled;
    SupabaseDataCall call = procedureCall(QStringLiteral("upsert_notification_device"), encodeWireBody(request));
    co_await SupabaseDataCall::send(shared_from_this(), std::move(call), stopToken);
}

} // namespace kavlo
