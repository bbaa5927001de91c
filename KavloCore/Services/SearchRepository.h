#pragma once
//! Workspace search: the service interface every backend implements.

#include "KavloCore/Domain/SearchResult.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <stop_token>

namespace kavlo {

class SearchRepository {
public:
    SearchRepository() = default;
    virtual ~SearchRepository() = default;
    Q_DISABLE_COPY_MOVE(SearchRepository)

    //! What the search shows before anything is typed.
    virtual QCoro::Task<QList<SearchResult>> recent(QUuid workspaceID, std::stop_token stopToken = {}) = 0;
    //! The results for `query` as typed, in the order to show.
    virtual QCoro::Task<QList<SearchResult>> search(QString query, QUuid workspaceID) = 0;
};

} // namespace kavlo
