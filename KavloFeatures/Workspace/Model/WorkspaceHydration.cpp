#include "KavloFeatures/Workspace/Model/WorkspaceHydration.h"

#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Workspace/Model/WorkspaceSnapshotLoader.h"

#include <QPointer>

namespace kavlo {

WorkspaceHydration::WorkspaceHydration(
    WorkspaceHydrationParts parts, WorkspaceHydrationSources sources, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_sources(std::move(sources))
{
}

WorkspaceHydration::~WorkspaceHydration()
{
    cancelAll();
}

void WorkspaceHydration::start(QUuid workspaceID, int reloadGeneration)
{
    const QPointer<WorkspaceHydration> self(this);
    m_hydration = m_tasks.start([self, workspaceID, reloadGeneration](std::stop_token stop) -> QCoro::Task<void> {
        if (self)
            co_await self->hydrate(workspaceID, reloadGeneration, stop);
    });
}

void WorkspaceHydration::cancel()
{
    m_hydration.cancel();
    m_hydration = {};
}

void WorkspaceHydration::cancelAll()
{
    m_tasks.cancelAll();
    cancel();
}

QCoro::Task<void> WorkspaceHydration::hydrate(QUuid workspaceID, int reloadGeneration, std::stop_token stopToken)
{
    const QPointer<WorkspaceHydration> self(this);
    const KavloServiceContainer services = m_sources.services();
    // The conversations still without a first page: every one but the one on screen, which came
    // with the first install (or which the chat has loaded since).
    const std::optional<QUuid> selected = m_sources.shownConversation();
    QList<Conversation> deferred;
    for (const Conversation &conversation : m_parts.chat->conversations()->conversations()) {
        if (conversation.id() != selected && !m_parts.chat->isFirstPageLoaded(conversation.id()))
            deferred.append(conversation);
    }
    QCoro::Task<DeferredWorkspaceData> fetch
        = WorkspaceSnapshotLoader::deferredData(services, workspaceID, deferred, stopToken);
    const DeferredWorkspaceData data = co_await std::move(fetch);

    // Installed only while this load is still the current one, with no wait from here on.
    if (!self || stopToken.stop_requested() || !self->m_sources.isCurrentLoad(reloadGeneration, workspaceID))
        co_return;
    if (data.pages)
        self->mergeFirstPages(*data.pages);
    else
        self->preloadFirstPagesInBackground(deferred, reloadGeneration, workspaceID);
    if (data.projects)
        self->m_parts.tasks->installProjects(*data.projects);
    // Installing repairs the task selection and reloads the selected task's details.
    if (data.tasks)
        self->m_parts.tasks->installTasks(*data.tasks);
    if (data.notifications)
        emit self->notificationsLoaded(*data.notifications);
    if (data.recentSearchResults)
        self->m_parts.search->searchResults()->replace(*data.recentSearchResults);
}

void WorkspaceHydration::preloadFirstPagesInBackground(
    QList<Conversation> conversations, int reloadGeneration, QUuid workspaceID)
{
    // One more try for the pages the hydration could not load, on its own; it ends quietly when it
    // fails too, and its pages are dropped when another load or workspace came meanwhile.
    const QPointer<WorkspaceHydration> self(this);
    m_tasks.start([self, conversations, reloadGeneration, workspaceID](std::stop_token stop) -> QCoro::Task<void> {
        if (!self)
            co_return;
        const KavloServiceContainer services = self->m_sources.services();
        QCoro::Task<std::optional<QHash<QUuid, MessagePage>>> loading
            = WorkspaceSnapshotLoader::firstPagesIfAvailable(services.conversationRepository(), conversations, stop);
        const std::optional<QHash<QUuid, MessagePage>> pages = co_await std::move(loading);
        if (!pages || !self || stop.stop_requested() || !self->m_sources.isCurrentLoad(reloadGeneration, workspaceID))
            co_return;
        self->mergeFirstPages(*pages);
    });
}

void WorkspaceHydration::mergeFirstPages(const QHash<QUuid, MessagePage> &pages)
{
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        // A first page the chat loaded meanwhile (the user opened the conversation) is newer than
        // this one, and older pages may hang off it: merging this one over it would bring back
        // stale copies and reset its paging. The chat's page merge keeps what live updates added.
        if (!m_parts.chat->isFirstPageLoaded(it.key()))
            m_parts.chat->mergeFirstPage(it.key(), it.value());
    }
    if (!pages.isEmpty())
        emit firstPagesMerged();
}

} // namespace kavlo
