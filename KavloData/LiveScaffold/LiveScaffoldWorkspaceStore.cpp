// The scaffold store's seed, access rule, change streams, workspaces, members and projects. The
// workspace operations emit no events; their failures are WorkspaceSetupRepositoryError.

#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"
#include "KavloCore/Input/WorkspaceSlugFormatter.h"
#include "KavloData/LiveScaffold/LiveScaffoldError.h"
#include "KavloData/LiveScaffold/ScaffoldWorkspaceSeed.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/MockText.h"
#include "KavloData/StoreCore/WorkspaceMembershipRules.h"
#include "KavloData/StoreCore/WorkspaceStarterContent.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace kavlo {

using detail::localizedCaseInsensitiveEqual;
using namespace std::chrono_literals;

namespace {

// Shared by conversationEvents and projects, so a refused workspace reads the same whether the
// refusal arrives through a failing stream or as a thrown error.
const QString workspaceNotAvailable = QStringLiteral("This workspace is not available in the scaffold.");

} // namespace

// Seeds the pilot workspace by filling the containers directly, so no event is emitted. The only
// membership added is the owner's: the signed-in user gets a profile entry but must go through
// joinWorkspace before isWorkspaceMember accepts them for the pilot.
LiveScaffoldWorkspaceStore::LiveScaffoldWorkspaceStore(
    std::shared_ptr<ScaffoldCurrentUserStore> userStore, QUuid currentUserID, std::shared_ptr<Clock> clock)
    : m_userStore(std::move(userStore))
    , m_currentUserID(currentUserID)
    , m_clock(std::move(clock))
{
    // Neither pointer may be null: now() dereferences the clock a few lines below, and
    // currentUser() dereferences the user store at the start of most workspace operations.
    Q_ASSERT(m_userStore);
    Q_ASSERT(m_clock);
    // Three hours back: an absolute difference, so a daylight-saving change in between does not
    // bend it.
    const Timestamp seedTime = now() - 3h;
    const QUuid pilotID = ScaffoldWorkspaceSeed::invitedWorkspaceID();
    const QUuid ownerID = ScaffoldWorkspaceSeed::ownerID();

    m_workspaces.append(ScaffoldWorkspaceSeed::invitedWorkspace());
    m_memberships.append(WorkspaceMembership(QUuid::createUuid(), pilotID, ownerID, WorkspaceRole::owner));
    m_usersByID.insert(ScaffoldWorkspaceSeed::currentUser().id(), ScaffoldWorkspaceSeed::currentUser());
    m_usersByID.insert(ownerID, ScaffoldWorkspaceSeed::invitedWorkspaceOwner());
    // joinWorkspace compares its normalized input with this text by exact equality, so the token
    // has to be stored in normalized form.
    m_inviteTokensByWorkspace.insert(pilotID, pilotInviteToken.toString());
    // The channel's last activity is the welcome message's creation time, the same state
    // updateConversationActivity would leave after a send.
    m_conversationsByWorkspace.insert(pilotID,
        { Conversation(pilotGeneralChannelID, pilotID, detail::starterChannelName, detail::starterChannelTopic,
            ConversationKind::channel, false, { ownerID }, 0, seedTime) });
    // Goes through appendMessage rather than into the log directly, so the message index knows the
    // welcome message too.
    appendMessage(Message(pilotWelcomeMessageID, pilotGeneralChannelID, ownerID, detail::starterWelcomeText, seedTime,
        0, false, {}, std::nullopt, std::nullopt, {}));
    // The seeded message did not take its time from nextMessageTime, so the mark is set by hand.
    // Without it, a clock set back by more than three hours could date the next message before the
    // welcome and break the time order of the log.
    m_latestMessageTime = seedTime;
    m_projectsByWorkspace.insert(pilotID,
        { Project(pilotStarterProjectID, pilotID, detail::starterProjectName, detail::starterProjectSummary,
            detail::starterProjectPalette) });
    // The owner's read mark equals the welcome's creation time. The signed-in user gets no mark
    // here.
    m_readTimestamps.insert({ pilotGeneralChannelID, ownerID }, seedTime);
}

LiveScaffoldWorkspaceStore::~LiveScaffoldWorkspaceStore() = default;

