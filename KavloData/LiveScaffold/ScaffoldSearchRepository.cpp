#include "KavloData/LiveScaffold/ScaffoldSearchRepository.h"

namespace kavlo {

QCoro::Task<QList<SearchResult>> ScaffoldSearchRepository::recent(QUuid, std::stop_token)
{
    co_return QList<SearchResult>();
}

QCoro::Task<QList<SearchResult>> ScaffoldSearchRepository::search(QString, QUuid)
{
    co_return QList<SearchResult>();
}

} // namespace kavlo
