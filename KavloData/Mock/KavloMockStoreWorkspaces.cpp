// The preview store's profiles, workspaces and memberships. None of these operations emits an event;
// their failures are WorkspaceSetupRepositoryError. They do not require the workspace to be active:
// roles, removal, leaving, the invite token and joining work on archived workspaces too.

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Input/UserProfileHandleFormatter.h"
#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"
#include "KavloCore/Input/WorkspaceSlugFormatter.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockText.h"
#include "KavloData/StoreCore/WorkspaceMembershipRules.h"
#include "KavloData/StoreCore/WorkspaceStarterContent.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <algorithm>
#include <utility>

namespace kavlo {

using detail::localizedCaseInsensitiveEqual;

namespace {

const QString defaultTagline = QStringLiteral("Bring chat, tasks, and notifications into a single workspace.");
const QString heroTitleSuffix = QStringLiteral(" overview");
// The default tagline, role title and status line step in when a draft leaves the field out and
// also when nonEmpty yields nothing for the text given.
const QString defaultRoleTitle = QStringLiteral("Member");
const QString defaultStatusLine = QStringLiteral("Connected");

// Gives a position in the list, or -1 when no workspace has the ID. The position holds only until
// the list changes, so look it up again after an append or removal.
qsizetype indexOfWorkspace(const QList<Workspace> &workspaces, QUuid workspaceID)
{
    for (qsizetype i = 0; i < workspaces.size(); ++i) {
        if (workspaces[i].id() == workspaceID)
            return i;
    }
    return -1;
}

} // namespace

// Changes a copy of the current user's profile, then writes it back and returns the same value, so
// caller and store agree. The current user must already have an entry in m_users, since nothing
// here creates one. Saving also marks the profile complete, whatever fields were filled in.
UserProfile KavloMockStore::updateCurrentUserProfile(const ProfileUpdateDraft &draft)
{
    const auto stored = m_users.find(m_currentUserID);
    Q_ASSERT(stored != m_users.end());
    UserProfile profile = *stored;
    profile.displayName = draft.displayName; // as typed: the preview keeps surrounding spaces
    profile.handle = UserProfileHandleFormatter::normalize(draft.handle);
    // An absent role title and one that nonEmpty rejects both become "Member"; the status line
    // below falls back to "Connected" the same way.
    profile.roleTitle = draft.roleTitle ? nonEmpty(*draft.roleTitle).value_or(defaultRoleTitle) : defaultRoleTitle;
    profile.statusLine = draft.statusLine ? nonEmpty(*draft.statusLine).value_or(defaultStatusLine) : defaultStatusLine;
    profile.avatarImageData = draft.avatarImageData;
    profile.isProfileComplete = true;
    *stored = profile;
    return profile;
}

// Lists the active workspaces the user belongs to, sorted by name. Archived ones are left out even
// for their owner, who finds them through archivedWorkspacesManageableByCurrentUser.
QList<Workspace> KavloMockStore::workspaces(QUuid userID) const
{
    QList<Workspace> result;
    for (const Workspace &workspace : m_workspaces) {
        if (!workspace.archivedAt && detail::membershipIndex(m_memberships, workspace.id(), userID) >= 0)
            result.append(workspace);
    }
    sortWorkspacesByName(result);
    return result;
}

// Applies the same active-workspace condition as workspaces(), but keeps the stored membership
// order instead of sorting.
QList<WorkspaceMembership> KavloMockStore::memberships(QUuid userID) const
{
    QList<WorkspaceMembership> result;
    for (const WorkspaceMembership &m : m_memberships) {
        if (m.userID() != userID)
            continue;
        const qsizetype workspace = indexOfWorkspace(m_workspaces, m.workspaceID());
        // The test for -1 has to come first, because it guards the indexing to its right.
        if (workspace >= 0 && !m_workspaces[workspace].archivedAt)
            result.append(m);
    }
    return result;
}

QList<UserProfile> KavloMockStore::members(QUuid workspaceID) const
{
    QList<UserProfile> result;
    for (const WorkspaceMember &member : workspaceMembers(workspaceID))
        result.append(member.profile);
    return result;
}

QList<WorkspaceMember> KavloMockStore::workspaceMembers(QUuid workspaceID) const
{
    return workspaceMembersWhere(workspaceID, [](const UserProfile &, const QString &) { return true; });
}

// Shared by every member listing here: it joins memberships to profiles, filters, then sorts. The
// keep callback receives the stored profile, whose roleTitle is still the user's own text, and
// separately the title of the workspace role. A filter on the displayed role must therefore use
// the second argument.
QList<WorkspaceMember> KavloMockStore::workspaceMembersWhere(
    QUuid workspaceID, const std::function<bool(const UserProfile &, const QString &)> &keep) const
{
    // The loop walks the memberships of all workspaces, so the count passed is the full list size
    // and not the number of matches.
    countRead(m_memberships.size());
    QList<WorkspaceMember> result;
    for (const WorkspaceMembership &m : m_memberships) {
        if (m.workspaceID() != workspaceID)
            continue;
        const auto stored = m_users.constFind(m.userID());
        // A membership without a stored profile is skipped, so the result can be shorter than the
        // membership list. updateMemberRole handles the same gap with a placeholder profile
        // instead.
        if (stored == m_users.constEnd())
            continue;
        // The list shows the workspace role, whatever free text the profile carries.
        const QString roleTitle = title(m.role);
        // Filtering before the copy below means that rejected members cost no profile copy.
        if (!keep(*stored, roleTitle))
            continue;
        UserProfile profile = *stored;
        profile.roleTitle = roleTitle;
        result.append(WorkspaceMember(std::move(profile), m.role));
    }
    // Stable, so the members kept sort as they stand among all of them sorted.
    sortWorkspaceMembers(result);
    return result;
}

// The access check for the current user runs before the lookup, so an empty result means that
// access was granted but no token is stored for this workspace.
std::optional<QString> KavloMockStore::inviteToken(QUuid workspaceID) const
{
    detail::requireInviteAccess(m_memberships, workspaceID, m_currentUserID);
    const auto token = m_inviteTokensByWorkspace.constFind(workspaceID);
    if (token == m_inviteTokensByWorkspace.constEnd())
        return std::nullopt;
    return *token;
}

// Both slug checks come before the first write, so a refused draft leaves the store unchanged. The
// comparison uses the normalized slug and includes archived workspaces, which therefore keep their
// slugs reserved. A slug that normalizes to nothing is reported as taken too.
Workspace KavloMockStore::createWorkspace(const WorkspaceSetupDraft &draft)
{
    const QString slug = WorkspaceSlugFormatter::normalize(draft.slug);
    const bool slugUsed = std::any_of(
        m_workspaces.cbegin(), m_workspaces.cend(), [&](const Workspace &workspace) { return workspace.slug == slug; });
    if (slug.isEmpty() || slugUsed)
        throw WorkspaceSetupRepositoryError::slugTaken();

    const QString name = draft.name.trimmed();
    const QString tagline = draft.tagline ? nonEmpty(*draft.tagline).value_or(defaultTagline) : defaultTagline;
    // The fallback is built from the trimmed name: "  Acme " without a hero title gives "Acme
    // overview".
    const QString heroTitle = nonEmpty(draft.heroTitle).value_or(name + heroTitleSuffix);
    const Workspace workspace(QUuid::createUuid(), name, slug, tagline, heroTitle);
    m_workspaces.append(workspace);
    // The owner's membership goes in before the starter content is provisioned, because that step
    // asks memberIDs for the channel's participants.
    m_memberships.append(
        WorkspaceMembership(QUuid::createUuid(), workspace.id(), m_currentUserID, WorkspaceRole::owner));
    m_inviteTokensByWorkspace.insert(workspace.id(), detail::newInviteToken());
    provisionStarterContentIfNeeded(workspace.id(), m_currentUserID);
    m_tasksByWorkspace.insert(workspace.id(), {});
    m_notificationsByWorkspace.insert(workspace.id(), {});
    return workspace;
}

// Checks the channel, the welcome message and the project separately and adds just what is
// missing. Running it again on complete content adds nothing, and partly present content is filled
// in.
void KavloMockStore::provisionStarterContentIfNeeded(QUuid workspaceID, QUuid authorID)
{
    const QList<QUuid> participants = memberIDs(workspaceID);

    QUuid channelID;
    bool found = false;
    for (const Conversation &conversation : m_conversationsByWorkspace.value(workspaceID)) {
        // The kind is tested as well as the name, so a direct message with the same name is not
        // taken for the starter channel. Letter case is ignored.
        if (conversation.kind == ConversationKind::channel
            && localizedCaseInsensitiveEqual(conversation.name, detail::starterChannelName)) {
            channelID = conversation.id();
            found = true;
            break;
        }
    }
    if (!found) {
        channelID = QUuid::createUuid();
        appendConversation(Conversation(channelID, workspaceID, detail::starterChannelName, detail::starterChannelTopic,
            ConversationKind::channel, false, participants, 0, now()));
    }

    // The ID is known by now whether the channel was found or created, and a channel without
    // messages yields an empty log, which leads to the welcome being added.
    MessageLog &log = m_messagesByConversation[channelID];
    bool welcomed = false;
    for (qsizetype position = 0; position < log.size() && !welcomed; ++position)
        welcomed = log.at(position).body == detail::starterWelcomeText;
    if (!welcomed) {
        const Message welcome(QUuid::createUuid(), channelID, authorID, detail::starterWelcomeText, now(), 0, false, {},
            std::nullopt, std::nullopt, {});
        log.append(welcome);
        // The channel's activity time is copied from the message so that the two match exactly.
        // Resetting the participants matters when the channel existed already and its list may
        // differ from the current members.
        Conversation *const channel = storedConversation(channelID);
        channel->lastActivityAt = welcome.createdAt;
        channel->unreadCount = 0;
        channel->participantIDs = participants;
    }

    QList<Project> &projects = m_projectsByWorkspace[workspaceID];
    const bool hasStarterProject = std::any_of(projects.cbegin(), projects.cend(),
        [](const Project &project) { return localizedCaseInsensitiveEqual(project.name, detail::starterProjectName); });
    if (!hasStarterProject) {
        projects.append(Project(QUuid::createUuid(), workspaceID, detail::starterProjectName,
            detail::starterProjectSummary, detail::starterProjectPalette));
    }
}

// A blank token, an unknown token and a token whose workspace is not stored all give
// inviteNotFound, and all are checked before anything is written.
Workspace KavloMockStore::joinWorkspace(const QString &inviteToken)
{
    const QString token = WorkspaceInviteTokenFormatter::normalizeJoinInput(inviteToken);
    if (token.isEmpty())
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    std::optional<QUuid> workspaceID;
    // The map is keyed by workspace, so finding a token means scanning the values.
    for (auto it = m_inviteTokensByWorkspace.cbegin(); it != m_inviteTokensByWorkspace.cend(); ++it) {
        if (it.value() == token) {
            workspaceID = it.key();
            break;
        }
    }
    if (!workspaceID)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    const qsizetype workspace = indexOfWorkspace(m_workspaces, *workspaceID);
    if (workspace < 0)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    // Joining again adds no second membership and leaves the role alone: an owner who uses the
    // workspace's own token stays owner.
    if (!membership(*workspaceID, m_currentUserID))
        m_memberships.append(
            WorkspaceMembership(QUuid::createUuid(), *workspaceID, m_currentUserID, WorkspaceRole::member));
    return m_workspaces[workspace];
}

// The role is changed in the membership alone. The returned profile is a copy with the role's
// title put in, so the user's own roleTitle in m_users stays as it was.
WorkspaceMember KavloMockStore::updateMemberRole(QUuid workspaceID, QUuid memberID, WorkspaceRole role)
{
    // The rule check also returns the member's position in m_memberships, so nothing may alter
    // that list before the next line uses it.
    const qsizetype target = detail::requireRoleChange(m_memberships, workspaceID, m_currentUserID, memberID, role);
    m_memberships[target].role = role;

    const auto stored = m_users.constFind(memberID);
    UserProfile profile = stored != m_users.constEnd() ? *stored : detail::placeholderMemberProfile(memberID, role);
    profile.roleTitle = title(role);
    return WorkspaceMember(std::move(profile), role);
}

void KavloMockStore::removeMember(QUuid workspaceID, QUuid memberID)
{
    const qsizetype target = detail::requireMemberRemoval(m_memberships, workspaceID, m_currentUserID, memberID);
    // Only the membership goes: the profile, messages, assignments and participant lists stay.
    m_memberships.removeAt(target);
}

void KavloMockStore::leaveWorkspace(QUuid workspaceID)
{
    // The argument is evaluated first, so if requireLeave throws, the membership is still there.
    m_memberships.removeAt(detail::requireLeave(m_memberships, workspaceID, m_currentUserID));
}

Workspace KavloMockStore::archiveWorkspace(QUuid workspaceID)
{
    // This check must stay ahead of the lookup below, which indexes with its result directly and
    // relies on the workspace being stored.
    detail::requireArchiveAccess(m_memberships, workspaceID, m_currentUserID);
    // A membership names a stored workspace.
    Workspace &workspace = m_workspaces[indexOfWorkspace(m_workspaces, workspaceID)];
    if (!workspace.archivedAt)
        workspace.archivedAt = now(); // archiving again keeps the first archive time
    return workspace;
}

Workspace KavloMockStore::restoreWorkspace(QUuid workspaceID)
{
    detail::requireArchiveAccess(m_memberships, workspaceID, m_currentUserID);
    Workspace &workspace = m_workspaces[indexOfWorkspace(m_workspaces, workspaceID)];
    // Clearing the time is all a restore does; on an active workspace it changes nothing.
    workspace.archivedAt.reset();
    return workspace;
}

// Requires the owner role in the archived workspace itself; membership in any other role does not
// bring it into the list.
QList<Workspace> KavloMockStore::archivedWorkspacesManageableByCurrentUser() const
{
    QList<Workspace> result;
    for (const Workspace &workspace : m_workspaces) {
        if (!workspace.archivedAt)
            continue;
        const bool owned = std::any_of(m_memberships.cbegin(), m_memberships.cend(), [&](const WorkspaceMembership &m) {
            return m.workspaceID() == workspace.id() && m.userID() == m_currentUserID && m.role == WorkspaceRole::owner;
        });
        if (owned)
            result.append(workspace);
    }
    sortArchivedWorkspaces(result);
    return result;
}

} // namespace kavlo
