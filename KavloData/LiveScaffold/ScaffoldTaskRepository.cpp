#include "KavloData/LiveScaffold/ScaffoldTaskRepository.h"

#include "KavloData/LiveScaffold/ScaffoldQuietStream.h"
#include "KavloData/LiveScaffold/ScaffoldUnavailable.h"

namespace kavlo {

using detail::scaffoldUnavailable;

namespace {

const QString projectManagementNotConnected
    = QStringLiteral("Project management is not connected in the live scaffold yet.");
const QString taskAttachmentsNotConnected
    = QStringLiteral("Task attachments are not connected in the live scaffold yet.");

} // namespace

ScaffoldTaskRepository::ScaffoldTaskRepository(std::shared_ptr<LiveScaffoldWorkspaceStore> store)
    : m_store(std::move(store))
{
    Q_ASSERT(m_store);
}

QCoro::Task<QList<Project>> ScaffoldTaskRepository::projects(QUuid workspaceID, std::stop_token)
{
    co_return m_store->projects(workspaceID);
}

QCoro::Task<Project> ScaffoldTaskRepository::createProject(QUuid, ProjectDraft)
{
    co_return scaffoldUnavailable<Project>(projectManagementNotConnected);
}

QCoro::Task<Project> ScaffoldTaskRepository::updateProject(QUuid, QUuid, ProjectDraft)
{
    co_return scaffoldUnavailable<Project>(projectManagementNotConnected);
}

QCoro::Task<> ScaffoldTaskRepository::deleteProject(QUuid, QUuid)
{
    co_return scaffoldUnavailable(projectManagementNotConnected);
}

QCoro::Task<QList<Task>> ScaffoldTaskRepository::tasks(QUuid, std::stop_token)
{
    co_return QList<Task>();
}

QCoro::Task<Task> ScaffoldTaskRepository::update(Task)
{
    co_return scaffoldUnavailable<Task>(QStringLiteral("Task persistence is not connected in the live scaffold yet."));
}

QCoro::Task<Task> ScaffoldTaskRepository::createTask(TaskDraft)
{
    co_return scaffoldUnavailable<Task>(QStringLiteral("Task creation is not connected in the live scaffold yet."));
}

QCoro::Task<> ScaffoldTaskRepository::deleteTask(QUuid, QUuid)
{
    co_return scaffoldUnavailable(QStringLiteral("Task deletion is not connected in the live scaffold yet."));
}

QCoro::Task<QList<TaskAttachment>> ScaffoldTaskRepository::taskAttachments(QUuid, QUuid)
{
    co_return scaffoldUnavailable<QList<TaskAttachment>>(taskAttachmentsNotConnected);
}

QCoro::Task<TaskAttachment> ScaffoldTaskRepository::persistTaskAttachment(TaskAttachment, QUuid, QUuid)
{
    co_return scaffoldUnavailable<TaskAttachment>(taskAttachmentsNotConnected);
}

QCoro::Task<QList<TaskActivityEntry>> ScaffoldTaskRepository::taskActivityEntries(QUuid, QUuid, int)
{
    co_return scaffoldUnavailable<QList<TaskActivityEntry>>(
        QStringLiteral("Task activity is not connected in the live scaffold yet."));
}

AsyncStream<TaskEvent> ScaffoldTaskRepository::taskEvents(QUuid, std::optional<QList<Task>>)
{
    return detail::scaffoldQuietStream<TaskEvent>();
}

} // namespace kavlo
