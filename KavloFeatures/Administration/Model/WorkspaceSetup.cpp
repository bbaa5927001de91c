/*
 * Holds the editable fields of the setup form and turns them into one create or join request to
 * the workspace repository. The update methods store what was typed and announce it. The submit
 * rules are computed on read from the fields, the host's current user and the in-flight flag, so a
 * change to one of these has to emit derivedStateChanged. Both submissions go through
 * submitWorkspaceSetup, which runs the repository call and then finalizeWorkspaceSetup to hand the
 * results to the host. An invite enters through receiveInvite, is copied into the join field and
 * is joined from there.
 */
#include "KavloFeatures/Administration/Model/WorkspaceSetup.h"

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Domain/WorkspaceSetupDraft.h"
#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"
#include "KavloCore/Services/WorkspaceRepository.h"
#include "KavloFeatures/Account/Model/AccountFormRules.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdminHost.h"
#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

WorkspaceSetup::WorkspaceSetup(WorkspaceAdminHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

WorkspaceSetup::~WorkspaceSetup() = default;

QString WorkspaceSetup::resolvedWorkspaceSetupSlug() const
{
    return WorkspacePermissionRules::resolvedWorkspaceSetupSlug(m_name, m_slug);
}

QString WorkspaceSetup::resolvedWorkspaceJoinToken() const
{
    // The field keeps the text as typed and is normalised on each read, so the user's input is not
    // rewritten while they edit it.
    return WorkspaceInviteTokenFormatter::normalizeJoinInput(m_joinToken);
}

bool WorkspaceSetup::canCreateWorkspace() const
{
    // The slug is tested besides the name because a name that is not blank can still resolve to an
    // empty slug.
    return m_host.currentUser().has_value() && !m_isSettingUpWorkspace && !m_name.trimmed().isEmpty()
        && !resolvedWorkspaceSetupSlug().isEmpty();
}

bool WorkspaceSetup::canJoinWorkspace() const
{
    return m_host.currentUser().has_value() && !m_isSettingUpWorkspace && !resolvedWorkspaceJoinToken().isEmpty();
}

void WorkspaceSetup::updateWorkspaceSetupMode(const QString &rawValue)
{
    // An unknown raw value changes nothing and also leaves the error line standing.
    if (const auto mode = fromRawValue<WorkspaceSetupMode>(rawValue))
        updateWorkspaceSetupMode(*mode);
}

void WorkspaceSetup::updateWorkspaceSetupMode(WorkspaceSetupMode mode)
{
    if (m_mode != mode) {
        m_mode = mode;
        emit workspaceSetupModeChanged();
    }
    setWorkspaceSetupErrorMessage(std::nullopt);
}

void WorkspaceSetup::updateWorkspaceSetupName(const QString &name)
{
    // Must run before m_name is overwritten: the rule compares the current slug with the old
    // name's slug. With the new name passed as both, a slug that had followed the old name would
    // look typed by hand and stop following.
    const QString slug = WorkspacePermissionRules::slugFollowingName(m_name, name, m_slug);
    if (m_name != name) {
        m_name = name;
        emit workspaceSetupNameChanged();
    }
    setSlug(slug);
    // Emitted once, after both name and slug are stored, because the resolved slug reads both and
    // a listener would otherwise see a mixed pair.
    emit derivedStateChanged();
    setWorkspaceSetupErrorMessage(std::nullopt);
}

void WorkspaceSetup::updateWorkspaceSetupSlug(const QString &slug)
{
    setSlug(slug);
    emit derivedStateChanged();
    setWorkspaceSetupErrorMessage(std::nullopt);
}

void WorkspaceSetup::updateWorkspaceSetupJoinToken(const QString &token)
{
    if (m_joinToken != token) {
        m_joinToken = token;
        emit workspaceSetupJoinTokenChanged();
        emit derivedStateChanged();
    }
    setWorkspaceSetupErrorMessage(std::nullopt);
}

void WorkspaceSetup::setWorkspaceSetupErrorMessage(std::optional<QString> message)
{
    updateProperty(*this, m_errorMessage, std::move(message), &WorkspaceSetup::workspaceSetupErrorMessageChanged);
}

void WorkspaceSetup::setSlug(const QString &slug)
{
    if (m_slug != slug) {
        m_slug = slug;
        emit workspaceSetupSlugChanged();
    }
}

void WorkspaceSetup::setIsSettingUpWorkspace(bool value)
{
    if (m_isSettingUpWorkspace != value) {
        m_isSettingUpWorkspace = value;
        emit isSettingUpWorkspaceChanged();
        emit derivedStateChanged();
    }
}

void WorkspaceSetup::currentUserChanged()
{
    emit derivedStateChanged();
}

void WorkspaceSetup::createWorkspace()
{
    if (!canCreateWorkspace()) {
        setWorkspaceSetupErrorMessage(QStringLiteral("Enter a workspace name and URL to continue."));
        return;
    }
    const QString name = m_name.trimmed();
    const WorkspaceSetupDraft draft(name, resolvedWorkspaceSetupSlug());
    ToastState toast = ToastState::after(QStringLiteral("Workspace created"), name + QStringLiteral(" is ready."),
        QStringLiteral("rectangle.3.group.badge.plus"), 3s);
    const std::shared_ptr<WorkspaceRepository> repository = m_host.workspaceRepository();
    // The action captures the repository and the draft by value and not this object, so editing
    // the form while the request runs cannot alter what is sent, and the shared pointer keeps the
    // repository alive until then.
    submitWorkspaceSetup([repository, draft]() { return repository->createWorkspace(draft); }, std::move(toast));
}

void WorkspaceSetup::joinWorkspace()
{
    if (!canJoinWorkspace()) {
        setWorkspaceSetupErrorMessage(QStringLiteral("Enter the invite link or token you received."));
        return;
    }
    const QString token = resolvedWorkspaceJoinToken();
    const std::shared_ptr<WorkspaceRepository> repository = m_host.workspaceRepository();
    submitWorkspaceSetup([repository, token]() { return repository->joinWorkspace(token); },
        ToastState::after(QStringLiteral("Workspace joined"),
            QStringLiteral("The invite token is now linked to your account on this computer."),
            QStringLiteral("person.crop.circle.badge.checkmark"), 3s));
}

void WorkspaceSetup::submitWorkspaceSetup(SetupAction action, ToastState successToast)
{
    // Both callers have already tested for a user; here the profile is copied, so the whole
    // submission works for the user who started it even if the host's current user changes
    // meanwhile.
    const std::optional<UserProfile> user = m_host.currentUser();
    if (!user) {
        setWorkspaceSetupErrorMessage(QStringLiteral("Sign in again to continue."));
        return;
    }
    QPointer<WorkspaceSetup> self(this);
    startGuardedMutation(
        m_tasks, *this, { &WorkspaceSetup::setIsSettingUpWorkspace },
        // A failure while the new workspace is opened counts as the setup's failure.
        [self, action, user = *user]() -> QCoro::Task<bool> {
            const Workspace workspace = co_await action();
            // The form may have been destroyed while the request was suspended, and
            // finalizeWorkspaceSetup is a member call, so the pointer is tested before it is used.
            if (!self)
                co_return false;
            co_return co_await self->finalizeWorkspaceSetup(user, workspace);
        },
        [successToast](WorkspaceSetup &setup, bool opened) {
            // False means the request succeeded but the workspace did not open. The fields and the
            // pending invite are then kept, and finalizeWorkspaceSetup has already put the host in
            // the failed phase with a message.
            if (!opened)
                return;
            setup.m_pendingInviteToken.reset();
            setup.m_shouldAutoJoin = false;
            setup.m_host.showToast(successToast);
            setup.resetWorkspaceSetupState(true);
        },
        [](WorkspaceSetup &setup, const QString &message) {
            setup.setWorkspaceSetupErrorMessage(message);
            // The error line belongs to the setup gate's form, so in another phase, such as a join
            // from a ready workspace, a persistent toast carries the message as well.
            if (setup.m_host.appPhase() != KavloAppPhase::workspaceSetupRequired)
                setup.m_host.showToast(ToastState::persistent(
                    QStringLiteral("Workspace join failed"), message, QStringLiteral("link.badge.plus")));
        });
    setWorkspaceSetupErrorMessage(std::nullopt);
    m_host.setBootstrapErrorMessage(std::nullopt);
    m_host.showToast(std::nullopt);
}

// Runs in a fixed order: workspaces, memberships, load, then phase. The lists are installed before
// loadWorkspace so that the host already holds the new workspace and the user's membership in it
// when it opens. The parameters are taken by value because the coroutine frame must own them
// across suspensions, and the object is tested again after each wait.
QCoro::Task<bool> WorkspaceSetup::finalizeWorkspaceSetup(UserProfile user, Workspace selectedWorkspace)
{
    QPointer<WorkspaceSetup> self(this);
    WorkspaceAdminHost &host = m_host;
    const std::shared_ptr<WorkspaceRepository> repository = host.workspaceRepository();
    QList<Workspace> workspaces = co_await repository->workspaces(user.id());
    if (!self)
        co_return false;
    host.setWorkspaces(std::move(workspaces));
    QList<WorkspaceMembership> memberships = co_await repository->memberships(user.id());
    if (!self)
        co_return false;
    host.setMemberships(std::move(memberships));
    const bool loaded = co_await host.loadWorkspace(selectedWorkspace.id(), true, false);
    if (!self)
        co_return false;
    host.setAppPhase(loaded ? KavloAppPhase::ready : KavloAppPhase::failed);
    // A message the load left behind is kept; the general one only fills the gap, so the failed
    // phase has some text to show.
    if (!loaded && !host.bootstrapErrorMessage())
        host.setBootstrapErrorMessage(QStringLiteral("The workspace data could not be loaded."));
    co_return loaded;
}

void WorkspaceSetup::seedWorkspaceSetupDefaultsIfNeeded(const UserProfile &user)
{
    // A name of spaces alone counts as blank and is replaced by the suggestion.
    if (!m_name.trimmed().isEmpty())
        return;
    updateWorkspaceSetupName(AccountFormRules::suggestedWorkspaceSetupName(user.displayName, user.email));
}

void WorkspaceSetup::receiveInvite(const QString &token)
{
    m_pendingInviteToken = token;
    m_shouldAutoJoin = true;
    applyPendingInvite();
}

bool WorkspaceSetup::applyPendingInvite()
{
    if (!m_pendingInviteToken)
        return false;
    updateWorkspaceSetupMode(WorkspaceSetupMode::join);
    updateWorkspaceSetupJoinToken(*m_pendingInviteToken);
    return true;
}

void WorkspaceSetup::joinPendingInviteIfDue()
{
    if (!m_shouldAutoJoin || !m_pendingInviteToken)
        return;
    // Cleared before the join starts, so a join that is refused or fails is not started again by
    // the next call. The token itself stays pending until a submission succeeds.
    m_shouldAutoJoin = false;
    // Filled in again because joinWorkspace reads the join field, which the user may have edited
    // since the invite arrived.
    applyPendingInvite();
    joinWorkspace();
}

void WorkspaceSetup::continueReceivedInvite()
{
    switch (m_host.appPhase()) {
    case KavloAppPhase::bootstrapping:
    case KavloAppPhase::authenticationRequired:
        return;
    case KavloAppPhase::profileCompletionRequired:
        m_host.showToast(ToastState::after(QStringLiteral("Invite saved"),
            QStringLiteral("Finish your profile to continue joining this workspace."),
            QStringLiteral("link.badge.plus"), std::chrono::seconds(3)));
        return;
    case KavloAppPhase::workspaceSetupRequired:
    case KavloAppPhase::ready:
        // Joins whatever the join field holds, so receiveInvite has to have run first to put the
        // token there.
        joinWorkspace();
        return;
    case KavloAppPhase::failed:
        m_host.showToast(ToastState::after(QStringLiteral("Invite saved"),
            QStringLiteral("Retry startup or sign in again to finish joining the workspace."),
            QStringLiteral("link.badge.plus"), std::chrono::seconds(5)));
        return;
    }
}

void WorkspaceSetup::resetWorkspaceSetupState(bool clearFields)
{
    setIsSettingUpWorkspace(false);
    setWorkspaceSetupErrorMessage(std::nullopt);
    if (!clearFields)
        return;
    if (m_mode != WorkspaceSetupMode::create) {
        m_mode = WorkspaceSetupMode::create;
        emit workspaceSetupModeChanged();
    }
    if (!m_name.isEmpty()) {
        m_name.clear();
        emit workspaceSetupNameChanged();
    }
    // The fields are cleared directly and not through the update methods, so the slug-following
    // rule does not run on the way and derivedStateChanged is emitted once the fields are all
    // empty.
    setSlug(QString());
    if (!m_joinToken.isEmpty()) {
        m_joinToken.clear();
        emit workspaceSetupJoinTokenChanged();
    }
    emit derivedStateChanged();
}

} // namespace kavlo
