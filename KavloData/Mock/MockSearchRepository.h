#pragma once
//! The preview workspace search, forwarded to the preview store.

#include "KavloCore/Services/SearchRepository.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <memory>

namespace kavlo {

// Never fails. The query goes to the store as typed: trimming and the empty-query rule are the
// store's.
class MockSearchRepository final : public SearchRepository {
public:
    explicit MockSearchRepository(std::shared_ptr<KavloMockStore> store);

    QCoro::Task<QList<SearchResult>> recent(QUuid workspaceID, std::stop_token stopToken = {}) override;
    QCoro::Task<QList<SearchResult>> search(QString query, QUuid workspaceID) override;

private:
    std::shared_ptr<KavloMockStore> m_store;
};

} // namespace kavlo
