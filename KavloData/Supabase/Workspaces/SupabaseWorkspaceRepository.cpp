/*
 * Forwards every workspace operation to the one shared client and hands back its result as it
 * came. Each operation copies the client pointer first, then awaits the client's task inside its
 * own coroutine, so the copy outlives the request. Operations that take a stop token start the
 * client's task as a separate step before awaiting it; the others await the call directly and
 * leave the client's token at its default. The only decision made here is which procedure path
 * archiving and restoring use.
 */
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceRepository.h"

#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"

#include <utility>

namespace kavlo {

// Each operation holds the client in its own frame, so a repository dropped while a call runs
// cannot take the client with it.

SupabaseWorkspaceRepository::SupabaseWorkspaceRepository(std::shared_ptr<SupabaseWorkspaceClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QList<Workspace>> SupabaseWorkspaceRepository::workspaces(QUuid userID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    // Started outside the co_await, for the stop token's sake (see sendMessage of the chat).
    QCoro::Task<QList<Workspace>> reading = client->workspaces(userID, std::move(stopToken));
    // A task is move-only, so it has to be moved into the await, and `reading` is spent
    // afterwards.
    co_return co_await std::move(reading);
}

QCoro::Task<QList<WorkspaceMembership>> SupabaseWorkspaceRepository::memberships(
    QUuid userID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    // The token is moved into the client's task, the only place it is used, so a stop request acts
    // there and not in this wrapper.
    QCoro::Task<QList<WorkspaceMembership>> reading = client->memberships(userID, std::move(stopToken));
    co_return co_await std::move(reading);
}

QCoro::Task<QList<UserProfile>> SupabaseWorkspaceRepository::members(QUuid workspaceID)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    // Awaited, not returned as a bare task: returning it would end this function and drop the
    // `client` copy while the request may still run. The default stop token has no stop source, so
    // this read cannot be stopped by the caller.
    co_return co_await client->members(workspaceID);
}

QCoro::Task<QList<WorkspaceMember>> SupabaseWorkspaceRepository::workspaceMembers(
    QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    QCoro::Task<QList<WorkspaceMember>> reading = client->workspaceMembers(workspaceID, std::move(stopToken));
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> SupabaseWorkspaceRepository::inviteToken(QUuid workspaceID)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    co_return co_await client->inviteToken(workspaceID);
}

QCoro::Task<WorkspaceMember> SupabaseWorkspaceRepository::updateMemberRole(
    QUuid workspaceID, QUuid memberID, WorkspaceRole role)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    // The member returned carries the role the backend stored, which may differ from `role`.
    co_return co_await client->updateMemberRole(workspaceID, memberID, role);
}

QCoro::Task<> SupabaseWorkspaceRepository::removeMember(QUuid workspaceID, QUuid memberID)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    // Without the co_await the client's failure would be lost and this task could finish before
    // the removal does.
    co_await client->removeMember(workspaceID, memberID);
}

QCoro::Task<> SupabaseWorkspaceRepository::leaveWorkspace(QUuid workspaceID)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    co_await client->leaveWorkspace(workspaceID);
}

// Archiving and restoring are one client operation; the repository chooses the procedure.

QCoro::Task<Workspace> SupabaseWorkspaceRepository::archiveWorkspace(QUuid workspaceID)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    // The client sends this path as given, so it must be the full one with the "rest/v1/rpc/"
    // prefix, not just the procedure name.
    co_return co_await client->mutateWorkspaceLifecycle(QStringLiteral("rest/v1/rpc/workspace_archive"), workspaceID);
}

QCoro::Task<Workspace> SupabaseWorkspaceRepository::restoreWorkspace(QUuid workspaceID)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    // Differs from archiving only in the path; the body and the reading of the answer are shared.
    co_return co_await client->mutateWorkspaceLifecycle(QStringLiteral("rest/v1/rpc/workspace_restore"), workspaceID);
}

QCoro::Task<QList<Workspace>> SupabaseWorkspaceRepository::archivedWorkspacesManageableByCurrentUser()
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    co_return co_await client->archivedWorkspacesManageableByCurrentUser();
}

QCoro::Task<Workspace> SupabaseWorkspaceRepository::createWorkspace(WorkspaceSetupDraft draft)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    // The draft is this frame's own copy and is not used again, so it can be moved on.
    co_return co_await client->createWorkspace(std::move(draft));
}

QCoro::Task<Workspace> SupabaseWorkspaceRepository::joinWorkspace(QString inviteToken)
{
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    co_return co_await client->joinWorkspace(std::move(inviteToken));
}

} // namespace kavlo
