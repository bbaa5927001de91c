// Notification and push-device calls of the live backend.

#include "KavloData/Supabase/Notifications/SupabaseNotificationClient.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Support/IDChunkedReads.h"

#include <algorithm>
#include <utility>

namespace kavlo {

// The constructor is private, which std::make_shared cannot reach, so the object is made with new
// and handed straight to a shared_ptr. Callers copy that pointer into their coroutines to keep the
// client alive across an await.
std::shared_ptr<SupabaseNotificationClient> SupabaseNotificationClient::create(std::shared_ptr<SupabaseLiveClient> core)
{
    return std::shared_ptr<SupabaseNotificationClient>(new SupabaseNotificationClient(std::move(core)));
}

SupabaseNotificationClient::SupabaseNotificationClient(std::shared_ptr<SupabaseLiveClient> core)
    : m_core(std::move(core))
{
}

QCoro::Task<QList<NotificationRow>> SupabaseNotificationClient::notificationRows(
    QUuid workspaceID, qint64 limit, std::stop_token stopToken)
{
    // The limit has a floor of one: a caller passing 0 or -3 sends limit=1, while 50 goes out
    // unchanged. The repository compares the number of rows it gets with the limit it passed, so a
    // different cap here would upset its test for a full page.
    SupabaseDataCall call;
    call.path = QStringLiteral("rest/v1/notifications");
    // Unread first, then newest, then id: three separate "order" items.
    call.queryItems = { { QStringLiteral("select"), QStringLiteral("*") },
        { QStringLiteral("workspace_id"), QStringLiteral("eq.") + lowercaseUUIDString(workspaceID) },
        { QStringLiteral("order"), QStringLiteral("is_read.asc") },
        { QStringLiteral("order"), QStringLiteral("created_at.desc") },
        { QStringLiteral("order"), QStringLiteral("id.asc") },
        { QStringLiteral("limit"), QString::number(std::max<qint64>(limit, 1)) } };
    co_return co_await SupabaseDataCall::decoded<QList<NotificationRow>>(m_core, std::move(call), stopToken);
}

QCoro::Task<QList<NotificationRow>> SupabaseNotificationClient::notificationRowsWithIDs(
    QUuid workspaceID, QList<QUuid> ids, std::stop_token stopToken)
{
    // Builds the request for one chunk of ids. The workspace id is captured by value and the
    // lambda lives in this coroutine's frame, so both last until the awaited read below is done.
    const auto callFor = [workspaceID](const QList<QUuid> &chunk) {
        SupabaseDataCall call;
        call.path = QStringLiteral("rest/v1/notifications");
        // No order or limit is asked for: the rows may be put together from several answers, so an
        // order within one answer would not hold for the whole. The repository sorts after joining
        // them with its first page.
        call.queryItems = { { QStringLiteral("select"), QStringLiteral("*") },
            { QStringLiteral("workspace_id"), QStringLiteral("eq.") + lowercaseUUIDString(workspaceID) },
            { QStringLiteral("id"), inFilter(chunk) } };
        return call;
    };
    co_return co_await decodedInIDChunks<NotificationRow>(m_core, std::move(ids), callFor, stopToken);
}

QCoro::Task<void> SupabaseNotificationClient::markAllNotificationsRead(QUuid workspaceID, std::stop_token stopToken)
{
    SupabaseDataCall call = SupabaseDataCall::procedure(QStringLiteral("mark_all_notifications_read"),
        encodeWireBody(MarkAllNotificationsReadRPCRequest { workspaceID }));
    // Any body, an empty one included, is success.
    co_await SupabaseDataCall::send(m_core, std::move(call), stopToken);
}

QCoro::Task<void> SupabaseNotificationClient::markNotificationsRead(
    QUuid workspaceID, QString destinationKind, std::optional<QUuid> destinationID, std::stop_token stopToken)
{
    MarkNotificationsReadForDestinationRPCRequest request;
    request.workspaceID = workspaceID;
    // The kind is normalized here, so " Task " is sent as "task" whoever calls. The id stays empty
    // for destinations that have none, such as the dashboard and the settings.
    request.destinationKind = destinationKind.trimmed().toLower();
    request.destinationID = destinationID;
    SupabaseDataCall call = SupabaseDataCall::procedure(
        QStringLiteral("mark_notifications_read_for_destination"), encodeWireBody(request));
    co_await SupabaseDataCall::send(m_core, std::move(call), stopToken);
}

QCoro::Task<void> SupabaseNotificationClient::upsertNotificationDevice(QString token, QString platform,
    std::optional<QString> appBundleID, std::optional<QUuid> workspaceID, bool pushEnabled, std::stop_token stopToken)
{
    // The token is sent exactly as received, with no trimming or blank check. The repository's
    // registerDeviceToken normalizes it first and does not call this for a token that normalizes
    // to nothing; another caller has to do the same.
    NotificationDeviceUpsertRPCRequest request;
    request.deviceToken = std::move(token);
    request.devicePlatform = std::move(platform);
    request.appBundleID = std::move(appBundleID);
    request.workspaceID = workspaceID;
    request.pushEnabled = pushEnabled;
    SupabaseDataCall call
        = SupabaseDataCall::procedure(QStringLiteral("upsert_notification_device"), encodeWireBody(request));
    co_await SupabaseDataCall::send(m_core, std::move(call), stopToken);
}

} // namespace kavlo
