/*
 * Runs the administration of the open workspace: its member directory, the viewer's permissions,
 * the invite link, the archived lists and the actions on them. Member lists from snapshots and
 * refreshes pass through `applyMemberLists`, which rebuilds the index and the effective list; role
 * and removal checks take their owner count from that list and the viewer's role from the host. An
 * action checks its permission, then shares `startAdminAction` for the request, the reload and the
 * toast. Member, admin data and invite requests compare the selected workspace after waiting, so a
 * late answer is not applied to another one.
 */
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/WorkspaceRepository.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdminHost.h"
#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;
namespace Rules = WorkspacePermissionRules;

namespace {

QList<UserProfile> profilesOf(const QList<WorkspaceMember> &members)
{
    QList<UserProfile> profiles;
    profiles.reserve(members.size());
    for (const WorkspaceMember &member : members)
        profiles.append(member.profile);
    return profiles;
}

// Keeps the order and the first profile of an id: A, B and a second A give A, B.
QList<UserProfile> uniqueProfiles(const QList<UserProfile> &profiles)
{
    QList<UserProfile> unique;
    QSet<QUuid> seen;
    for (const UserProfile &profile : profiles) {
        if (!seen.contains(profile.id())) {
            seen.insert(profile.id());
            unique.append(profile);
        }
    }
    return unique;
}

} // namespace

// The host is kept by reference, so it must outlive this object.
WorkspaceAdministration::WorkspaceAdministration(WorkspaceAdminHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

WorkspaceAdministration::~WorkspaceAdministration() = default;

// ---- Member directory

void WorkspaceAdministration::setMemberDirectory(QList<WorkspaceMember> workspaceMembers, QList<UserProfile> members)
{
    // A snapshot is installed even when it equals the lists already held, so the returned flag
    // says nothing new and is ignored.
    applyMemberLists(std::move(workspaceMembers), std::move(members), true);
}

bool WorkspaceAdministration::applyMemberLists(
    QList<WorkspaceMember> workspaceMembers, QList<UserProfile> members, bool asSnapshot)
{
    // The profiles count only without the members' list, which otherwise gives them.
    if (!workspaceMembers.isEmpty())
        members.clear();
    // The members as they were: nothing to redraw or announce, however many there are.
    if (!asSnapshot && workspaceMembers == m_listedWorkspaceMembers && members == m_listedMembers)
        return false;
    // The lists are remembered as they arrived. `m_workspaceMembers` and `m_members` lose
    // duplicates and take in the current user's profile, so comparing the next answer with those
    // could report a change when the backend sent the same data.
    m_listedWorkspaceMembers = workspaceMembers;
    m_listedMembers = members;
    // The index maps each user to one profile, so a user the backend lists twice keeps the first entry.
    m_workspaceMembers = Rules::uniqueMembers(workspaceMembers);
    m_members = m_workspaceMembers.isEmpty() ? uniqueProfiles(members) : profilesOf(m_workspaceMembers);
    rebuildMemberDirectory(asSnapshot);
    return true;
}

// Puts the host's current profile in place of the listed one, so the user's own edits show without
// a new member list. A user who is not listed is not added.
void WorkspaceAdministration::mergeCurrentUserIntoMembers()
{
    const std::optional<UserProfile> user = m_host.currentUser();
    if (!user)
        return;
    const auto listed = std::find_if(
        m_members.begin(), m_members.end(), [&](const UserProfile &profile) { return profile.id() == user->id(); });
    if (listed == m_members.end())
        return;
    UserProfile merged = *user;
    // The directory's role title is kept over the one in the session profile, and has to be read
    // before the entry is overwritten.
    merged.roleTitle = listed->roleTitle;
    *listed = merged;
    // The role stays as the backend stored it. Guessing it from the free-text role title would turn
    // a sole owner titled "Founder" into a member, drop the owner count to zero and offer them the
    // demotion the rules exist to prevent.
    for (WorkspaceMember &member : m_workspaceMembers) {
        if (member.id() == user->id())
            member.profile = merged;
    }
}

// Repeats the rebuild with the lists already held, editing rows instead of resetting the list.
void WorkspaceAdministration::rebuildMemberIndex()
{
    rebuildMemberDirectory(false);
}

void WorkspaceAdministration::rebuildMemberDirectory(bool resetList)
{
    // The merge comes first because both the index and the effective list are made from the merged
    // members.
    mergeCurrentUserIntoMembers();
    QHash<QUuid, UserProfile> index;
    for (const UserProfile &profile : std::as_const(m_members))
        index.insert(profile.id(), profile);
    // The signed-in user can be looked up even when the member list lacks them. For a listed user
    // this replaces the merged entry, so the index carries the session profile with its own role
    // title.
    if (const std::optional<UserProfile> user = m_host.currentUser())
        index.insert(user->id(), *user);
    m_membersByID = std::move(index);
    // An installed snapshot resets the list once; a refresh edits the rows that changed.
    QList<WorkspaceMember> effective = Rules::effectiveWorkspaceMembers(m_workspaceMembers, m_members);
    if (resetList)
        m_effective.resetValues(std::move(effective));
    else
        m_effective.replaceAll(std::move(effective));
    // Both signals go out after the index and the effective list are in place, so a listener reads
    // the new state. Permissions are announced too, because the owner count comes from the
    // effective list.
    emit memberDirectoryChanged();
    emit permissionsChanged();
}

QCoro::Task<void> WorkspaceAdministration::refreshWorkspaceMembers()
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID)
        co_return;
    // The pointer turns null if this object is destroyed during the wait. The repository is held
    // by its own shared pointer, so the request can finish even if the host moves on to another
    // one.
    QPointer<WorkspaceAdministration> self(this);
    const std::shared_ptr<WorkspaceRepository> repository = m_host.workspaceRepository();
    QList<WorkspaceMember> members;
    try {
        members = co_await repository->workspaceMembers(*workspaceID);
    } catch (...) {
        co_return; // the previous lists stay; nothing is shown
    }
    // If workspace A was asked for and B is open by now, A's members are dropped. `self` is tested
    // first because the host is reached through it.
    if (!self || self->m_host.selectedWorkspaceID() != workspaceID)
        co_return;
    QList<UserProfile> profiles = profilesOf(members);
    // Cached chat rows are marked for rebuilding only when the lists really differed, so a refresh
    // that brings nothing new costs no redraw.
    if (self->applyMemberLists(std::move(members), std::move(profiles), false))
        self->m_host.markAllConversationRenderStateDirty();
}

