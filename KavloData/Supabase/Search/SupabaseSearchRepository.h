#pragma once
//! Recent items and workspace search on the live backend.

#include "KavloCore/Services/SearchRepository.h"
#include "KavloData/Supabase/Wire/SearchNotificationRecords.h"

#include <QList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

class SupabaseSearchClient;

// The backend's procedures match and rank; this repository decides what is asked (the limits, a
// blank query) and which result rows are usable: rows of an unknown kind or without a destination
// are left out silently, and the rest keep the backend's order. Errors of the client pass through.
class SupabaseSearchRepository final : public SearchRepository {
public:
    //! The number of recent items asked for, also for a blank query.
    static constexpr qint64 recentLimit = 20;
    //! The number of search results asked for.
    static constexpr qint64 searchLimit = 40;

    using RandomIDSource = std::function<QUuid()>;

    //! `randomID` names untitled rows that carry no source id (random UUIDs when none is given).
    explicit SupabaseSearchRepository(std::shared_ptr<SupabaseSearchClient> client, RandomIDSource randomID = {});

    [[nodiscard]] const std::shared_ptr<SupabaseSearchClient> &client() const noexcept { return m_client; }

    QCoro::Task<QList<SearchResult>> recent(QUuid workspaceID, std::stop_token stopToken = {}) override;
    //! A query that is blank once trimmed answers with the recent items; any other is sent trimmed,
    //! its letter case unchanged.
    QCoro::Task<QList<SearchResult>> search(QString query, QUuid workspaceID) override;

    //! The usable rows as results, in their order. A row without workspace takes
    //! `fallbackWorkspaceID`; a row without id gets the id derived from its other fields.
    [[nodiscard]] QList<SearchResult> normalizeSearchRows(
        const QList<WorkspaceSearchRow> &rows, const QUuid &fallbackWorkspaceID) const;
    //! "Conversation <short id>", "Task <short id>", "Workspace member" or "Workspace". The short
    //! id is that of `sourceID`, or of a fresh random id when there is none.
    [[nodiscard]] QString defaultTitle(SearchResultKind kind, const std::optional<QUuid> &sourceID) const;

private:
    std::shared_ptr<SupabaseSearchClient> m_client;
    RandomIDSource m_randomID;
};

} // namespace kavlo