// Each call moves the mark forward, so it should be called once for each message made. The mark is
// shared by all conversations, not kept for each one.
Timestamp LiveScaffoldWorkspaceStore::nextMessageTime()
{
    Timestamp time = now();
    // Covers a clock that stands still as well as one that went back. With the latest message at
    // 10:00:00.000000 and the clock still there, the next gets 10:00:00.000001 and the one after
    // it 10:00:00.000002; once the clock reads 10:00:01, that time is used as it is.
    if (m_latestMessageTime && time <= *m_latestMessageTime)
        time = *m_latestMessageTime + 1us;
    m_latestMessageTime = time;
    return time;
}

// --- Rules and lookups ------------------------------------------------------------------------------

bool LiveScaffoldWorkspaceStore::isWorkspaceMember(QUuid userID, QUuid workspaceID) const
{
    // An unknown workspace gives false, like an archived one or a missing membership. The role
    // plays no part.
    const Workspace *const workspace = storedWorkspace(workspaceID);
    return workspace && !workspace->archivedAt && membershipIndex(workspaceID, userID) >= 0;
}

const Workspace *LiveScaffoldWorkspaceStore::storedWorkspace(QUuid workspaceID) const
{
    // The pointer refers into m_workspaces, so it must not be kept across an append such as the
    // one in createWorkspace, which may move the elements.
    const auto found = std::find_if(m_workspaces.cbegin(), m_workspaces.cend(),
        [&](const Workspace &workspace) { return workspace.id() == workspaceID; });
    return found == m_workspaces.cend() ? nullptr : &*found;
}

Workspace *LiveScaffoldWorkspaceStore::storedWorkspace(QUuid workspaceID)
{
    // The non-const begin() detaches the list first, so a change made through the pointer cannot
    // reach a copy that shares its data. The pointer is lost when the list grows, as with the
    // const overload.
    const auto found = std::find_if(m_workspaces.begin(), m_workspaces.end(),
        [&](const Workspace &workspace) { return workspace.id() == workspaceID; });
    return found == m_workspaces.end() ? nullptr : &*found;
}

qsizetype LiveScaffoldWorkspaceStore::membershipIndex(QUuid workspaceID, QUuid userID) const
{
    return detail::membershipIndex(m_memberships, workspaceID, userID);
}

QList<QUuid> LiveScaffoldWorkspaceStore::memberIDs(QUuid workspaceID) const
{
    return detail::memberIDs(m_memberships, workspaceID);
}

// `user` is a snapshot taken by the caller. rankedMembers passes the same one for every member, so
// a single list cannot mix two states of the signed-in user's profile.
std::optional<UserProfile> LiveScaffoldWorkspaceStore::storedProfile(QUuid userID, const UserProfile &user) const
{
    // The signed-in user's profile comes from the user store, so the member lists show its edits.
    if (userID == user.id())
        return user;
    const auto stored = m_usersByID.constFind(userID);
    if (stored == m_usersByID.constEnd())
        return std::nullopt;
    return *stored;
}

// Always yields a profile, falling back to a placeholder where rankedMembers would leave the
// member out; updateMemberRole needs this because it has to return the member it changed. The role
// title is set on a copy, and the stored profile keeps its own.
UserProfile LiveScaffoldWorkspaceStore::makeWorkspaceMemberProfile(
    QUuid userID, WorkspaceRole role, const UserProfile &user) const
{
    if (std::optional<UserProfile> profile = storedProfile(userID, user)) {
        profile->roleTitle = title(role);
        return *profile;
    }
    return detail::placeholderMemberProfile(userID, role);
}

// --- Change streams ---------------------------------------------------------------------------------

AsyncStream<ConversationEvent> LiveScaffoldWorkspaceStore::conversationEvents(QUuid workspaceID)
{
    // A refusal is handed to the stream instead of being thrown here, so the caller meets it while
    // consuming the stream. Membership is checked once, at opening.
    if (!isWorkspaceMember(m_currentUserID, workspaceID))
        return m_conversationEvents.denied(
            std::make_exception_ptr(LiveScaffoldError::unavailable(workspaceNotAvailable)));
    return m_conversationEvents.open(workspaceID);
}

int LiveScaffoldWorkspaceStore::conversationEventSubscriberCount(QUuid workspaceID) const
{
    return m_conversationEvents.count(workspaceID);
}

void LiveScaffoldWorkspaceStore::emitConversationEvent(const ConversationEvent &event, QUuid workspaceID)
{
    m_conversationEvents.publish(event, workspaceID);
}