void WorkspaceAdministration::startRefreshingWorkspaceMembers()
{
    QPointer<WorkspaceAdministration> self(this);
    // For callers that do not wait. A failed member request ends quietly inside
    // `refreshWorkspaceMembers`, so nothing has to be caught here.
    m_tasks.start([self](std::stop_token) -> QCoro::Task<void> {
        if (self)
            co_await self->refreshWorkspaceMembers();
    });
}

// ---- Permission rules

std::optional<Workspace> WorkspaceAdministration::selectedWorkspace() const
{
    const std::optional<QUuid> selected = m_host.selectedWorkspaceID();
    if (!selected)
        return std::nullopt;
    // The selected id may be absent from the host's list; the result is then empty, just as with
    // no selection.
    for (const Workspace &workspace : m_host.workspaces()) {
        if (workspace.id() == *selected)
            return workspace;
    }
    return std::nullopt;
}

std::optional<WorkspaceMembership> WorkspaceAdministration::selectedMembership() const
{
    const std::optional<UserProfile> user = m_host.currentUser();
    return Rules::selectedMembership(
        m_host.memberships(), m_host.selectedWorkspaceID(), user ? std::optional<QUuid>(user->id()) : std::nullopt);
}

std::optional<WorkspaceRole> WorkspaceAdministration::viewerRole() const
{
    const std::optional<WorkspaceMembership> membership = selectedMembership();
    return membership ? std::optional<WorkspaceRole>(membership->role) : std::nullopt;
}

bool WorkspaceAdministration::canCreateChannels() const
{
    return Rules::isOwnerOrAdmin(viewerRole());
}

bool WorkspaceAdministration::canManageWorkspaceInvites() const
{
    return Rules::isOwnerOrAdmin(viewerRole());
}

bool WorkspaceAdministration::canManageWorkspaceMembers() const
{
    return Rules::isOwnerOrAdmin(viewerRole());
}

bool WorkspaceAdministration::canManageChannelArchive() const
{
    return Rules::isOwnerOrAdmin(viewerRole());
}

bool WorkspaceAdministration::canArchiveSelectedWorkspace() const
{
    const std::optional<WorkspaceRole> role = viewerRole();
    return role && canArchiveWorkspace(*role);
}

