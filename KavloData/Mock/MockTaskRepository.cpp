/*
 * Forwards project, task, attachment and activity calls to one shared preview store and keeps no
 * data of its own. Apart from the event stream, the operations are coroutines, so an exception the
 * store throws inside one reaches the caller when the task is awaited. The stream is set up by a
 * plain call.
 */
#include "KavloData/Mock/MockTaskRepository.h"

#include "KavloData/StoreCore/StoreEventRelay.h"
#include "KavloData/StoreCore/StoreStreamBaselines.h"

namespace kavlo {

MockTaskRepository::MockTaskRepository(std::shared_ptr<KavloMockStore> store)
    : m_store(std::move(store))
{
    Q_ASSERT(m_store);
}

QCoro::Task<QList<Project>> MockTaskRepository::projects(QUuid workspaceID, std::stop_token)
{
    co_return m_store->projects(workspaceID);
}

QCoro::Task<Project> MockTaskRepository::createProject(QUuid workspaceID, ProjectDraft draft)
{
    co_return m_store->createProject(workspaceID, draft);
}

QCoro::Task<Project> MockTaskRepository::updateProject(QUuid projectID, QUuid workspaceID, ProjectDraft draft)
{
    co_return m_store->updateProject(projectID, workspaceID, draft);
}

QCoro::Task<> MockTaskRepository::deleteProject(QUuid projectID, QUuid workspaceID)
{
    m_store->deleteProject(projectID, workspaceID);
    // Without a co_return the body would be no coroutine, and nothing would produce the
    // QCoro::Task it is declared to return.
    co_return;
}

QCoro::Task<QList<Task>> MockTaskRepository::tasks(QUuid workspaceID, std::stop_token)
{
    // The stop token is unnamed: the list is read in one call, with no point at which to stop.
    co_return m_store->tasks(workspaceID);
}

QCoro::Task<Task> MockTaskRepository::update(Task task)
{
    co_return m_store->update(task);
}

QCoro::Task<Task> MockTaskRepository::createTask(TaskDraft draft)
{
    co_return m_store->createTask(draft);
}

QCoro::Task<> MockTaskRepository::deleteTask(QUuid taskID, QUuid workspaceID)
{
    m_store->deleteTask(taskID, workspaceID);
    co_return;
}

QCoro::Task<QList<TaskAttachment>> MockTaskRepository::taskAttachments(QUuid taskID, QUuid workspaceID)
{
    co_return m_store->taskAttachments(taskID, workspaceID);
}

QCoro::Task<TaskAttachment> MockTaskRepository::persistTaskAttachment(
    TaskAttachment attachment, QUuid taskID, QUuid workspaceID)
{
    co_return m_store->persistTaskAttachment(attachment, taskID, workspaceID);
}

QCoro::Task<QList<TaskActivityEntry>> MockTaskRepository::taskActivityEntries(
    QUuid taskID, QUuid workspaceID, int limit)
{
    co_return m_store->taskActivityEntries(taskID, workspaceID, limit);
}

AsyncStream<TaskEvent> MockTaskRepository::taskEvents(QUuid workspaceID, std::optional<QList<Task>> knownTasks)
{
    // The subscription is taken as an argument, so it exists before the lambda reads the current
    // tasks. No knownTasks means no catch-up events; an empty list is a real baseline to compare
    // with.
    return detail::relayStoreEventsFrom(m_store, m_store->taskEvents(workspaceID), [&] {
        return knownTasks ? detail::taskChangesSince(*knownTasks, m_store->tasks(workspaceID)) : QList<TaskEvent>();
    });
}

} // namespace kavlo
