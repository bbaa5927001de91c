#pragma once
//! The live scaffold's search: nothing to offer and nothing found.

#include "KavloCore/Services/SearchRepository.h"

namespace kavlo {

class ScaffoldSearchRepository final : public SearchRepository {
public:
    ScaffoldSearchRepository() = default;

    //! Empty.
    QCoro::Task<QList<SearchResult>> recent(QUuid workspaceID, std::stop_token stopToken = {}) override;
    //! Empty, whatever the query.
    QCoro::Task<QList<SearchResult>> search(QString query, QUuid workspaceID) override;
};

} // namespace kavlo
