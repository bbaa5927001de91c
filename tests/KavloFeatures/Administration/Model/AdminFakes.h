/*
 * Gives the administration tests a model and two repositories they control by hand. A held
 * repository call notes some of its arguments where the fake keeps a record, then waits on a
 * HeldCalls queue of its own kind; the test takes the waiting call with `next()` and answers or
 * fails it when it chooses. The host is made of plain fields, and its two longer operations,
 * loading a workspace and bootstrapping, wait on queues in the same way. The host owns both
 * repositories, so a test reaches their queues through it.
 */
#pragma once
//! Hand-answered fakes of the workspace and conversation repositories and a plain fake of the model the
//! administration parts live in.

#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/WorkspaceRepository.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdminHost.h"
#include "tests/KavloFeatures/Administration/Model/HeldAnswer.h"
#include "tests/support/IdleServices.h"

#include <QUuid>

#include <functional>

namespace kavlo::admintest {

// Derives publicly from KavloError, so a handler that catches KavloError by reference also gets
// this one, and inherits its constructors, so a message alone builds it.
class FakeFailure final : public KavloError {
public:
    using KavloError::KavloError;
};

// Packs the error as an exception_ptr for `fail` on a held call; the code awaiting that call then
// meets it as a thrown FakeFailure.
[[nodiscard]] inline std::exception_ptr failure(const QString &message)
{
    return std::make_exception_ptr(FakeFailure(message));
}

// Handle and mail address are derived from the name in lower case, so "Ada" gets the handle
// "@ada". Spaces are kept: "Bo Ito" gets "@bo ito".
[[nodiscard]] inline UserProfile profile(const QUuid &id, const QString &name, const QString &roleTitle = {})
{
    return UserProfile(id, name, QStringLiteral("@") + name.toLower(), name.toLower() + QStringLiteral("@example.com"),
        roleTitle, QStringLiteral("person"), {}, true);
}

// The third argument is the name in lower case, "acme" for "Acme"; two workspaces built with one
// name differ only by the id passed in.
[[nodiscard]] inline Workspace workspace(const QUuid &id, const QString &name)
{
    return Workspace(id, name, name.toLower(), {}, {});
}

// Every call is recorded and held until the test answers it by hand (unlike the features' shared
// HeldWorkspaceRepository, which holds only the calls a test names and forwards the rest).
class HandAnsweredWorkspaceRepository final : public WorkspaceRepository {
public:
    // The temporary shared pointer from `hold()` lives until the whole co_await expression ends,
    // so the held answer outlives the wait although no local names it.
    QCoro::Task<QList<Workspace>> workspaces(QUuid, std::stop_token) override
    {
        co_return co_await workspaceLists.hold()->wait();
    }
    QCoro::Task<QList<WorkspaceMembership>> memberships(QUuid, std::stop_token) override
    {
        co_return co_await membershipLists.hold()->wait();
    }
    // The exception among these calls: it is neither recorded nor held but returns an empty list
    // at once, so a test has nothing to answer.
    QCoro::Task<QList<UserProfile>> members(QUuid) override { co_return QList<UserProfile>(); }
    QCoro::Task<QList<WorkspaceMember>> workspaceMembers(QUuid workspaceID, std::stop_token = {}) override
    {
        // Noted before the wait, so a test can count the requests while they are still unanswered.
        memberRequests.append(workspaceID);
        co_return co_await memberLists.hold()->wait();
    }
    QCoro::Task<std::optional<QString>> inviteToken(QUuid) override { co_return co_await tokens.hold()->wait(); }
    QCoro::Task<WorkspaceMember> updateMemberRole(QUuid, QUuid memberID, WorkspaceRole role) override
    {
        // Keeps the member and the role asked for, not the workspace. The member returned is
        // whatever the test answers, so it need not carry the new role.
        roleUpdates.append({ memberID, role });
        co_return co_await updatedMembers.hold()->wait();
    }
    QCoro::Task<> removeMember(QUuid, QUuid memberID) override
    {
        removals.append(memberID);
        // A call without a result still needs a value to be answered with, so a Done is held and
        // dropped here.
        co_await removed.hold()->wait();
    }
    QCoro::Task<> leaveWorkspace(QUuid workspaceID) override
    {
        leaves.append(workspaceID);
        co_await left.hold()->wait();
    }
    QCoro::Task<Workspace> archiveWorkspace(QUuid) override { co_return co_await archived.hold()->wait(); }
    QCoro::Task<Workspace> restoreWorkspace(QUuid) override { co_return co_await restored.hold()->wait(); }
    QCoro::Task<QList<Workspace>> archivedWorkspacesManageableByCurrentUser() override
    {
        co_return co_await archivedLists.hold()->wait();
    }
    QCoro::Task<Workspace> createWorkspace(WorkspaceSetupDraft draft) override
    {
        createDrafts.append(draft);
        co_return co_await created.hold()->wait();
    }
    QCoro::Task<Workspace> joinWorkspace(QString inviteToken) override
    {
        joinTokens.append(inviteToken);
        co_return co_await joined.hold()->wait();
    }

