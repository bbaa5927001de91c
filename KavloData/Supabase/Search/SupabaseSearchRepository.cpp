/*
 * Answers recent-item and search requests by asking the search client for rows and converting them
 * to results. Both paths end in the same normalization, which drops unusable rows and fills gaps
 * in the others. A blank search takes the recent path instead. The client and the random id source
 * are set at construction and not replaced afterwards.
 */
#include "KavloData/Supabase/Search/SupabaseSearchRepository.h"

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Search/SupabaseSearchClient.h"
#include "KavloData/Supabase/Support/RepositoryText.h"

#include <utility>

namespace kavlo {

SupabaseSearchRepository::SupabaseSearchRepository(
    std::shared_ptr<SupabaseSearchClient> client, RandomIDSource randomID)
    : m_client(std::move(client))
    , m_randomID(randomID ? std::move(randomID) : RandomIDSource([] { return QUuid::createUuid(); }))
{
}

QCoro::Task<QList<SearchResult>> SupabaseSearchRepository::recent(QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseSearchClient> client = m_client;
    QCoro::Task<QList<WorkspaceSearchRow>> reading
        = client->workspaceRecentSearchRows(workspaceID, recentLimit, std::move(stopToken));
    const QList<WorkspaceSearchRow> rows = co_await std::move(reading);
    co_return normalizeSearchRows(rows, workspaceID);
}

QCoro::Task<QList<SearchResult>> SupabaseSearchRepository::search(QString query, QUuid workspaceID)
{
    const std::shared_ptr<SupabaseSearchClient> client = m_client;
    QString trimmed = query.trimmed();
    // A query of only spaces lands here and gets up to 20 recent items rather than 40 matches; no
    // stop token is passed on.
    if (trimmed.isEmpty())
        co_return co_await recent(workspaceID);
    const QList<WorkspaceSearchRow> rows
        = co_await client->workspaceSearchRows(std::move(trimmed), workspaceID, searchLimit);
    co_return normalizeSearchRows(rows, workspaceID);
}

QList<SearchResult> SupabaseSearchRepository::normalizeSearchRows(
    const QList<WorkspaceSearchRow> &rows, const QUuid &fallbackWorkspaceID) const
{
    QList<SearchResult> results;
    results.reserve(rows.size());
    for (const WorkspaceSearchRow &row : rows) {
        const std::optional<SearchResultKind> kind = row.resolvedKind();
        // Skipping with `continue` leaves the remaining rows in their relative order, and nothing
        // sorts them afterwards.
        if (!kind)
            continue;
        std::optional<SearchResultDestination> destination = row.resolvedDestination();
        if (!destination)
            continue;
        QString title = detail::trimmedOr(row.title, QString());
        // A missing title and one of only spaces both end up empty here and get the default for
        // their kind.
        if (title.isEmpty())
            title = defaultTitle(*kind, row.sourceID);
        results.append(SearchResult(nonEmpty(row.id), row.workspaceID.value_or(fallbackWorkspaceID), *kind,
            std::move(title), row.subtitle ? row.subtitle->trimmed() : QString(), std::move(*destination)));
    }
    return results;
}

QString SupabaseSearchRepository::defaultTitle(SearchResultKind kind, const std::optional<QUuid> &sourceID) const
{
    switch (kind) {
    case SearchResultKind::conversation:
        // The random source is called only without a source id; normalizing such an untitled row
        // again therefore gives it a different title.
        return QStringLiteral("Conversation ") + shortUUIDString(sourceID ? *sourceID : m_randomID());
    case SearchResultKind::task:
        return QStringLiteral("Task ") + shortUUIDString(sourceID ? *sourceID : m_randomID());
    case SearchResultKind::person:
        return QStringLiteral("Workspace member");
    case SearchResultKind::workspace:
        return QStringLiteral("Workspace");
    }
    // Reached only for a value outside the enumerators, since every case above returns.
    return QStringLiteral("Workspace");
}

} // namespace kavlo
