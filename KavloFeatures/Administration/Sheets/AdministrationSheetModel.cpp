/*
 * Gathers what the administration sheet displays into ready-made rows and strings, and forwards
 * the sheet's actions to the parts its context supplies. setContext swaps those sources and
 * connects their signals; the ones about displayed data lead to refresh, which rebuilds the whole
 * snapshot and emits stateChanged once if something differs. Fetching is separate:
 * refreshOnAppearance requests the admin data and perhaps the invite token, and remembers for
 * which workspace. The selection and load handlers compare against that workspace to decide
 * whether to fetch again. An action does nothing while the part it needs is absent.
 */
#include "KavloFeatures/Administration/Sheets/AdministrationSheetModel.h"

#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Administration/View/LifecycleOrders.h"
#include "KavloFeatures/Administration/View/WorkspaceAdministrationPresenter.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Chat/View/ChatChannelArchive.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"

#include <chrono>
#include <utility>

namespace kavlo {

namespace {

// Rows carry their ids in this form and the actions parse them back with QUuid::fromString, which
// accepts text without braces. The isYou test also compares two such texts, so both sides must
// come from here.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

QVariantMap lifecycleRow(const QUuid &id, const QString &title, const QString &detail)
{
    return QVariantMap {
        { QStringLiteral("id"), uuidText(id) },
        { QStringLiteral("title"), title },
        { QStringLiteral("detail"), LifecycleOrders::rowDetail(detail) },
    };
}

} // namespace

AdministrationSheetModel::AdministrationSheetModel(QObject *parent)
    : QObject(parent)
{
    // Without a context this fills in the empty state: the title "Workspace", no rows, and "0
    // people currently have workspace access."
    refresh();
}

AdministrationSheetModel::~AdministrationSheetModel() = default;

WorkspaceAdministrationContext *AdministrationSheetModel::context() const
{
    return m_context.data();
}

WorkspaceAdministration *AdministrationSheetModel::administration() const
{
    return m_administration.data();
}

void AdministrationSheetModel::setClipboard(ClipboardSeam *clipboard)
{
    // Null selects the system clipboard, so the copy actions can dereference the pointer without
    // testing it.
    m_clipboard = clipboard ? clipboard : &m_systemClipboard;
}

void AdministrationSheetModel::setContext(WorkspaceAdministrationContext *context)
{
    if (context == m_context)
        return;
    // The old connections are cut one by one from the stored handles. Otherwise the previous
    // context's objects, which may live on, would keep triggering refreshes here.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_context = context;
    // A null context yields empty parts, so the members below are reset as well and no part of the
    // former context stays in use.
    const WorkspaceAdministrationParts parts = context ? context->parts() : WorkspaceAdministrationParts {};
    m_administration = parts.administration;
    m_channelArchive = parts.channelArchive;
    m_conversations = parts.conversations;
    if (context)
        m_connections.append(
            connect(context, &WorkspaceAdministrationContext::changed, this, &AdministrationSheetModel::refresh));
    if (WorkspaceAdministration *admin = m_administration) {
        for (auto signal : { &WorkspaceAdministration::memberDirectoryChanged,
                 &WorkspaceAdministration::selectedWorkspaceInviteTokenChanged,
                 &WorkspaceAdministration::workspaceInviteTokenErrorMessageChanged,
                 &WorkspaceAdministration::workspaceAdminErrorMessageChanged }) {
            m_connections.append(connect(admin, signal, this, &AdministrationSheetModel::refresh));
        }
        // Permissions also change when another workspace is selected, so this goes to the handler
        // that refreshes and then decides whether to fetch.
        m_connections.append(connect(admin, &WorkspaceAdministration::permissionsChanged, this,
            &AdministrationSheetModel::selectionMayHaveChanged));
        m_connections.append(connect(admin, &WorkspaceAdministration::isMutatingWorkspaceAdminChanged, this,
            &AdministrationSheetModel::refresh));
        m_connections.append(connect(admin, &WorkspaceAdministration::workspaceLoadSettled, this,
            &AdministrationSheetModel::workspaceLoadSettled));
        // Only tells the end of a refresh the user asked for; the token and its error reach the
        // snapshot through their own signals above.
        m_connections.append(connect(admin, &WorkspaceAdministration::isRefreshingWorkspaceInviteTokenChanged, this,
            &AdministrationSheetModel::inviteRefreshMayHaveEnded));
        for (QAbstractItemModel *list : { admin->effectiveWorkspaceMembersModel(), admin->archivedChannelsModel(),
                 admin->archivedWorkspacesModel() }) {
            m_connections.append(
                connect(list, &QAbstractItemModel::modelReset, this, &AdministrationSheetModel::refresh));
            m_connections.append(
                connect(list, &QAbstractItemModel::rowsInserted, this, &AdministrationSheetModel::refresh));
            m_connections.append(
                connect(list, &QAbstractItemModel::rowsRemoved, this, &AdministrationSheetModel::refresh));
            m_connections.append(
                connect(list, &QAbstractItemModel::dataChanged, this, &AdministrationSheetModel::refresh));
        }
    }
    if (ConversationListModel *conversations = m_conversations) {
        m_connections.append(
            connect(conversations, &QAbstractItemModel::modelReset, this, &AdministrationSheetModel::refresh));
        m_connections.append(
            connect(conversations, &QAbstractItemModel::rowsInserted, this, &AdministrationSheetModel::refresh));
        m_connections.append(
            connect(conversations, &QAbstractItemModel::rowsRemoved, this, &AdministrationSheetModel::refresh));
        m_connections.append(
            connect(conversations, &QAbstractItemModel::dataChanged, this, &AdministrationSheetModel::refresh));
    }
    // Announced after all parts are replaced and connected, so a listener that reads them back
    // finds the new set.
    emit sourcesChanged();
    refresh();
}

// Rebuilds everything from the sources instead of patching single rows, so it may be called for
// any signal and as often as needed. A missing part gives empty values. Each value is compared
// with the stored one, and a run that finds no difference emits nothing.
void AdministrationSheetModel::refresh()
{
    bool changed = false;
    const WorkspaceAdministration *admin = m_administration;
    const std::optional<QUuid> user = m_context ? m_context->currentUserID() : std::nullopt;
    // Stored before the member rows are built, because their isYou flag reads it. The results are
    // joined with |= because a short-circuiting || would skip storing the later values after the
    // first change.
    changed |= storeIfChanged(m_currentUserID, user ? uuidText(*user) : QString());
    const std::optional<Workspace> workspace = admin ? admin->selectedWorkspace() : std::nullopt;
    const std::optional<WorkspaceRole> role = admin ? admin->viewerRole() : std::nullopt;
    changed |= storeIfChanged(m_workspaceTitle, workspace ? workspace->name : QStringLiteral("Workspace"));
    changed |= storeIfChanged(m_workspaceID, workspace ? uuidText(workspace->id()) : QString());
    changed |= storeIfChanged(m_viewerRole, role ? toRawValue(*role) : QString());
    changed |= storeIfChanged(m_canCopyInviteLink,
        admin
            && WorkspaceAdministrationPresenter::normalizedInviteValue(admin->selectedWorkspaceInviteLink())
                   .has_value());
    changed |= storeIfChanged(m_canCopyInviteToken,
        admin
            && WorkspaceAdministrationPresenter::normalizedInviteValue(admin->selectedWorkspaceInviteToken())
                   .has_value());

    const QList<WorkspaceMember> members = admin ? admin->effectiveWorkspaceMembers() : QList<WorkspaceMember>();
    // One wording for every count.
    changed |= storeIfChanged(m_membersSubtitle,
        QString::number(members.size()) + QStringLiteral(" people currently have workspace access."));
    QVariantList memberRows;
    for (const WorkspaceMember &member : members) {
        // The whole member list is passed along with the member because the options depend on how
        // many owners there are: a sole owner is offered only the owner role for themself.
        const MemberRoleControl control = WorkspaceAdministrationPresenter::memberRoleControl(role, member, members);
        QVariantList options;
        for (WorkspaceRole option : control.options) {
            options.append(QVariantMap {
                { QStringLiteral("role"), toRawValue(option) },
                { QStringLiteral("title"), title(option) },
            });
        }
        memberRows.append(QVariantMap {
            { QStringLiteral("id"), uuidText(member.id()) },
            { QStringLiteral("displayName"), member.profile.displayName },
            { QStringLiteral("avatarSymbol"), member.profile.avatarSymbol },
            // The photo's bytes, or null: the avatar shows the symbol then.
            { QStringLiteral("avatarImageData"),
                member.profile.avatarImageData ? QVariant(*member.profile.avatarImageData) : QVariant() },
            { QStringLiteral("secondary"), WorkspaceAdministrationPresenter::secondaryMetadata(member.profile) },
            { QStringLiteral("isYou"), !m_currentUserID.isEmpty() && uuidText(member.id()) == m_currentUserID },
            { QStringLiteral("isPicker"), control.isPicker },
            { QStringLiteral("roleOptions"), options },
            { QStringLiteral("role"), toRawValue(WorkspaceAdministrationPresenter::currentRole(member, members)) },
            { QStringLiteral("roleTitle"), control.title },
            { QStringLiteral("roleAccessibilityLabel"), control.accessibilityLabel },
            { QStringLiteral("canRemove"), admin && admin->canRemoveMember(member) },
        });
    }
    changed |= storeIfChanged(m_memberRows, memberRows);
    QList<QVariantMap> memberRowValues;
    for (const QVariant &row : std::as_const(memberRows))
        memberRowValues.append(row.toMap());
    // The row model is handed the new rows on each refresh, whether or not the list above changed;
    // it does not count towards stateChanged.
    m_memberRowModel.replaceAll(std::move(memberRowValues));

    // Conversations of other kinds are dropped here, since only channels can appear among the rows
    // offered for archiving.
    QList<Conversation> channels;
    if (const ConversationListModel *conversations = m_conversations) {
        for (const Conversation &conversation : conversations->conversations()) {
            if (conversation.kind == ConversationKind::channel)
                channels.append(conversation);
        }
    }
    QVariantList active;
    for (const Conversation &channel : LifecycleOrders::orderedActiveChannels(channels))
        active.append(lifecycleRow(channel.id(), LifecycleOrders::channelRowTitle(channel), channel.topic));
    changed |= storeIfChanged(m_activeChannelRows, active);
    QVariantList archived;
    if (admin) {
        for (const Conversation &channel : LifecycleOrders::orderedArchivedChannels(admin->archivedChannels()))
            archived.append(lifecycleRow(channel.id(), LifecycleOrders::channelRowTitle(channel), channel.topic));
    }
    changed |= storeIfChanged(m_archivedChannelRows, archived);
    QVariantList workspaces;
    if (admin) {
        for (const Workspace &archivedWorkspace :
            LifecycleOrders::orderedArchivedWorkspaces(admin->archivedWorkspaces()))
            workspaces.append(lifecycleRow(archivedWorkspace.id(), archivedWorkspace.name, archivedWorkspace.slug));
    }
    changed |= storeIfChanged(m_archivedWorkspaceRows, workspaces);
    // One signal covers all the values, and it comes after the last one is stored, so a listener
    // reads a consistent snapshot.
    if (changed)
        emit stateChanged();
}

void AdministrationSheetModel::refreshOnAppearance()
{
    m_hasAppeared = true;
    WorkspaceAdministration *admin = m_administration;
    const std::optional<Workspace> workspace = admin ? admin->selectedWorkspace() : std::nullopt;
    // Recorded before the early return and before the fetches. With no workspace selected it
    // becomes empty, so a workspace selected later counts as a change. If a fetch causes
    // permissionsChanged, selectionMayHaveChanged already finds the matching id and does not start
    // a second round.
    m_appearedWorkspaceID = workspace ? std::optional(workspace->id()) : std::nullopt;
    if (!admin || !workspace)
        return;
    admin->refreshWorkspaceAdminData();
    // The administration data is requested on each appearance, whereas the token request depends
    // on the viewer's role, on whether a token is held and on whether an error is showing.
    if (WorkspaceAdministrationPresenter::shouldRequestInviteToken(admin->viewerRole(),
            admin->selectedWorkspaceInviteToken().has_value(), admin->workspaceInviteTokenErrorMessage().has_value()))
        admin->refreshWorkspaceInviteToken();
}

void AdministrationSheetModel::selectionMayHaveChanged()
{
    refresh();
    // A workspace load changes the selection before it installs the workspace, which clears what
    // the sheet would fetch now: the sheet fetches once the load has ended instead.
    if (!m_hasAppeared || !m_administration || m_administration->isLoadingWorkspace())
        return;
    const std::optional<Workspace> workspace = m_administration->selectedWorkspace();
    // Compares optionals, so none against none is equal. If the sheet appeared for workspace A, a
    // role change in A leaves the ids equal and fetches nothing, while selecting B or losing the
    // selection calls refreshOnAppearance, which records the new state.
    if ((workspace ? std::optional(workspace->id()) : std::nullopt) != m_appearedWorkspaceID)
        refreshOnAppearance();
}

void AdministrationSheetModel::workspaceLoadSettled()
{
    // Checked on the next turn, once whoever started the load has gone on with what follows it (a
    // channel archive reloads the administration data itself, a bootstrap settles the phase).
    if (!std::exchange(m_reloadCheckScheduled, true))
        QMetaObject::invokeMethod(this, &AdministrationSheetModel::refetchWhatALoadCleared, Qt::QueuedConnection);
}

void AdministrationSheetModel::refetchWhatALoadCleared()
{
    // Lowered first, so that a load settling during or after this check can queue another one;
    // left set, it would block all later checks.
    m_reloadCheckScheduled = false;
    WorkspaceAdministration *admin = m_administration;
    if (!admin || !m_hasAppeared || admin->isLoadingWorkspace())
        return;
    const std::optional<Workspace> workspace = admin->selectedWorkspace();
    // The selection moved on during the load, when selectionMayHaveChanged held back. The full
    // appearance fetch covers both pieces, so the piecemeal checks below are skipped.
    if ((workspace ? std::optional(workspace->id()) : std::nullopt) != m_appearedWorkspaceID) {
        refreshOnAppearance();
        return;
    }
    if (!workspace)
        return;
    // The same workspace loaded again (a channel archived or restored, an access recovery, a
    // bootstrap after a workspace action or one's own role change, a load that failed): each piece a
    // load cleared and nothing fetches again is asked for once. The archived lists, unless a load of
    // them has started since the reset; a failed one says so on the error line and is not repeated.
    if (admin->isWorkspaceAdminDataCleared())
        admin->refreshWorkspaceAdminData();
    // The token by the rule of appearing, when none is held and no error line tells of a fetch that
    // found none or failed.
    if (!admin->selectedWorkspaceInviteToken() && !admin->workspaceInviteTokenErrorMessage()
        && !admin->isRefreshingWorkspaceInviteToken()
        && WorkspaceAdministrationPresenter::shouldRequestInviteToken(admin->viewerRole(), false, false))
        admin->refreshWorkspaceInviteToken();
}

void AdministrationSheetModel::showToast(const ToastState &toast)
{
    if (m_context)
        m_context->showToast(toast);
}

void AdministrationSheetModel::copyInviteLink()
{
    if (!m_administration)
        return;
    // An empty result means there is no toast to show. The link is read from the administration at
    // the moment of copying and not from the snapshot, which only holds whether copying is
    // possible.
    if (const std::optional<ToastState> toast = ClipboardCopy::copyInviteValue(
            *m_clipboard, m_administration->selectedWorkspaceInviteLink(), InviteCopyKind::link))
        showToast(*toast);
}

void AdministrationSheetModel::copyInviteToken()
{
    if (!m_administration)
        return;
    if (const std::optional<ToastState> toast = ClipboardCopy::copyInviteValue(
            *m_clipboard, m_administration->selectedWorkspaceInviteToken(), InviteCopyKind::token))
        showToast(*toast);
}

void AdministrationSheetModel::refreshInviteToken()
{
    if (!m_administration)
        return;
    m_administration->refreshWorkspaceInviteToken();
    // Taken from the actual state after the call and not simply set to true. If no refresh is
    // running now, the flag stays false, so a later refresh that the sheet starts by itself is not
    // announced as the user's.
    m_refreshAsked = m_administration->isRefreshingWorkspaceInviteToken();
}

void AdministrationSheetModel::inviteRefreshMayHaveEnded()
{
    const WorkspaceAdministration *admin = m_administration;
    // The signal also fires when a refresh starts; the last test lets that pass and keeps the flag
    // for the end.
    if (!m_refreshAsked || !admin || admin->isRefreshingWorkspaceInviteToken())
        return;
    m_refreshAsked = false;
    // A refresh pressed is told once it has what it asked for, as a copy is; a failure tells itself (its
    // error line, and its toast).
    const std::optional<Workspace> workspace = admin->selectedWorkspace();
    if (workspace && admin->selectedWorkspaceInviteToken() && !admin->workspaceInviteTokenErrorMessage())
        showToast(ToastState::after(QStringLiteral("Invite access refreshed"), workspace->name, QStringLiteral("link"),
            std::chrono::seconds(3)));
}

void AdministrationSheetModel::chooseRole(const QString &memberID, const QString &role)
{
    // Text that names no role is dropped before the member list is searched.
    const std::optional<WorkspaceRole> chosen = fromRawValue<WorkspaceRole>(role);
    if (!m_administration || !chosen)
        return;
    const QUuid id = QUuid::fromString(memberID);
    const QList<WorkspaceMember> &members = m_administration->effectiveWorkspaceMembers();
    for (const WorkspaceMember &member : members) {
        if (member.id() != id)
            continue;
        // The presenter decides whether the choice amounts to a request; without one, nothing is
        // sent.
        if (const std::optional<WorkspaceRole> request
            = WorkspaceAdministrationPresenter::roleChangeRequest(member, members, *chosen))
            m_administration->updateWorkspaceMemberRole(id, *request);
        // The first entry with the id settles the matter. Leaving at once also means the loop does
        // not go on over the member list after the update call, which may change it.
        return;
    }
}

void AdministrationSheetModel::removeMember(const QString &memberID)
{
    // Text that is not a UUID parses to a null id, which is passed on as it is; whether the viewer
    // may remove the member is not tested here.
    if (m_administration)
        m_administration->removeWorkspaceMember(QUuid::fromString(memberID));
}

void AdministrationSheetModel::leaveWorkspace()
{
    if (m_administration)
        m_administration->leaveSelectedWorkspace();
}

void AdministrationSheetModel::archiveChannel(const QString &channelID)
{
    // Archiving and restoring channels go through the channel archive part, while the workspace
    // actions use the administration, so either group can be inert without the other.
    if (m_channelArchive)
        m_channelArchive->archiveChannel(QUuid::fromString(channelID));
}

void AdministrationSheetModel::restoreChannel(const QString &channelID)
{
    if (m_channelArchive)
        m_channelArchive->restoreArchivedChannel(QUuid::fromString(channelID));
}

void AdministrationSheetModel::archiveSelectedWorkspace()
{
    if (m_administration)
        m_administration->archiveSelectedWorkspace();
}

void AdministrationSheetModel::restoreWorkspace(const QString &workspaceID)
{
    if (m_administration)
        m_administration->restoreWorkspace(QUuid::fromString(workspaceID));
}

} // namespace kavlo

// The types of the part properties are complete only here.
#include "moc_AdministrationSheetModel.cpp"
