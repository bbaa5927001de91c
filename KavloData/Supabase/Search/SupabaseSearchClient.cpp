// Workspace search calls of the live backend.

#include "KavloData/Supabase/Search/SupabaseSearchClient.h"

#include "KavloData/Supabase/Client/SupabaseDataCall.h"

#include <utility>

namespace kavlo {

std::shared_ptr<SupabaseSearchClient> SupabaseSearchClient::create(std::shared_ptr<SupabaseLiveClient> core)
{
    // The constructor is private, so `std::make_shared` could not reach it; the object is created
    // here and handed straight to its owner.
    return std::shared_ptr<SupabaseSearchClient>(new SupabaseSearchClient(std::move(core)));
}

SupabaseSearchClient::SupabaseSearchClient(std::shared_ptr<SupabaseLiveClient> core)
    : m_core(std::move(core))
{
}

QCoro::Task<QList<WorkspaceSearchRow>> SupabaseSearchClient::workspaceRecentSearchRows(
    QUuid workspaceID, qint64 limit, std::stop_token stopToken)
{
    WorkspaceRecentSearchRPCRequest request;
    request.workspaceID = workspaceID;
    request.resultLimit = limit;
    // The request is encoded before the first suspension, so the call owns its body and no longer
    // depends on `request`.
    SupabaseDataCall call
        = SupabaseDataCall::procedure(QStringLiteral("workspace_recent_search"), encodeWireBody(request));
    // The procedure ranks; the rows keep the order of the answer.
    co_return co_await SupabaseDataCall::decoded<QList<WorkspaceSearchRow>>(m_core, std::move(call), stopToken);
}

QCoro::Task<QList<WorkspaceSearchRow>> SupabaseSearchClient::workspaceSearchRows(
    QString query, QUuid workspaceID, qint64 limit, std::stop_token stopToken)
{
    WorkspaceSearchRPCRequest request;
    request.workspaceID = workspaceID;
    // The text goes out as given, blank or not; `SupabaseSearchRepository::search` trims it and
    // diverts blank queries beforehand.
    request.searchQuery = std::move(query);
    request.resultLimit = limit;
    SupabaseDataCall call = SupabaseDataCall::procedure(QStringLiteral("workspace_search"), encodeWireBody(request));
    // Awaiting here keeps this frame, and the stop token in it, alive until the rows are decoded;
    // a failure is rethrown to the caller.
    co_return co_await SupabaseDataCall::decoded<QList<WorkspaceSearchRow>>(m_core, std::move(call), stopToken);
}

} // namespace kavlo
