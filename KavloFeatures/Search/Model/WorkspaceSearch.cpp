/*
 * Runs the workspace search behind a panel: presenting it searches at once, while scheduled
 * refreshes wait for a pause first. An empty query asks for recent results instead. Searches
 * already sent are not cancelled when a newer one starts; each takes a generation number and its
 * answer is dropped unless it is still the latest. Dismissing raises that number as well, so late
 * answers cannot fill a closed panel.
 */
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"

#include "KavloCore/Foundation/FailureDescription.h"

#include <QPointer>

namespace kavlo {

WorkspaceSearch::WorkspaceSearch(Clock &clock, Host host, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_host(std::move(host))
{
}

void WorkspaceSearch::setSearchQuery(const QString &query)
{
    if (m_searchQuery == query)
        return;
    m_searchQuery = query;
    emit searchQueryChanged();
}

void WorkspaceSearch::setIsSearchPresented(bool presented)
{
    if (m_isSearchPresented == presented)
        return;
    m_isSearchPresented = presented;
    emit isSearchPresentedChanged();
}

void WorkspaceSearch::presentSearch()
{
    if (!m_host.isReady() || !m_host.supportsWorkspaceSearch())
        return;
    // Must come before the refresh, since an answer is accepted only while the panel is presented.
    setIsSearchPresented(true);
    // The immediate refresh below replaces a delayed one, which would repeat the same search.
    m_scheduledSearchRefreshTask.cancel();
    QPointer<WorkspaceSearch> self(this);
    m_tasks.start([self](std::stop_token) -> QCoro::Task<void> {
        if (self)
            co_await self->refreshSearch();
    });
}

QCoro::Task<void> WorkspaceSearch::refreshSearch()
{
    if (!m_host.isReady() || !m_host.supportsWorkspaceSearch())
        co_return;
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID)
        co_return;
    const QString query = m_searchQuery.trimmed();
    // If request 4 answers after request 5 has started, 4 no longer equals the member and its
    // answer is discarded.
    const int generation = ++m_searchGeneration;
    const std::shared_ptr<SearchRepository> repository = m_host.searchRepository();
    QPointer<WorkspaceSearch> self(this);
    QList<SearchResult> answer;
    try {
        if (query.isEmpty())
            answer = co_await repository->recent(*workspaceID);
        else
            answer = co_await repository->search(query, *workspaceID);
    } catch (const std::exception &) {
        // An outdated request fails silently; a toast would report a search the user has already
        // replaced or closed.
        if (!self || !self->isLatestSearchRequest(generation, *workspaceID, query))
            co_return;
        self->m_host.showToast(ToastState::after(QStringLiteral("Search failed"),
            failureDescription(std::current_exception()), QStringLiteral("magnifyingglass"), std::chrono::seconds(6)));
        co_return;
    }
    if (!self || !self->isLatestSearchRequest(generation, *workspaceID, query))
        co_return;
    self->m_results.replace(std::move(answer));
}

void WorkspaceSearch::dismissSearch()
{
    m_scheduledSearchRefreshTask.cancel();
    ++m_searchGeneration;
    // Hidden before the query is cleared, so a scheduleSearchRefresh call made in response to the
    // query change returns early.
    setIsSearchPresented(false);
    setSearchQuery(QString());
}

void WorkspaceSearch::scheduleSearchRefresh()
{
    if (!m_host.isReady() || !m_isSearchPresented || !m_host.supportsWorkspaceSearch())
        return;
    // Each call restarts the delay, so a run of quick edits ends in one search, after the last of
    // them.
    m_scheduledSearchRefreshTask.cancel();
    QPointer<WorkspaceSearch> self(this);
    m_scheduledSearchRefreshTask = m_tasks.start([self](std::stop_token stop) -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->m_clock.sleep(debounceDelay, stop);
        // The wait may end because a newer schedule or a dismissal cancelled it, and then no
        // search may start.
        if (self && !stop.stop_requested())
            co_await self->refreshSearch();
    });
}

void WorkspaceSearch::cancelScheduledSearchRefresh()
{
    m_scheduledSearchRefreshTask.cancel();
}

// The generation alone misses edits and workspace switches that have not started a new search yet,
// so both are compared too. The query is trimmed as in refreshSearch: adding a trailing space
// keeps the answer valid.
bool WorkspaceSearch::isLatestSearchRequest(int generation, const QUuid &workspaceID, const QString &query) const
{
    return generation == m_searchGeneration && m_isSearchPresented && m_host.selectedWorkspaceID() == workspaceID
        && m_searchQuery.trimmed() == query;
}

} // namespace kavlo