// Any membership is enough to leave, whatever its role.
bool WorkspaceAdministration::canLeaveSelectedWorkspace() const
{
    return selectedMembership().has_value();
}

bool WorkspaceAdministration::canRestoreWorkspace(const QUuid &workspaceID) const
{
    // The archived list holds what the repository returned as manageable by the current user, so
    // being in it is the permission. Before the list is loaded, and after a reset, the answer is
    // false for each id.
    return m_archivedWorkspaces.indexOfID(workspaceID) >= 0;
}

bool WorkspaceAdministration::canManageProjects() const
{
    return m_host.appPhase() == KavloAppPhase::ready && m_host.supportsTaskMutation()
        && m_host.selectedWorkspaceID().has_value() && Rules::isOwnerOrAdmin(viewerRole());
}

// Counted over the effective list and passed to the three rules below, which judge a member's role
// against the number of owners.
int WorkspaceAdministration::ownerCountInEffectiveWorkspaceMembers() const
{
    return Rules::ownerCount(m_effective.values());
}

QList<WorkspaceRole> WorkspaceAdministration::roleOptions(const WorkspaceMember &member) const
{
    return Rules::roleOptions(viewerRole(), member.role, ownerCountInEffectiveWorkspaceMembers());
}

bool WorkspaceAdministration::canUpdateRole(const WorkspaceMember &member, WorkspaceRole role) const
{
    return Rules::canUpdateRole(viewerRole(), member.role, ownerCountInEffectiveWorkspaceMembers(), role);
}

bool WorkspaceAdministration::canRemoveMember(const WorkspaceMember &member) const
{
    return Rules::canRemoveMember(viewerRole(), member.role, ownerCountInEffectiveWorkspaceMembers());
}

// The checks read phase, memberships, selection and user from the host at each call and keep no
// copy. A change there cannot be noticed here, so whoever makes it has to call this for views to
// ask again.
void WorkspaceAdministration::notifyPermissionInputsChanged()
{
    emit permissionsChanged();
}

// ---- Invite access

std::optional<QUrl> WorkspaceAdministration::workspaceInviteURL(const QString &token) const
{
    return Rules::workspaceInviteURL(m_host.appURLScheme(), token);
}

std::optional<QString> WorkspaceAdministration::selectedWorkspaceInviteLink() const
{
    if (!m_inviteToken)
        return std::nullopt;
    const std::optional<QUrl> url = workspaceInviteURL(*m_inviteToken);
    if (!url)
        return std::nullopt;
    // The encoded form percent-encodes special characters, so the link stays intact when it is
    // copied as plain text.
    return QString::fromUtf8(url->toEncoded());
}

void WorkspaceAdministration::refreshWorkspaceInviteToken()
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    // One request at a time: a call made while another is out is ignored, not queued.
    if (!workspaceID || m_isRefreshingInviteToken)
        return;
    if (!canManageWorkspaceInvites()) {
        // A viewer without the right also loses a token fetched earlier, so the old link does not
        // stay on display.
        setInviteToken(std::nullopt);
        setInviteTokenError(QStringLiteral("Only workspace owners and admins can manage invite access."));
        return;
    }
    const std::shared_ptr<WorkspaceRepository> repository = m_host.workspaceRepository();
    // The busy flag ends with the call whichever workspace is open; the answer is applied only to
    // the workspace it was asked for.
    startGuardedMutation(
        m_tasks, *this, { &WorkspaceAdministration::setRefreshingInviteToken },
        [repository, workspaceID = *workspaceID] { return repository->inviteToken(workspaceID); },
        [workspaceID = *workspaceID](WorkspaceAdministration &self, std::optional<QString> token) {
            if (self.m_host.selectedWorkspaceID() != workspaceID)
                return;
            // An absent token and an empty one both lead to the message that none is available;
            // "abc" clears the error. The token is stored as it came in either case.
            const bool usable = token && !token->isEmpty();
            self.setInviteToken(token);
            self.setInviteTokenError(usable
                    ? std::nullopt
                    : std::optional<QString>(QStringLiteral("No invite token is available for this workspace yet.")));
        },
        [workspaceID = *workspaceID](WorkspaceAdministration &self, const QString &message) {
            if (self.m_host.selectedWorkspaceID() != workspaceID)
                return;
            self.setInviteTokenError(message);
            self.m_host.showToast(ToastState::after(
                QStringLiteral("Invite link unavailable"), message, QStringLiteral("link.badge.plus"), 8s));
        });
    setInviteTokenError(std::nullopt);
}

