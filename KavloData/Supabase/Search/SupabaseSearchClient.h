#pragma once
//! The live backend's workspace search calls.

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
class SupabaseSearchClient final : public std::enable_shared_from_this<SupabaseSearchClient> {
public:
    //! The calls over `core`, which holds the session and sends every request.
    [[nodiscard]] static std::shared_ptr<SupabaseSearchClient> create(std::shared_ptr<SupabaseLiveClient> core);

    [[nodiscard]] const std::shared_ptr<SupabaseLiveClient> &core() const noexcept { return m_core; }

    //! The workspace's recent items, in the procedure's order.
    QCoro::Task<QList<WorkspaceSearchRow>> workspaceRecentSearchRows(
        QUuid workspaceID, qint64 limit, std::stop_token stopToken = {});
    //! The workspace's items matching `query`, in the procedure's order.
    QCoro::Task<QList<WorkspaceSearchRow>> workspaceSearchRows(
        QString query, QUuid workspaceID, qint64 limit, std::stop_token stopToken = {});

private:
    explicit SupabaseSearchClient(std::shared_ptr<SupabaseLiveClient> core);

    std::shared_ptr<SupabaseLiveClient> m_core;
};

} // namespace kavlo
