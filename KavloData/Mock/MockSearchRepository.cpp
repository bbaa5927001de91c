/*
 * Passes recent-search and query requests to the shared preview store from coroutines; the stop
 * token of recent is unnamed and not consulted.
 */
#include "KavloData/Mock/MockSearchRepository.h"

namespace kavlo {

MockSearchRepository::MockSearchRepository(std::shared_ptr<KavloMockStore> store)
    : m_store(std::move(store))
{
    Q_ASSERT(m_store);
}

QCoro::Task<QList<SearchResult>> MockSearchRepository::recent(QUuid workspaceID, std::stop_token)
{
    co_return m_store->recentSearches(workspaceID);
}

QCoro::Task<QList<SearchResult>> MockSearchRepository::search(QString query, QUuid workspaceID)
{
    co_return m_store->search(query, workspaceID);
}

} // namespace kavlo