// ---- Administration data

void WorkspaceAdministration::refreshWorkspaceAdminData()
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID || m_isLoadingAdminData)
        return;
    // The flag is raised before the task starts, so a second call returns at the check above
    // instead of loading twice.
    setLoadingAdminData(true);
    setAdminError(std::nullopt);
    QPointer<WorkspaceAdministration> self(this);
    m_tasks.start([self, workspaceID = *workspaceID](std::stop_token) -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->loadWorkspaceAdminData(workspaceID);
        // A failed request comes back as a plain false with the error already set, so the flag is
        // lowered after failure as well as success.
        if (self)
            self->setLoadingAdminData(false);
    });
}

QCoro::Task<bool> WorkspaceAdministration::loadWorkspaceAdminData(QUuid workspaceID)
{
    // The three lists are gathered in locals and applied together at the end. If the last request
    // fails, the members and channels already received are dropped and the old lists stay; only a
    // full, applied load returns true.
    QPointer<WorkspaceAdministration> self(this);
    // The lists a reset emptied are on their way again (or the failure will say why not).
    if (workspaceID == m_host.selectedWorkspaceID())
        m_adminDataCleared = false;
    const std::shared_ptr<WorkspaceRepository> workspaces = m_host.workspaceRepository();
    const std::shared_ptr<ConversationRepository> conversations = m_host.conversationRepository();
    QList<WorkspaceMember> members;
    QList<Conversation> channels;
    QList<Workspace> archived;
    std::exception_ptr failure;
    try {
        members = co_await workspaces->workspaceMembers(workspaceID);
        if (!self)
            co_return false;
        // The role is read after the members arrived: a role change the refresh itself revealed counts.
        if (Rules::isOwnerOrAdmin(self->viewerRole()))
            channels = co_await conversations->archivedChannels(workspaceID);
        if (!self)
            co_return false;
        archived = co_await workspaces->archivedWorkspacesManageableByCurrentUser();
    } catch (...) {
        // The failure is kept rather than reported here, so that the check below runs first: an
        // error from a workspace that is no longer open is not shown in the current one.
        failure = std::current_exception();
    }
    if (!self || self->m_host.selectedWorkspaceID() != workspaceID)
        co_return false;
    if (failure) {
        self->setAdminError(failureDescription(failure));
        co_return false;
    }
    QList<UserProfile> profiles = profilesOf(members);
    const bool membersChanged = self->applyMemberLists(std::move(members), std::move(profiles), false);
    // For a viewer who is neither owner nor admin `channels` was never requested and is empty, so
    // channels listed under an earlier role vanish here.
    self->m_archivedChannels.replaceAll(std::move(channels));
    self->m_archivedWorkspaces.replaceAll(std::move(archived));
    self->setAdminError(std::nullopt);
    // `canRestoreWorkspace` reads the archived list just replaced, so this is needed even when the
    // members did not change and no rebuild announced it.
    emit self->permissionsChanged();
    if (membersChanged)
        self->m_host.markAllConversationRenderStateDirty();
    co_return true;
}

// ---- Administration actions

std::optional<WorkspaceMember> WorkspaceAdministration::effectiveMember(const QUuid &memberID) const
{
    for (const WorkspaceMember &member : m_effective.values()) {
        if (member.id() == memberID)
            return member;
    }
    return std::nullopt;
}

// The text form of the call: an id or role that does not parse ends here without a message.
void WorkspaceAdministration::updateWorkspaceMemberRole(const QString &memberID, const QString &roleRawValue)
{
    const std::optional<QUuid> id = parseUUID(memberID);
    const std::optional<WorkspaceRole> role = fromRawValue<WorkspaceRole>(roleRawValue);
    if (id && role)
        updateWorkspaceMemberRole(*id, *role);
}

