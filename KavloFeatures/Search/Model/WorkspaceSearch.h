#pragma once
//! The workspace search panel: its query, its results, the debounced refresh and the generation
//! that drops answers nobody waits for any more.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Services/SearchRepository.h"
#include "KavloFeatures/Search/Model/SearchResultsModel.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

// An answer is shown only while it is the latest request, the panel is open, the same workspace is
// selected and the trimmed query is unchanged; otherwise it (or its error) is dropped silently.
class WorkspaceSearch final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(bool isSearchPresented READ isSearchPresented WRITE setIsSearchPresented NOTIFY isSearchPresentedChanged)
    Q_PROPERTY(kavlo::SearchResultsModel *searchResults READ searchResults CONSTANT)

public:
    //! What the search reads of the model around it, asked afresh at each use.
    struct Host {
        std::function<bool()> isReady; //!< the phase is ready
        std::function<bool()> supportsWorkspaceSearch;
        std::function<std::optional<QUuid>()> selectedWorkspaceID;
        std::function<std::shared_ptr<SearchRepository>()> searchRepository;
        std::function<void(ToastState)> showToast;
    };

    //! The quiet time after the last keystroke before the search runs.
    static constexpr std::chrono::milliseconds debounceDelay { 250 };

    WorkspaceSearch(Clock &clock, Host host, QObject *parent = nullptr);

    [[nodiscard]] const QString &searchQuery() const noexcept { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    [[nodiscard]] bool isSearchPresented() const noexcept { return m_isSearchPresented; }
    void setIsSearchPresented(bool presented);
    [[nodiscard]] SearchResultsModel *searchResults() noexcept { return &m_results; }
    [[nodiscard]] int searchGeneration() const noexcept { return m_searchGeneration; }

    //! In a ready workspace with search: shows the panel and refreshes it at once.
    Q_INVOKABLE void presentSearch();
    //! One search for the current query (the recent results for a blank one).
    QCoro::Task<void> refreshSearch();
    //! Hides the panel, clears the query and drops answers in flight; the results stay.
    Q_INVOKABLE void dismissSearch();
    //! Runs one refresh 250 ms after the last call (while the panel is shown).
    Q_INVOKABLE void scheduleSearchRefresh();

    //! Cancels the debounced refresh; the handle stays (part of closing the transient chrome).
    void cancelScheduledSearchRefresh();
    //! Drops every answer in flight.
    void invalidateSearchRequests() { ++m_searchGeneration; }
    //! Forgets the results (the workspace they belong to is gone).
    void clearResults() { m_results.replace({}); }

signals:
    void searchQueryChanged();
    void isSearchPresentedChanged();

private:
    [[nodiscard]] bool isLatestSearchRequest(int generation, const QUuid &workspaceID, const QString &query) const;

    Clock &m_clock;
    Host m_host;
    QString m_searchQuery;
    bool m_isSearchPresented = false;
    int m_searchGeneration = 0;
    SearchResultsModel m_results;
    TaskHandle m_scheduledSearchRefreshTask;
    TaskScope m_tasks;
};

} // namespace kavlo