void LiveScaffoldWorkspaceStore::updateConversationActivity(QUuid conversationID, Timestamp at)
{
    // The caller gives no workspace, so each workspace's list is searched, and the key of the list
    // that holds the conversation tells which subscribers to notify. An unknown id changes nothing
    // and emits nothing.
    for (auto list = m_conversationsByWorkspace.begin(); list != m_conversationsByWorkspace.end(); ++list) {
        for (Conversation &conversation : *list) {
            if (conversation.id() != conversationID)
                continue;
            // Set as given, also when earlier than the stored time.
            conversation.lastActivityAt = at;
            // Emitted after the assignment, so the event carries the new activity time.
            emitConversationEvent(ConversationEvent::conversationUpserted(conversation), list.key());
            break;
        }
    }
}

// --- Workspaces and members ---------------------------------------------------------------------------

QList<Workspace> LiveScaffoldWorkspaceStore::workspaces(QUuid userID) const
{
    QList<Workspace> result;
    // Walks the workspaces rather than the memberships, so a workspace appears once even if the
    // user held two memberships of it.
    for (const Workspace &workspace : m_workspaces) {
        if (!workspace.archivedAt && membershipIndex(workspace.id(), userID) >= 0)
            result.append(workspace);
    }
    sortWorkspacesByName(result);
    return result;
}

QList<WorkspaceMembership> LiveScaffoldWorkspaceStore::memberships(QUuid userID) const
{
    QList<WorkspaceMembership> result;
    for (const WorkspaceMembership &m : m_memberships) {
        // The lookup may give null, so the pointer is tested before archivedAt is read.
        const Workspace *const workspace = storedWorkspace(m.workspaceID());
        if (m.userID() == userID && workspace && !workspace->archivedAt)
            result.append(m);
    }
    sortMembershipsByWorkspaceID(result);
    return result;
}

// Shared by members and workspaceMembers, which differ only in dropping or keeping the role; their
// orders therefore agree. Neither access nor archiving is checked.
QList<std::pair<WorkspaceRole, UserProfile>> LiveScaffoldWorkspaceStore::rankedMembers(QUuid workspaceID) const
{
    const UserProfile user = currentUser();
    QList<std::pair<WorkspaceRole, UserProfile>> result;
    for (const WorkspaceMembership &m : m_memberships) {
        if (m.workspaceID() != workspaceID)
            continue;
        std::optional<UserProfile> profile = storedProfile(m.userID(), user);
        if (!profile)
            continue; // no placeholder in the member lists
        profile->roleTitle = title(m.role);
        // Ranked by the user's first membership of the workspace, which is this one.
        result.append({ m_memberships[membershipIndex(workspaceID, m.userID())].role, std::move(*profile) });
    }
    sortMemberProfiles(result);
    return result;
}

QList<UserProfile> LiveScaffoldWorkspaceStore::members(QUuid workspaceID) const
{
    QList<UserProfile> result;
    // The temporary list lives until the loop ends and belongs to this call alone, so the profiles
    // can be moved out of it.
    for (auto &[role, profile] : rankedMembers(workspaceID))
        result.append(std::move(profile));
    return result;
}

QList<WorkspaceMember> LiveScaffoldWorkspaceStore::workspaceMembers(QUuid workspaceID) const
{
    QList<WorkspaceMember> result;
    for (auto &[role, profile] : rankedMembers(workspaceID))
        result.append(WorkspaceMember(std::move(profile), role));
    return result;
}

std::optional<QString> LiveScaffoldWorkspaceStore::inviteToken(QUuid workspaceID) const
{
    // The check sees only the memberships, so an archived workspace still gives its token to an
    // owner or admin. It comes before the lookup: someone without access gets the error, never the
    // empty result that means no token is stored.
    detail::requireInviteAccess(m_memberships, workspaceID, currentUser().id());
    const auto token = m_inviteTokensByWorkspace.constFind(workspaceID);
    if (token == m_inviteTokensByWorkspace.constEnd())
        return std::nullopt;
    return *token;
}