// The common course of the administration actions. `call` starts the repository request, and the
// success step takes whatever it returned as `changed...`: a workspace for archiving, nothing for
// leaving. `successToast` must therefore accept exactly those arguments. A failure becomes both
// the error line and a toast, and no refresh follows.
template <typename Call, typename SuccessToast>
void WorkspaceAdministration::startAdminAction(
    QUuid workspaceID, Refresh refresh, QString failureTitle, QString symbol, Call call, SuccessToast successToast)
{
    startGuardedMutation(
        m_tasks, *this, { &WorkspaceAdministration::setMutating }, std::move(call),
        [workspaceID, refresh, successToast](
            QPointer<WorkspaceAdministration> self, auto... changed) -> QCoro::Task<void> {
            // The reload is awaited before the toast, so the lists have had their chance to catch
            // up when the message appears. The object may be gone after this wait, hence the check
            // below.
            QCoro::Task<void> refreshing = self->refreshAfterAction(refresh, workspaceID);
            co_await std::move(refreshing);
            if (self)
                self->m_host.showToast(successToast(changed...));
        },
        [failureTitle, symbol](WorkspaceAdministration &self, const QString &message) {
            self.setAdminError(message);
            self.m_host.showToast(ToastState::after(failureTitle, message, symbol, 8s));
        });
    setAdminError(std::nullopt);
}

QCoro::Task<void> WorkspaceAdministration::refreshAfterAction(Refresh refresh, QUuid workspaceID)
{
    QPointer<WorkspaceAdministration> self(this);
    // The start-up sequence loads everything again, so no single list is requested after it and
    // `workspaceID` plays no part.
    if (refresh == Refresh::bootstrap) {
        co_await m_host.bootstrap();
        co_return;
    }
    // The result is ignored on purpose of the next step: with `adminDataAndMembers` the members
    // are requested again even if an archived list failed and the load applied nothing.
    co_await loadWorkspaceAdminData(workspaceID);
    if (self && refresh == Refresh::adminDataAndMembers)
        co_await self->refreshWorkspaceMembers();
}

void WorkspaceAdministration::updateWorkspaceMemberRole(const QUuid &memberID, WorkspaceRole role)
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID)
        return;
    // A member who has left the effective list since the screen was drawn ends the call silently.
    const std::optional<WorkspaceMember> member = effectiveMember(memberID);
    if (!member)
        return;
    // Permission is tested before the busy flag, so a refused change gets its message even while
    // another action runs.
    if (!canUpdateRole(*member, role)) {
        setAdminError(QStringLiteral("You don't have permission to apply that role change."));
        return;
    }
    if (m_isMutating)
        return;
    const std::shared_ptr<WorkspaceRepository> repository = m_host.workspaceRepository();
    const std::optional<UserProfile> user = m_host.currentUser();
    // A change of one's own role changes what the whole model may show: it is reloaded from the start.
    const bool targetsSelf = user && user->id() == memberID;
    startAdminAction(
        *workspaceID, targetsSelf ? Refresh::bootstrap : Refresh::adminData, QStringLiteral("Role update failed"),
        QStringLiteral("person.crop.circle.badge.exclamationmark"),
        [repository, workspaceID = *workspaceID, memberID, role] {
            return repository->updateMemberRole(workspaceID, memberID, role);
        },
        [](const WorkspaceMember &) {
            return ToastState::after(QStringLiteral("Member role updated"),
                QStringLiteral("Role changes are now live for this workspace."),
                QStringLiteral("person.crop.circle.badge.checkmark"), 3s);
        });
}

void WorkspaceAdministration::removeWorkspaceMember(const QString &memberID)
{
    if (const std::optional<QUuid> id = parseUUID(memberID))
        removeWorkspaceMember(*id);
}

void WorkspaceAdministration::removeWorkspaceMember(const QUuid &memberID)
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID)
        return;
    const std::optional<WorkspaceMember> member = effectiveMember(memberID);
    if (!member)
        return;
    if (!canRemoveMember(*member)) {
        setAdminError(QStringLiteral("You don't have permission to remove this member."));
        return;
    }
    if (m_isMutating)
        return;
    const std::shared_ptr<WorkspaceRepository> repository = m_host.workspaceRepository();
    const std::optional<UserProfile> user = m_host.currentUser();
    // Removing oneself ends one's own access to the open workspace, so the model starts over;
    // removing someone else needs only the lists reloaded.
    const bool targetsSelf = user && user->id() == memberID;
    startAdminAction(
        *workspaceID, targetsSelf ? Refresh::bootstrap : Refresh::adminDataAndMembers,
        QStringLiteral("Member removal failed"), QStringLiteral("person.crop.circle.badge.xmark"),
        [repository, workspaceID = *workspaceID, memberID] { return repository->removeMember(workspaceID, memberID); },
        // The member is gone from every list by now: the toast names the value taken at the start.
        [displayName = member->profile.displayName] {
            return ToastState::after(QStringLiteral("Member removed"),
                displayName + QStringLiteral(" no longer has workspace access."),
                QStringLiteral("person.crop.circle.badge.xmark"), 4s);
        });
}

