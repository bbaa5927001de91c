#pragma once
//! A workspace repository whose reads and joins the test can hold or make fail.

#include "KavloCore/Services/WorkspaceRepository.h"
#include "tests/KavloFeatures/Support/HeldCalls.h"

#include <memory>
#include <optional>

namespace kavlo::test {

// "workspaces", "memberships", "workspaceMembers", "inviteToken" and "joinWorkspace" pass `holds`
// before they reach the wrapped repository; everything else goes straight through. A held read whose caller
// stops it ends with CancellationError, as a live request would.
class HeldWorkspaceRepository final : public WorkspaceRepository {
public:
    explicit HeldWorkspaceRepository(std::shared_ptr<WorkspaceRepository> inner)
        : m_inner(std::move(inner))
    {
    }

    HeldCalls<> holds;
    //! When set, workspaces() answers the empty list (a user without a workspace).
    bool answerNoWorkspaces = false;
    //! Members who joined elsewhere (another device, an invite link): listed after the wrapped
    //! repository's members by every later read of them.
    QList<WorkspaceMember> joinedMembers;
    int joinCalls = 0;
    QString lastJoinToken;
    //! How many times the invite token and the archived workspaces were read, held or not.
    int inviteTokenReads = 0;
    int archivedWorkspaceReads = 0;
    //! When set, inviteToken() answers this instead of the wrapped repository (a workspace whose
    //! token is missing or empty).
    std::optional<std::optional<QString>> inviteTokenAnswer;

    QCoro::Task<QList<Workspace>> workspaces(QUuid userID, std::stop_token stopToken = {}) override
    {
        QCoro::Task<void> passing = holds.pass(QStringLiteral("workspaces"), stopToken);
        co_await std::move(passing);
        if (answerNoWorkspaces)
            co_return QList<Workspace>();
        QCoro::Task<QList<Workspace>> reading = m_inner->workspaces(userID, stopToken);
        co_return co_await std::move(reading);
    }
    QCoro::Task<QList<WorkspaceMembership>> memberships(QUuid userID, std::stop_token stopToken = {}) override
    {
        QCoro::Task<void> passing = holds.pass(QStringLiteral("memberships"), stopToken);
        co_await std::move(passing);
        QCoro::Task<QList<WorkspaceMembership>> reading = m_inner->memberships(userID, stopToken);
        co_return co_await std::move(reading);
    }
    QCoro::Task<QList<UserProfile>> members(QUuid workspaceID) override { return m_inner->members(workspaceID); }
    QCoro::Task<QList<WorkspaceMember>> workspaceMembers(QUuid workspaceID, std::stop_token stopToken = {}) override
    {
        QCoro::Task<void> passing = holds.pass(QStringLiteral("workspaceMembers"), stopToken);
        co_await std::move(passing);
        QCoro::Task<QList<WorkspaceMember>> reading = m_inner->workspaceMembers(workspaceID, std::move(stopToken));
        QList<WorkspaceMember> members = co_await std::move(reading);
        co_return members + joinedMembers;
    }
    QCoro::Task<std::optional<QString>> inviteToken(QUuid workspaceID) override
    {
        ++inviteTokenReads;
        QCoro::Task<void> passing = holds.pass(QStringLiteral("inviteToken"));
        co_await std::move(passing);
        if (inviteTokenAnswer)
            co_return std::optional<QString>(*inviteTokenAnswer);
        QCoro::Task<std::optional<QString>> reading = m_inner->inviteToken(workspaceID);
        co_return co_await std::move(reading);
    }
    QCoro::Task<WorkspaceMember> updateMemberRole(QUuid workspaceID, QUuid memberID, WorkspaceRole role) override
    {
        return m_inner->updateMemberRole(workspaceID, memberID, role);
    }
    QCoro::Task<> removeMember(QUuid workspaceID, QUuid memberID) override
    {
        return m_inner->removeMember(workspaceID, memberID);
    }
    QCoro::Task<> leaveWorkspace(QUuid workspaceID) override { return m_inner->leaveWorkspace(workspaceID); }
    QCoro::Task<Workspace> archiveWorkspace(QUuid workspaceID) override
    {
        return m_inner->archiveWorkspace(workspaceID);
    }
    QCoro::Task<Workspace> restoreWorkspace(QUuid workspaceID) override
    {
        return m_inner->restoreWorkspace(workspaceID);
    }
    QCoro::Task<QList<Workspace>> archivedWorkspacesManageableByCurrentUser() override
    {
        ++archivedWorkspaceReads;
        return m_inner->archivedWorkspacesManageableByCurrentUser();
    }
    QCoro::Task<Workspace> createWorkspace(WorkspaceSetupDraft draft) override
    {
        return m_inner->createWorkspace(std::move(draft));
    }
    QCoro::Task<Workspace> joinWorkspace(QString inviteToken) override
    {
        ++joinCalls;
        lastJoinToken = inviteToken;
        co_await holds.pass(QStringLiteral("joinWorkspace"));
        co_return co_await m_inner->joinWorkspace(inviteToken);
    }

private:
    std::shared_ptr<WorkspaceRepository> m_inner;
};

} // namespace kavlo::test