Workspace LiveScaffoldWorkspaceStore::createWorkspace(const WorkspaceSetupDraft &draft)
{
    // Both slug checks come before the first append, so a refused draft leaves no workspace,
    // membership or token behind.
    const UserProfile user = currentUser();
    // The slug is the draft's own, never derived from the name.
    const QString slug = WorkspaceSlugFormatter::normalize(draft.slug);
    if (slug.isEmpty())
        throw WorkspaceSetupRepositoryError::slugTaken();
    if (std::any_of(m_workspaces.cbegin(), m_workspaces.cend(),
            [&](const Workspace &workspace) { return workspace.slug == slug; }))
        throw WorkspaceSetupRepositoryError::slugTaken();

    const QString name = draft.name.trimmed();
    // With the name "Orbit" and neither text given, the tagline becomes "Start the first workspace
    // loop for Orbit." and the hero title "Orbit overview".
    const QString tagline
        = nonEmpty(draft.tagline).value_or(QStringLiteral("Start the first workspace loop for ") + name + u'.');
    const QString heroTitle = nonEmpty(draft.heroTitle).value_or(name + QStringLiteral(" overview"));
    const Workspace workspace(QUuid::createUuid(), name, slug, tagline, heroTitle);
    m_workspaces.append(workspace);
    // Must precede provisionStarterContentIfNeeded, which fills the new channel's participants
    // from the memberships; in the other order the channel would start with no participants.
    m_memberships.append(WorkspaceMembership(QUuid::createUuid(), workspace.id(), user.id(), WorkspaceRole::owner));
    m_inviteTokensByWorkspace.insert(workspace.id(), detail::newInviteToken());
    provisionStarterContentIfNeeded(workspace.id(), user.id());
    return workspace;
}

void LiveScaffoldWorkspaceStore::provisionStarterContentIfNeeded(QUuid workspaceID, QUuid authorID)
{
    // operator[] creates the empty list for a new workspace. Channel, project and welcome message
    // are each looked for before being added, so a repeated call adds no second copy.
    QList<Conversation> &conversations = m_conversationsByWorkspace[workspaceID];
    auto general = std::find_if(conversations.begin(), conversations.end(), [](const Conversation &conversation) {
        return conversation.kind == ConversationKind::channel
            && localizedCaseInsensitiveEqual(conversation.name, detail::starterChannelName);
    });
    if (general == conversations.end()) {
        // No event for the channel itself: the welcome message below announces it.
        conversations.append(Conversation(QUuid::createUuid(), workspaceID, detail::starterChannelName,
            detail::starterChannelTopic, ConversationKind::channel, false, memberIDs(workspaceID), 0, now()));
        // The append may have moved the elements, so the iterator is taken again instead of
        // reusing the old end.
        general = std::prev(conversations.end());
    }
    const QUuid channelID = general->id();

    QList<Project> &projects = m_projectsByWorkspace[workspaceID];
    if (std::none_of(projects.cbegin(), projects.cend(), [](const Project &project) {
            return localizedCaseInsensitiveEqual(project.name, detail::starterProjectName);
        }))
        projects.append(Project(QUuid::createUuid(), workspaceID, detail::starterProjectName,
            detail::starterProjectSummary, detail::starterProjectPalette));

    // A channel just created has no log yet and gives an empty one, so the search below finds
    // nothing and the welcome is written.
    const MessageLog &messages = storedMessages(channelID);
    if (std::any_of(messages.cbegin(), messages.cend(),
            [](const Message &message) { return message.body == detail::starterWelcomeText; }))
        return;
    const Message welcome(QUuid::createUuid(), channelID, authorID, detail::starterWelcomeText, nextMessageTime(), 0,
        false, {}, std::nullopt, std::nullopt, {});
    // The message is stored before its events go out, and the activity update emits
    // conversationUpserted first, so a subscriber hears of the channel before messageCreated names
    // it.
    appendMessage(welcome);
    updateConversationActivity(channelID, welcome.createdAt);
    // The author has read their own welcome, so a new workspace opens with nothing unread.
    m_readTimestamps.insert({ channelID, authorID }, welcome.createdAt);
    emitConversationEvent(ConversationEvent::messageCreated(welcome), workspaceID);
}