void WorkspaceAdministration::leaveSelectedWorkspace()
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    // All three conditions end without a message, unlike a refused role change or removal, which
    // set the error line.
    if (!workspaceID || !canLeaveSelectedWorkspace() || m_isMutating)
        return;
    const std::shared_ptr<WorkspaceRepository> repository = m_host.workspaceRepository();
    startAdminAction(
        *workspaceID, Refresh::bootstrap, QStringLiteral("Unable to leave workspace"),
        QStringLiteral("rectangle.portrait.and.arrow.right"),
        [repository, workspaceID = *workspaceID] { return repository->leaveWorkspace(workspaceID); },
        [] {
            return ToastState::after(QStringLiteral("Workspace left"),
                QStringLiteral("Your access was removed from this workspace."),
                QStringLiteral("rectangle.portrait.and.arrow.right"), 4s);
        });
}

void WorkspaceAdministration::archiveSelectedWorkspace()
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID || !canArchiveSelectedWorkspace() || m_isMutating)
        return;
    const std::shared_ptr<WorkspaceRepository> repository = m_host.workspaceRepository();
    // The toast takes its name from the workspace the repository returned, since the start-up
    // sequence has run by then and the host may no longer list it.
    startAdminAction(
        *workspaceID, Refresh::bootstrap, QStringLiteral("Unable to archive workspace"),
        QStringLiteral("archivebox.circle"),
        [repository, workspaceID = *workspaceID] { return repository->archiveWorkspace(workspaceID); },
        [](const Workspace &archived) {
            return ToastState::after(QStringLiteral("Workspace archived"),
                archived.name + QStringLiteral(" is now hidden from active workspaces."),
                QStringLiteral("archivebox.circle"), 5s);
        });
}

void WorkspaceAdministration::restoreWorkspace(const QString &workspaceID)
{
    if (const std::optional<QUuid> id = parseUUID(workspaceID))
        restoreWorkspace(*id);
}

void WorkspaceAdministration::restoreWorkspace(const QUuid &workspaceID)
{
    // The target is an archived workspace, so this action needs no selection; the check looks the
    // id up in the loaded archived list.
    if (!canRestoreWorkspace(workspaceID)) {
        setAdminError(QStringLiteral("Only workspace owners can archive or restore this workspace."));
        return;
    }
    if (m_isMutating)
        return;
    const std::shared_ptr<WorkspaceRepository> repository = m_host.workspaceRepository();
    startAdminAction(
        workspaceID, Refresh::bootstrap, QStringLiteral("Unable to restore workspace"),
        QStringLiteral("arrow.uturn.backward.circle"),
        [repository, workspaceID] { return repository->restoreWorkspace(workspaceID); },
        [](const Workspace &restored) {
            return ToastState::after(QStringLiteral("Workspace restored"),
                restored.name + QStringLiteral(" is active again."), QStringLiteral("arrow.uturn.backward.circle"), 5s);
        });
}

void WorkspaceAdministration::switchWorkspace(const QString &workspaceID)
{
    if (const std::optional<QUuid> id = parseUUID(workspaceID))
        switchWorkspace(*id);
}

void WorkspaceAdministration::switchWorkspace(const QUuid &workspaceID)
{
    // Choosing the workspace that is already open does nothing and shows no toast.
    if (m_host.appPhase() != KavloAppPhase::ready || m_host.selectedWorkspaceID() == workspaceID)
        return;
    QPointer<WorkspaceAdministration> self(this);
    m_tasks.start([self, workspaceID](std::stop_token) -> QCoro::Task<void> {
        if (!self)
            co_return;
        const bool switched = co_await self->switchWorkspaceSelection(workspaceID);
        // The switch is told once the workspace is open: the picker that asked for it keeps the keys,
        // and what changes beside it tells nothing on its own.
        if (!self || !switched || self->m_host.selectedWorkspaceID() != workspaceID)
            co_return;
        // The list is read after the load, so the toast shows the current name. A workspace
        // missing from it is opened without a toast.
        for (const Workspace &workspace : self->m_host.workspaces()) {
            if (workspace.id() == workspaceID)
                self->m_host.showToast(ToastState::after(
                    QStringLiteral("Workspace switched"), workspace.name, QStringLiteral("rectangle.3.group"), 3s));
        }
    });
}