    // One queue for each kind of call, so answering one request cannot hit another kind in flight.
    HeldCalls<QList<Workspace>> workspaceLists;
    HeldCalls<QList<WorkspaceMembership>> membershipLists;
    HeldCalls<QList<WorkspaceMember>> memberLists;
    HeldCalls<std::optional<QString>> tokens;
    HeldCalls<WorkspaceMember> updatedMembers;
    HeldCalls<Done> removed;
    HeldCalls<Done> left;
    HeldCalls<Workspace> archived;
    HeldCalls<Workspace> restored;
    HeldCalls<QList<Workspace>> archivedLists;
    HeldCalls<Workspace> created;
    HeldCalls<Workspace> joined;
    QList<QUuid> memberRequests;
    QList<std::pair<QUuid, WorkspaceRole>> roleUpdates;
    QList<QUuid> removals;
    QList<QUuid> leaves;
    QList<WorkspaceSetupDraft> createDrafts;
    QStringList joinTokens;
};

// Only the archived channels, each request held until the test answers it by hand.
class HandAnsweredConversationRepository final : public test::IdleConversationRepository {
public:
    QCoro::Task<QList<Conversation>> archivedChannels(QUuid workspaceID) override
    {
        channelRequests.append(workspaceID);
        co_return co_await channelLists.hold()->wait();
    }

    HeldCalls<QList<Conversation>> channelLists;
    QList<QUuid> channelRequests;
};

// The model as the parts see it: plain fields the test sets, and records of what the parts asked.
class FakeAdminHost final : public WorkspaceAdminHost {
public:
    KavloAppPhase appPhase() const override { return phase; }
    void setAppPhase(KavloAppPhase value) override { phase = value; }
    std::optional<UserProfile> currentUser() const override { return user; }
    std::optional<QUuid> selectedWorkspaceID() const override { return selectedWorkspace; }
    QList<Workspace> workspaces() const override { return workspaceList; }
    QList<WorkspaceMembership> memberships() const override { return membershipList; }
    void setWorkspaces(QList<Workspace> value) override { workspaceList = std::move(value); }
    void setMemberships(QList<WorkspaceMembership> value) override { membershipList = std::move(value); }
    std::optional<QString> appURLScheme() const override { return scheme; }
    // The field keeps the concrete fake, through which tests reach the queues; the caller gets a
    // pointer to the interface that shares its ownership.
    std::shared_ptr<WorkspaceRepository> workspaceRepository() const override { return workspaceRepo; }
    std::shared_ptr<ConversationRepository> conversationRepository() const override { return conversationRepo; }
    bool supportsTaskMutation() const override { return taskMutation; }
    std::optional<QString> bootstrapErrorMessage() const override { return bootstrapError; }
    void setBootstrapErrorMessage(std::optional<QString> message) override { bootstrapError = std::move(message); }
    // std::nullopt takes the current toast away. `toastTitles` gains a title only for a real toast
    // and keeps those since replaced.
    void showToast(std::optional<ToastState> toast) override
    {
        currentToast = toast;
        if (toast)
            toastTitles.append(toast->title);
    }
    // The selection moves only for an answer of true with `commit` set: without `commit` the call
    // still returns true but leaves the selection alone. `defer` is noted and has no effect here.
    QCoro::Task<bool> loadWorkspace(QUuid workspaceID, bool commit, bool defer) override
    {
        loads.append({ workspaceID, commit, defer });
        const bool loaded = co_await loadAnswers.hold()->wait();
        if (loaded && commit)
            selectedWorkspace = workspaceID;
        co_return loaded;
    }
    // Counts the call and runs the hook before it waits, so a test sees the count rise while the
    // bootstrap is still unanswered.
    QCoro::Task<void> bootstrap() override
    {
        ++bootstraps;
        // Calling an empty std::function throws, and the hook is empty unless a test sets it.
        if (onBootstrap)
            onBootstrap();
        co_await bootstrapAnswers.hold()->wait();
    }
    void markAllConversationRenderStateDirty() override { ++renderInvalidations; }

    //! Signed in as `userID` with `role` in the selected workspace.
    void signIn(const QUuid &userID, const QString &name, std::optional<WorkspaceRole> role)
    {
        user = profile(userID, name);
        // Drops the membership of an earlier sign-in. `selectedWorkspace` has to be set before
        // this call: without it, or without a role, the user is signed in with no membership.
        membershipList.clear();
        if (role && selectedWorkspace)
            membershipList.append(WorkspaceMembership(QUuid::createUuid(), *selectedWorkspace, userID, *role));
    }

    // The arguments of one `loadWorkspace` call, kept whatever the answer turns out to be.
    struct Load {
        QUuid workspaceID;
        bool commit;
        bool defer;
    };

    KavloAppPhase phase = KavloAppPhase::ready;
    std::optional<UserProfile> user;
    std::optional<QUuid> selectedWorkspace;
    QList<Workspace> workspaceList;
    QList<WorkspaceMembership> membershipList;
    // The invite links the tests expect start with this scheme.
    std::optional<QString> scheme = QStringLiteral("com.tovhal.kavlo");
    std::shared_ptr<HandAnsweredWorkspaceRepository> workspaceRepo
        = std::make_shared<HandAnsweredWorkspaceRepository>();
    std::shared_ptr<HandAnsweredConversationRepository> conversationRepo
        = std::make_shared<HandAnsweredConversationRepository>();
    bool taskMutation = true;
    std::optional<QString> bootstrapError;
    std::optional<ToastState> currentToast;
    QStringList toastTitles;
    QList<Load> loads;
    HeldCalls<bool> loadAnswers;
    int bootstraps = 0;
    std::function<void()> onBootstrap;
    HeldCalls<Done> bootstrapAnswers;
    int renderInvalidations = 0;
};

} // namespace kavlo::admintest