Workspace LiveScaffoldWorkspaceStore::joinWorkspace(const QString &inviteToken)
{
    const UserProfile user = currentUser();
    const QString token = WorkspaceInviteTokenFormatter::normalizeJoinInput(inviteToken);
    if (token.isEmpty())
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    std::optional<QUuid> workspaceID;
    // The tokens are keyed by workspace, so finding a workspace by its token takes a pass over the
    // values.
    for (auto it = m_inviteTokensByWorkspace.cbegin(); it != m_inviteTokensByWorkspace.cend(); ++it) {
        if (it.value() == token) {
            workspaceID = it.key();
            break;
        }
    }
    const Workspace *const workspace = workspaceID ? storedWorkspace(*workspaceID) : nullptr;
    // Whether the workspace is archived plays no part here.
    if (!workspace)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    // Joining again keeps the existing membership with its role, so an owner who opens their own
    // invite link stays an owner. Only m_memberships grows here, which leaves the workspace
    // pointer valid for the return.
    if (membershipIndex(*workspaceID, user.id()) < 0)
        m_memberships.append(WorkspaceMembership(QUuid::createUuid(), *workspaceID, user.id(), WorkspaceRole::member));
    return *workspace;
}

WorkspaceMember LiveScaffoldWorkspaceStore::updateMemberRole(QUuid workspaceID, QUuid memberID, WorkspaceRole role)
{
    const UserProfile user = currentUser();
    // Throws before anything is changed, otherwise gives the position in m_memberships. That
    // position holds only until the list next changes, so it is used at once.
    const qsizetype target = detail::requireRoleChange(m_memberships, workspaceID, user.id(), memberID, role);
    m_memberships[target].role = role;
    return WorkspaceMember(makeWorkspaceMemberProfile(memberID, role, user), role);
}

void LiveScaffoldWorkspaceStore::removeMember(QUuid workspaceID, QUuid memberID)
{
    const qsizetype target = detail::requireMemberRemoval(m_memberships, workspaceID, currentUser().id(), memberID);
    // Only the membership goes: the user stays among the participants of the conversations.
    m_memberships.removeAt(target);
}

void LiveScaffoldWorkspaceStore::leaveWorkspace(QUuid workspaceID)
{
    // The argument is evaluated first, so a refused leave throws before removeAt touches the list.
    m_memberships.removeAt(detail::requireLeave(m_memberships, workspaceID, currentUser().id()));
}

Workspace LiveScaffoldWorkspaceStore::archiveWorkspace(QUuid workspaceID)
{
    // Looks at the membership itself rather than isWorkspaceMember, which would turn away the
    // owner of an already archived workspace.
    detail::requireArchiveAccess(m_memberships, workspaceID, currentUser().id());
    Workspace *const workspace = storedWorkspace(workspaceID);
    if (!workspace)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    if (!workspace->archivedAt)
        workspace->archivedAt = now(); // archiving again keeps the first date
    return *workspace;
}

Workspace LiveScaffoldWorkspaceStore::restoreWorkspace(QUuid workspaceID)
{
    detail::requireArchiveAccess(m_memberships, workspaceID, currentUser().id());
    Workspace *const workspace = storedWorkspace(workspaceID);
    if (!workspace)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    // Restoring a workspace that is not archived has no effect and returns it as it stands.
    workspace->archivedAt.reset();
    return *workspace;
}

QList<Workspace> LiveScaffoldWorkspaceStore::archivedWorkspacesManageableByCurrentUser() const
{
    const QUuid userID = currentUser().id();
    QList<Workspace> result;
    for (const Workspace &workspace : m_workspaces) {
        // Tests for an owner membership directly, since isWorkspaceMember is false for the
        // archived workspaces wanted here.
        const bool owned = std::any_of(m_memberships.cbegin(), m_memberships.cend(), [&](const WorkspaceMembership &m) {
            return m.workspaceID() == workspace.id() && m.userID() == userID && m.role == WorkspaceRole::owner;
        });
        if (owned && workspace.archivedAt)
            result.append(workspace);
    }
    // A strict weak ordering (name, then exactly equal names by id text); an id tie-break applied
    // only to exactly equal names inside one comparison would not be one.
    sortArchivedWorkspaces(result);
    return result;
}

QList<Project> LiveScaffoldWorkspaceStore::projects(QUuid workspaceID) const
{
    if (!isWorkspaceMember(m_currentUserID, workspaceID))
        throw LiveScaffoldError::unavailable(workspaceNotAvailable);
    // value() gives an empty list for a workspace without an entry and adds none. Sorting works on
    // this copy, so the stored order is untouched.
    QList<Project> result = m_projectsByWorkspace.value(workspaceID);
    sortProjectsByName(result);
    return result;
}

} // namespace kavlo