QCoro::Task<bool> WorkspaceAdministration::switchWorkspaceSelection(QUuid workspaceID)
{
    // The phase and selection are tested again here because this can be called directly and either
    // may change before a task runs. True means the workspace is open, including when it already
    // was.
    if (m_host.appPhase() != KavloAppPhase::ready)
        co_return false;
    if (m_host.selectedWorkspaceID() == workspaceID)
        co_return true;
    // The new selection is committed only if the load succeeds, so a failed switch leaves the old
    // workspace selected; the heavy part of the load is not deferred.
    co_return co_await m_host.loadWorkspace(workspaceID, true, false);
}

// ---- Resets

int WorkspaceAdministration::workspaceLoadStarted()
{
    resetInviteAccess();
    m_latestWorkspaceLoadRuns = true;
    // The caller must hand this number back to `workspaceLoadEnded`. If loads 4 and 5 overlap, the
    // end of 4 is ignored and the end of 5 settles the state, in whichever order they finish.
    return ++m_latestWorkspaceLoad;
}

void WorkspaceAdministration::workspaceLoadEnded(int load)
{
    // An older load ending (its answer is dropped) settles nothing: the latest one still runs.
    if (load != m_latestWorkspaceLoad)
        return;
    // The flag falls before the signal, so a listener already reads the load as finished.
    m_latestWorkspaceLoadRuns = false;
    emit workspaceLoadSettled();
}

void WorkspaceAdministration::resetInviteAccess()
{
    setInviteToken(std::nullopt);
    setInviteTokenError(std::nullopt);
    // Lowering the flag lets the next workspace ask for its token while an older request is still
    // out. That answer is dropped by the selection check if another workspace is open when it
    // arrives.
    setRefreshingInviteToken(false);
}

void WorkspaceAdministration::resetWorkspaceAdminState()
{
    resetInviteAccess();
    m_archivedChannels.resetValues({});
    m_archivedWorkspaces.resetValues({});
    // Records that the lists are empty because of a reset and not because nothing is archived;
    // `loadWorkspaceAdminData` takes the mark back when it starts on the selected workspace.
    m_adminDataCleared = true;
    setAdminError(std::nullopt);
    setLoadingAdminData(false);
    setMutating(false);
    // Emptying the archived workspaces turns each `canRestoreWorkspace` answer to false, so views
    // have to ask again.
    emit permissionsChanged();
}

// ---- Setters

void WorkspaceAdministration::setInviteToken(std::optional<QString> token)
{
    // As in the setters below, the field and its signal are handed over together; assigning the
    // field directly would leave bound views with the old value.
    updateProperty(
        *this, m_inviteToken, std::move(token), &WorkspaceAdministration::selectedWorkspaceInviteTokenChanged);
}

void WorkspaceAdministration::setInviteTokenError(std::optional<QString> message)
{
    updateProperty(*this, m_inviteTokenError, std::move(message),
        &WorkspaceAdministration::workspaceInviteTokenErrorMessageChanged);
}

void WorkspaceAdministration::setRefreshingInviteToken(bool value)
{
    updateProperty(
        *this, m_isRefreshingInviteToken, value, &WorkspaceAdministration::isRefreshingWorkspaceInviteTokenChanged);
}

// Loads and actions share this one line, so the latest outcome replaces the one before it, and an
// absent message means no error.
void WorkspaceAdministration::setAdminError(std::optional<QString> message)
{
    updateProperty(
        *this, m_adminError, std::move(message), &WorkspaceAdministration::workspaceAdminErrorMessageChanged);
}

void WorkspaceAdministration::setLoadingAdminData(bool value)
{
    updateProperty(*this, m_isLoadingAdminData, value, &WorkspaceAdministration::isLoadingWorkspaceAdminDataChanged);
}

// The five member and workspace actions return early while this flag is set, so a second one is
// ignored rather than queued.
void WorkspaceAdministration::setMutating(bool value)
{
    updateProperty(*this, m_isMutating, value, &WorkspaceAdministration::isMutatingWorkspaceAdminChanged);
}

} // namespace kavlo
