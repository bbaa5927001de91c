/*
 * Gives the project operations default bodies that ignore their arguments and fail with the
 * operation's name.
 */
#include "KavloCore/Services/TaskRepository.h"

#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"

namespace kavlo {

using detail::unsupportedOperation;

QCoro::Task<Project> TaskRepository::createProject(QUuid, ProjectDraft)
{
    // `co_return` makes this a coroutine, so the throw is held in the task until awaited.
    co_return unsupportedOperation<Project>(QStringLiteral("Project creation"));
}

QCoro::Task<Project> TaskRepository::updateProject(QUuid, QUuid, ProjectDraft)
{
    co_return unsupportedOperation<Project>(QStringLiteral("Project updates"));
}

QCoro::Task<> TaskRepository::deleteProject(QUuid, QUuid)
{
    co_return unsupportedOperation(QStringLiteral("Project deletion"));
}

} // namespace kavlo
