#pragma once
//! A search repository whose every answer waits for the test: it records each request and hands
//! back a gate per call.

#include "KavloCore/Services/SearchRepository.h"
#include "tests/KavloFeatures/Support/Gate.h"

#include <QList>

namespace kavlo::test {

class FakeSearchRepository final : public SearchRepository {
public:
    struct Call {
        QString query; //!< empty for a request of the recent results
        QUuid workspaceID;
        std::shared_ptr<Gate<QList<SearchResult>>> answer;
    };

    QCoro::Task<QList<SearchResult>> recent(QUuid workspaceID, std::stop_token = {}) override
    {
        return answer(QString(), workspaceID);
    }
    QCoro::Task<QList<SearchResult>> search(QString query, QUuid workspaceID) override
    {
        return answer(std::move(query), workspaceID);
    }

    QList<Call> calls;

private:
    QCoro::Task<QList<SearchResult>> answer(QString query, QUuid workspaceID)
    {
        auto gate = std::make_shared<Gate<QList<SearchResult>>>();
        calls.append({ query, workspaceID, gate });
        co_return co_await gate->wait();
    }
};

//! One search hit whose title tells the answers apart.
inline SearchResult searchHit(const QUuid &workspaceID, const QString &title)
{
    return SearchResult(std::nullopt, workspaceID, SearchResultKind::conversation, title, QStringLiteral("subtitle"),
        SearchResultDestination::dashboard());
}

} // namespace kavlo::test
