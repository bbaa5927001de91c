// Joining a workspace with an invite token: the part of the workspace setup that invite links
// need.

#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

// Joining needs a signed-in user, no setup already running, and a token that is still non-empty
// after normalizing, so blank input does not pass.
bool KavloAppModel::canJoinWorkspace() const
{
    return m_currentUser && !m_isSettingUpWorkspace
        && !WorkspaceInviteTokenFormatter::normalizeJoinInput(m_workspaceSetupJoinToken).isEmpty();
}

void KavloAppModel::joinWorkspace()
{
    // This guard also makes the dereference of m_currentUser below valid.
    if (!canJoinWorkspace()) {
        setWorkspaceSetupErrorMessage(QStringLiteral("Enter the invite link or token you received."));
        return;
    }
    // Token and user are copied here because the task outlives this call, and the form or the
    // account can change while a request is pending.
    const QString token = WorkspaceInviteTokenFormatter::normalizeJoinInput(m_workspaceSetupJoinToken);
    const UserProfile user = *m_currentUser;
    setIsSettingUpWorkspace(true);
    setWorkspaceSetupErrorMessage(std::nullopt);
    setBootstrapErrorMessage(std::nullopt);
    setToast(std::nullopt);
    // The pointer turns null when the model is destroyed, so it is tested again after each
    // co_await before the model is touched.
    QPointer<KavloAppModel> self(this);
    const std::shared_ptr<WorkspaceRepository> repository = m_services.workspaceRepository();
    startTask([self, repository, token, user](std::stop_token) -> QCoro::Task<void> {
        // The exception is kept and handled after the try block, so success and failure share one
        // check that the model still exists.
        std::exception_ptr failure;
        bool opened = false;
        try {
            const Workspace joined = co_await repository->joinWorkspace(token);
            if (!self)
                co_return;
            const QList<Workspace> workspaces = co_await repository->workspaces(user.id());
            if (!self)
                co_return;
            // Both lists are read again after the join and published before loadWorkspace runs, so
            // the model can already hold the joined workspace when it opens.
            self->setWorkspaces(workspaces);
            const QList<WorkspaceMembership> memberships = co_await repository->memberships(user.id());
            if (!self)
                co_return;
            self->setMemberships(memberships);
            opened = co_await self->loadWorkspace(joined.id(), true, false);
            if (!self)
                co_return;
            self->setAppPhase(opened ? KavloAppPhase::ready : KavloAppPhase::failed);
            // A message already present when the load returns false is kept; the general one only
            // fills the gap.
            if (!opened && !self->m_bootstrapErrorMessage)
                self->setBootstrapErrorMessage(QStringLiteral("The workspace data could not be loaded."));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // The setup form shows its own error text, so the toast is added only when another phase
        // is on screen.
        if (failure) {
            self->setWorkspaceSetupErrorMessage(describe(failure));
            if (self->m_appPhase != KavloAppPhase::workspaceSetupRequired)
                self->showToast(QStringLiteral("Workspace join failed"), describe(failure),
                    QStringLiteral("link.badge.plus"), ToastDismissBehavior::persistent());
            self->setIsSettingUpWorkspace(false);
            co_return;
        }
        // The saved invite is dropped only once the workspace has opened. If the join succeeds but
        // the load returns false, the invite stays and no success toast appears.
        if (opened) {
            self->m_pendingWorkspaceInviteToken.reset();
            self->m_shouldAutoJoinPendingWorkspaceInvite = false;
            self->showToast(QStringLiteral("Workspace joined"),
                QStringLiteral("The invite token is now linked to your account on this Mac."),
                QStringLiteral("person.crop.circle.badge.checkmark"), ToastDismissBehavior::after(3s));
            self->resetWorkspaceSetupState(true);
            self->applyPendingNotificationRouteIfPossible();
        }
        self->setIsSettingUpWorkspace(false);
    });
}

} // namespace kavlo
