/*
 * Presents a ShellContext to QML as stored values in groups: root view, gates, menu, workspace
 * picker, sidebar and others. Two tables say which groups follow from which signal; setContext
 * connects every row of them, so a change in the context or its form runs recompute for just those
 * groups. Recompute stores the results, notes which differ, and emits the change signals once all
 * are stored. Control runs the other way: operations forward to the context or its parts and leave
 * the stored values to the signals that come back. Without a context, values take defaults and
 * operations do nothing.
 */
#include "KavloFeatures/Shell/Screen/ShellModel.h"

#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloFeatures/Account/Model/AuthenticationForm.h"
#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"
#include "KavloFeatures/Chat/Model/ConversationDisplayName.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Chat/View/ChatSheets.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"
#include "KavloFeatures/Shell/Screen/SidebarDensity.h"
#include "KavloFeatures/Shell/Screen/SidebarRowPresentation.h"
#include "KavloFeatures/Tasks/Model/TaskRules.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"

#include <QMetaMethod>

#include <utility>

namespace kavlo {

namespace {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

QString phaseName(KavloAppPhase phase)
{
    switch (phase) {
    case KavloAppPhase::bootstrapping:
        return QStringLiteral("bootstrapping");
    case KavloAppPhase::authenticationRequired:
        return QStringLiteral("authenticationRequired");
    case KavloAppPhase::profileCompletionRequired:
        return QStringLiteral("profileCompletionRequired");
    case KavloAppPhase::workspaceSetupRequired:
        return QStringLiteral("workspaceSetupRequired");
    case KavloAppPhase::ready:
        return QStringLiteral("ready");
    case KavloAppPhase::failed:
        return QStringLiteral("failed");
    }
    return QString();
}

// Names only the kind, so moving from one conversation to another gives the same text and no
// selectionChanged from this model; which conversation is selected shows in the sidebar rows
// instead.
QString selectionName(const SidebarSelection &selection)
{
    switch (selection.kind()) {
    case SidebarSelection::Kind::dashboard:
        return QStringLiteral("dashboard");
    case SidebarSelection::Kind::conversation:
        return QStringLiteral("conversation");
    case SidebarSelection::Kind::tasks:
        return QStringLiteral("tasks");
    case SidebarSelection::Kind::settings:
        return QStringLiteral("settings");
    }
    return QString();
}

using Value = ShellModel::Value;

// What each group reads, by the signal that announces it. `selectedWorkspace` reads the workspaces
// and the selected id; the selected membership reads the memberships, the selected id and the
// current user; the capabilities come with the service container, which announces itself through the
// live configuration (sent on every container change); the gates' "can" rules read the service mode,
// the live configuration and the form fields.
struct SignalDependency {
    // A member pointer, so the same row serves both connect and the comparison in valuesFollowing.
    void (ShellContext::*signal)();
    ShellModel::Values values;
};

// Links the context's own signals to the stored values. A group that starts reading something new
// needs its flag added to that signal's row, or it keeps its old value until another signal
// happens to refresh it. For example, rootContent hangs on three signals, since it reads the
// phase, the workspaces and the selected id.
const SignalDependency modelDependencies[] = {
    { &ShellContext::appPhaseChanged, Value::appPhase | Value::rootContent | Value::menuEnabled },
    { &ShellContext::serviceModeChanged, Value::authenticationGate | Value::failureGate | Value::menuEnabled },
    { &ShellContext::liveConfigurationChanged, Value::authenticationGate | Value::failureGate | Value::menuEnabled },
    { &ShellContext::bootstrapErrorMessageChanged, Value::failureGate },
    { &ShellContext::currentUserChanged, Value::failureGate | Value::sidebar | Value::menuEnabled },
    { &ShellContext::workspacesChanged, Value::rootContent | Value::workspaceItems | Value::sidebar },
    { &ShellContext::membershipsChanged, Value::sidebar | Value::menuEnabled },
    { &ShellContext::workspaceMembersChanged, Value::sidebar },
    { &ShellContext::membersChanged, Value::sidebar },
    { &ShellContext::projectsChanged, Value::menuEnabled },
    { &ShellContext::tasksChanged, Value::sidebar },
    { &ShellContext::selectedWorkspaceIDChanged,
        Value::rootContent | Value::workspaceItems | Value::sidebar | Value::menuEnabled },
    { &ShellContext::selectionChanged, Value::selection | Value::sidebar },
    { &ShellContext::compactSidebarEnabledChanged, Value::density },
    { &ShellContext::isSigningOutChanged, Value::failureGate },
};

// The sign-in gate reads the authentication form, which announces its own fields.
struct FormSignalDependency {
    void (AuthenticationForm::*signal)();
    ShellModel::Values values;
};

// An edit of a typed field or the mode touches two groups: the field itself, and the gate, whose
// buttons depend on what is typed. Messages and progress flags are shown by the gate alone.
const FormSignalDependency authenticationFormDependencies[] = {
    { &AuthenticationForm::authenticationModeChanged, Value::authenticationGate | Value::authenticationFields },
    { &AuthenticationForm::authEmailChanged, Value::authenticationGate | Value::authenticationFields },
    { &AuthenticationForm::authPasswordChanged, Value::authenticationGate | Value::authenticationFields },
    { &AuthenticationForm::authPasswordConfirmationChanged, Value::authenticationGate | Value::authenticationFields },
    { &AuthenticationForm::authConfirmationLinkChanged, Value::authenticationGate | Value::authenticationFields },
    { &AuthenticationForm::authErrorMessageChanged, Value::authenticationGate },
    { &AuthenticationForm::authNoticeMessageChanged, Value::authenticationGate },
    { &AuthenticationForm::isAuthenticatingChanged, Value::authenticationGate },
    { &AuthenticationForm::isResendingSignUpConfirmationChanged, Value::authenticationGate },
    { &AuthenticationForm::isCompletingAuthenticationLinkChanged, Value::authenticationGate },
    { &AuthenticationForm::isAwaitingSignUpConfirmationChanged, Value::authenticationGate },
};

// The sidebar's rows and unread counter read the conversations, which the conversation list announces.
constexpr ShellModel::Values conversationDependents = Value::sidebar;

} // namespace

// Answers from the same tables that setContext connects, so the result matches what such a signal
// really recomputes. Signals are compared as QMetaMethod values, and one that no table lists gives
// the empty set.
ShellModel::Values ShellModel::valuesFollowing(const QMetaMethod &modelSignal)
{
    if (modelSignal == QMetaMethod::fromSignal(&ConversationListModel::conversationsChanged))
        return conversationDependents;
    for (const SignalDependency &dependency : modelDependencies) {
        if (modelSignal == QMetaMethod::fromSignal(dependency.signal))
            return dependency.values;
    }
    for (const FormSignalDependency &dependency : authenticationFormDependencies) {
        if (modelSignal == QMetaMethod::fromSignal(dependency.signal))
            return dependency.values;
    }
    return {};
}

// Fills every value before a context arrives, so QML that binds early finds complete defaults: the
// root view is workspaceShell, the selection is dashboard and the sidebar holds its five fixed
// rows.
ShellModel::ShellModel(QObject *parent)
    : QObject(parent)
{
    recompute(allValues);
}

ShellModel::~ShellModel() { }

// Like the part getters after it, this asks the current context at each call and keeps no pointer
// of its own, so the answer changes as soon as setContext has replaced the context.
ChatScreenContext *ShellModel::chatContext() const
{
    return m_context ? m_context->parts().chatScreenContext : nullptr;
}

DashboardScreenContext *ShellModel::dashboardContext() const
{
    return m_context ? m_context->parts().dashboardScreenContext : nullptr;
}

TasksScreenContext *ShellModel::tasksContext() const
{
    return m_context ? m_context->parts().tasksScreenContext : nullptr;
}

WorkspaceAdministrationContext *ShellModel::administrationContext() const
{
    return m_context ? m_context->parts().administrationContext : nullptr;
}

WorkspaceSetupContext *ShellModel::workspaceSetupContext() const
{
    return m_context ? m_context->parts().workspaceSetupContext : nullptr;
}

SettingsScreenContext *ShellModel::settingsContext() const
{
    return m_context ? m_context->parts().settingsScreenContext : nullptr;
}

ToastSink *ShellModel::toasts() const
{
    return m_context ? m_context->parts().toasts : nullptr;
}

// Moves the model from one context to another; null is allowed and leaves it on defaults. A
// context's authenticationForm, conversations and tasksController must be set before this call,
// because recompute uses them without a check. Passing the current context again returns early, so
// its signals aren't connected twice.
void ShellModel::setContext(ShellContext *context)
{
    if (context == m_context)
        return;
    // The connections are dropped one by one because the old context may live on: its signals
    // would otherwise still run recompute and forward destinationOpened.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_context = context;
    if (context) {
        // Each change the context announces recomputes the values that read it.
        for (const SignalDependency &dependency : modelDependencies) {
            m_connections.append(
                connect(context, dependency.signal, this, [this, values = dependency.values] { recompute(values); }));
        }
        for (const FormSignalDependency &dependency : authenticationFormDependencies) {
            m_connections.append(connect(context->parts().authenticationForm, dependency.signal, this,
                [this, values = dependency.values] { recompute(values); }));
        }
        m_connections.append(connect(context->parts().conversations, &ConversationListModel::conversationsChanged, this,
            [this] { recompute(conversationDependents); }));
        m_connections.append(connect(context, &ShellContext::destinationOpened, this, &ShellModel::destinationOpened));
        // The destroyed signal is sent from the QObject destructor, when the ShellContext part of
        // the object is already gone. Queuing the call lets the destruction finish first; the
        // recompute then counts on m_context reading as null and puts the defaults back.
        m_connections.append(connect(
            context, &QObject::destroyed, this, [this] { recompute(allValues); }, Qt::QueuedConnection));
    }
    // Sent after m_context is replaced but before the values are recomputed: a handler gets the
    // new context's parts from the getters, while the stored values are still the old ones. Their
    // own signals follow from recompute.
    emit modelChanged();
    recompute(allValues);
}

// Gives only the id and texts of each command; whether it can be used is kept apart in
// m_menuEnabled under the same id, so a change of state needs no new list.
QVariantList ShellModel::menuCommands() const
{
    QVariantList list;
    for (const MenuCommandInfo &info : MenuCommandRules::commands()) {
        list.append(QVariantMap {
            { QStringLiteral("id"), info.id },
            { QStringLiteral("title"), info.title },
            { QStringLiteral("shortcut"), info.shortcut },
        });
    }
    return list;
}

bool ShellModel::canCreateChannels() const
{
    if (!m_context)
        return false;
    const auto membership = m_context->selectedMembership();
    return membership && WorkspacePermissionRules::isOwnerOrAdmin(membership->role);
}

MenuCommandInputs ShellModel::menuCommandInputs() const
{
    MenuCommandInputs in;
    if (!m_context)
        return in;
    in.hasModel = true;
    in.isWorkspaceReady = m_context->isWorkspaceReady();
    if (const auto membership = m_context->selectedMembership())
        in.selectedMembershipRole = membership->role;
    in.supportsTaskMutation = m_context->supportsTaskMutation();
    in.hasProjects = !m_context->projects().isEmpty();
    in.supportsWorkspaceSearch = m_context->supportsWorkspaceSearch();
    in.supportsNotifications = m_context->supportsNotifications();
    return in;
}

// Collects the answers of the form and the context and leaves the decisions about what to show to
// ShellGates. Without a context canSignInWithSupabase stays false, so the gate shows its
// unavailable panel with the built-in texts.
AuthenticationGateInputs ShellModel::authenticationGateInputs() const
{
    AuthenticationGateInputs in;
    if (!m_context)
        return in;
    const ShellContext &m = *m_context;
    in.authenticationMode = m.parts().authenticationForm->authenticationMode();
    in.authConfirmationLink = m.parts().authenticationForm->authConfirmationLink();
    in.authNoticeMessage = m.parts().authenticationForm->authNoticeMessage();
    in.authErrorMessage = m.parts().authenticationForm->authErrorMessage();
    in.isAuthenticating = m.parts().authenticationForm->isAuthenticating();
    in.isCompletingAuthenticationLink = m.parts().authenticationForm->isCompletingAuthenticationLink();
    in.isResendingSignUpConfirmation = m.parts().authenticationForm->isResendingSignUpConfirmation();
    in.isAwaitingSignUpConfirmation = m.parts().authenticationForm->isAwaitingSignUpConfirmation();
    in.canSignInWithSupabase = m.canSignInWithSupabase();
    in.signInUnavailableReason = m.signInUnavailableReason();
    in.canSwitchToPreviewFallback = m.canSwitchToPreviewFallback();
    in.canSubmitAuthCredentials = m.parts().authenticationForm->canSubmitAuthCredentials();
    in.canSubmitSignUp = m.parts().authenticationForm->canSubmitSignUp();
    in.canSubmitAuthConfirmationLink = m.parts().authenticationForm->canSubmitAuthConfirmationLink();
    in.canResendSignUpConfirmation = m.parts().authenticationForm->canResendSignUpConfirmation();
    in.isAuthenticationActionInProgress = m.parts().authenticationForm->isAuthenticationActionInProgress();
    return in;
}

// Runs the groups named in values and skips the rest. Each group is calculated in full, compared
// with what is stored, and marked in changed only if it differs, so a signal that makes no
// difference to the stored values ends here without a notification.
void ShellModel::recompute(Values values)
{
    const ShellContext *m = m_context.data();

    // Looks the selected id up on demand, since only rootContent and sidebar need it. An id that
    // matches no workspace gives nullopt just like a missing id, so in the ready phase either one
    // leads to noWorkspaceSelected.
    const auto selectedWorkspace = [m]() -> std::optional<Workspace> {
        if (!m || !m->selectedWorkspaceID())
            return std::nullopt;
        for (const Workspace &workspace : m->workspaces()) {
            if (workspace.id() == *m->selectedWorkspaceID())
                return workspace;
        }
        return std::nullopt;
    };

    Values changed;
    const auto note = [&changed](Value value, bool valueChanged) {
        if (valueChanged)
            changed |= value;
    };

    if (values & Value::appPhase)
        note(Value::appPhase, storeIfChanged(m_appPhase, phaseName(m ? m->appPhase() : KavloAppPhase::bootstrapping)));
    if (values & Value::rootContent) {
        const KavloAppPhase phase = m ? m->appPhase() : KavloAppPhase::bootstrapping;
        note(Value::rootContent,
            storeIfChanged(m_rootContent, toRawValue(ShellGates::rootContent(phase, selectedWorkspace().has_value()))));
    }
    if (values & Value::authenticationGate) {
        note(Value::authenticationGate,
            storeIfChanged(
                m_authenticationGate, ShellGates::authenticationGate(authenticationGateInputs()).toVariantMap()));
    }
    if (values & Value::failureGate) {
        // The braces fill the inputs by position, in the order the structure declares them.
        // Swapping the last two, canSignOut and canSwitchToPreviewFallback, would still compile,
        // as both are bool.
        const FailureGateInputs inputs = m ? FailureGateInputs { m->bootstrapErrorMessage(), m->serviceStatusSummary(),
            m->canSignOut(), m->canSwitchToPreviewFallback() }
                                           : FailureGateInputs {};
        note(Value::failureGate, storeIfChanged(m_failureGate, ShellGates::failureGate(inputs).toVariantMap()));
    }
    if (values & Value::density) {
        const bool compact = m && m->compactSidebarEnabled();
        bool densityChanged = storeIfChanged(m_compactSidebarEnabled, compact);
        // The result is gathered with |= and not ||, because || would skip the second store
        // whenever the first value had changed. The groups below that hold several values do the
        // same.
        densityChanged |= storeIfChanged(m_density, SidebarDensity::forCompactSetting(compact).toVariantMap());
        note(Value::density, densityChanged);
    }
    if (values & Value::selection)
        note(Value::selection,
            storeIfChanged(m_selection, m ? selectionName(m->selection()) : QStringLiteral("dashboard")));
    if (values & Value::authenticationFields) {
        bool fieldsChanged = storeIfChanged(m_authenticationMode,
            m ? toRawValue(m->parts().authenticationForm->authenticationMode()) : QStringLiteral("signIn"));
        fieldsChanged |= storeIfChanged(m_authEmail, m ? m->parts().authenticationForm->authEmail() : QString());
        fieldsChanged |= storeIfChanged(m_authPassword, m ? m->parts().authenticationForm->authPassword() : QString());
        fieldsChanged |= storeIfChanged(
            m_authPasswordConfirmation, m ? m->parts().authenticationForm->authPasswordConfirmation() : QString());
        fieldsChanged |= storeIfChanged(
            m_authConfirmationLink, m ? m->parts().authenticationForm->authConfirmationLink() : QString());
        note(Value::authenticationFields, fieldsChanged);
    }
    if (values & Value::menuEnabled) {
        QVariantMap menu;
        // All commands are judged against one set of inputs, and each gets an entry even without a
        // context, so QML finds every id in the map.
        const MenuCommandInputs menuInputs = menuCommandInputs();
        for (const MenuCommandInfo &info : MenuCommandRules::commands())
            menu.insert(info.id, MenuCommandRules::isEnabled(info.command, menuInputs));
        note(Value::menuEnabled, storeIfChanged(m_menuEnabled, menu));
    }
    if (values & Value::workspaceItems) {
        // The workspace picker: its items, and the shown choice (the selected workspace, else the first).
        QVariantList items;
        int pickerIndex = -1;
        if (m) {
            for (const Workspace &workspace : m->workspaces()) {
                // The size before the append is the index this workspace is about to get: a match
                // on the third workspace gives 2. Without a match pickerIndex keeps -1, which
                // means no choice.
                if (m->selectedWorkspaceID() && workspace.id() == *m->selectedWorkspaceID())
                    pickerIndex = int(items.size());
                items.append(QVariantMap {
                    { QStringLiteral("id"), uuidText(workspace.id()) },
                    { QStringLiteral("name"), workspace.name },
                });
            }
            // A selected id that names no workspace shows no choice; only a missing id falls back.
            if (pickerIndex < 0 && !m->selectedWorkspaceID() && !items.isEmpty())
                pickerIndex = 0;
        }
        bool itemsChanged = storeIfChanged(m_workspaceItems, items);
        itemsChanged |= storeIfChanged(m_workspacePickerIndex, pickerIndex);
        note(Value::workspaceItems, itemsChanged);
    }
    if (values & Value::sidebar)
        note(Value::sidebar, recomputeSidebar(selectedWorkspace()));

    // Every value is in place before anyone hears of a change.
    const std::pair<Value, void (ShellModel::*)()> notifications[] = {
        { Value::rootContent, &ShellModel::rootContentChanged },
        { Value::appPhase, &ShellModel::appPhaseChanged },
        { Value::authenticationGate, &ShellModel::authenticationGateChanged },
        { Value::failureGate, &ShellModel::failureGateChanged },
        { Value::sidebar, &ShellModel::sidebarChanged },
        { Value::density, &ShellModel::densityChanged },
        { Value::menuEnabled, &ShellModel::menuEnabledChanged },
        { Value::workspaceItems, &ShellModel::workspaceItemsChanged },
        { Value::selection, &ShellModel::selectionChanged },
        { Value::authenticationFields, &ShellModel::authenticationFieldsChanged },
    };
    // The flags were collected in a local variable, so a handler that sets off another recompute
    // gets a full run of its own and doesn't disturb this loop.
    for (const auto &[value, signal] : notifications) {
        if (changed & value)
            emit(this->*signal)();
    }
    // One general notice after the specific ones, however many groups changed.
    if (changed)
        emit stateChanged();
}

// Updates two things: the map of texts and figures in m_sidebar and the list of rows in
// m_sidebarRows. The result speaks only for the map; a change that shows in the rows alone, such
// as moving the selection from Dashboard to Tasks, goes to the list through replace and returns
// false.
bool ShellModel::recomputeSidebar(const std::optional<Workspace> &selectedWorkspace)
{
    using Kind = SidebarListRow::Kind;
    const ShellContext *m = m_context.data();
    // Sidebar values and counters.
    QVariantMap sidebar;
    qint64 unread = 0;
    int openTasks = 0;
    int dueSoon = 0;
    QList<SidebarListRow> channelRows;
    QList<SidebarListRow> directRows;
    if (m) {
        const std::optional<QUuid> selectedConversation = m->selection().conversationID();
        const QList<Conversation> &conversations = m->parts().conversations->conversations();
        const std::optional<UserProfile> user = m->currentUser();
        const std::optional<QUuid> userID = user ? std::optional(user->id()) : std::nullopt;
        const QHash<QUuid, UserProfile> members = m->membersByID();
        // The rows are made again only when what they show may have changed: the lists are shared
        // with the ones they were made from until either is edited.
        SidebarConversationRows &made = m_sidebarConversationRows;
        // isSharedWith compares storage, not contents, so the test costs the same for ten
        // conversations as for a thousand. It works because m_sidebarConversationRows keeps its
        // own copies: an edit of the model's list detaches it from them. An equal list that is
        // stored separately just causes a rebuild. The loop below reads these four inputs; a new
        // one must join both this condition and the assignment.
        if (!made.conversations.isSharedWith(conversations) || !made.members.isSharedWith(members)
            || made.userID != userID || made.selectedConversation != selectedConversation) {
            made = { conversations, members, userID, selectedConversation, {}, {} };
            for (const Conversation &conversation : conversations) {
                const bool isChannel = conversation.kind == ConversationKind::channel;
                // Only kind directMessage gets its name worked out from the members and the
                // current user; other kinds use the conversation's own name. Whatever isn't a
                // channel is filed with the direct messages.
                SidebarListRow row
                    = SidebarListRow::conversation(isChannel ? Kind::channel : Kind::directMessage, conversation.id(),
                        conversation.kind == ConversationKind::directMessage
                            ? conversationDisplayName(conversation, userID, members)
                            : conversation.name);
                row.badge = SidebarRowPresentation::unreadBadge(conversation.unreadCount).value_or(-1);
                row.isSelected = selectedConversation && *selectedConversation == conversation.id();
                (isChannel ? made.channels : made.directMessages).append(std::move(row));
            }
        }
        channelRows = made.channels;
        directRows = made.directMessages;
        // The figures by the rules every screen uses (the dashboard's tiles show the same): the
        // due-soon count on the model's clock, in the zone the task screens write dates in.
        unread = TaskRules::unreadConversationCount(conversations);
        // The task figures lie outside the reuse test above: tasksChanged can arrive with the
        // conversations untouched, and the counts must still be taken again.
        openTasks = m->parts().tasksController->openTaskCount();
        dueSoon = m->parts().tasksController->dueSoonTaskCount();
        sidebar.insert(QStringLiteral("hasCurrentUser"), user.has_value());
        sidebar.insert(QStringLiteral("userDisplayName"), user ? user->displayName : QString());
        sidebar.insert(QStringLiteral("userRoleTitle"), user ? user->roleTitle : QString());
        sidebar.insert(QStringLiteral("userAvatarSymbol"), user ? user->avatarSymbol : QString());
        // An absent picture is stored as an invalid QVariant, here and in the branch without a
        // context, so the key is present in both and QML can test the value.
        sidebar.insert(QStringLiteral("userAvatarImageData"),
            user && user->avatarImageData ? QVariant(*user->avatarImageData) : QVariant());
        // Depends on the id alone, not on whether a workspace was found for it: an id that names
        // none still shows the picker, with the index -1 from workspaceItems.
        sidebar.insert(QStringLiteral("showsWorkspacePicker"), m->selectedWorkspaceID().has_value());
    } else {
        sidebar.insert(QStringLiteral("hasCurrentUser"), false);
        sidebar.insert(QStringLiteral("userAvatarImageData"), QVariant());
        sidebar.insert(QStringLiteral("showsWorkspacePicker"), false);
    }
    sidebar.insert(QStringLiteral("hasSelectedWorkspace"), selectedWorkspace.has_value());
    sidebar.insert(QStringLiteral("workspaceName"), selectedWorkspace ? selectedWorkspace->name : QString());
    sidebar.insert(QStringLiteral("workspaceTagline"), selectedWorkspace ? selectedWorkspace->tagline : QString());
    sidebar.insert(QStringLiteral("unreadConversationCount"), QString::number(unread));
    sidebar.insert(QStringLiteral("dueSoonTaskCount"), QString::number(dueSoon));
    const QString tasksSubtitle = SidebarRowPresentation::tasksSubtitle(openTasks);
    // -1 stands for no badge, as in the conversation rows: zero open tasks becomes -1, while 3
    // stays 3. The same value goes into the map and the Tasks row.
    const qint64 tasksBadge = openTasks > 0 ? qint64(openTasks) : qint64(-1);
    sidebar.insert(QStringLiteral("tasksSubtitle"), tasksSubtitle);
    sidebar.insert(QStringLiteral("tasksBadge"), tasksBadge);
    const bool mayCreateChannels = canCreateChannels();
    const QString newChannelSubtitle = SidebarRowPresentation::newChannelSubtitle(mayCreateChannels);
    sidebar.insert(QStringLiteral("canCreateChannels"), mayCreateChannels);
    sidebar.insert(QStringLiteral("newChannelSubtitle"), newChannelSubtitle);
    const bool sidebarChanged = storeIfChanged(m_sidebar, sidebar);

    // The three groups' rows, top to bottom: each group's fixed rows around its conversations.
    const SidebarSelection::Kind selection = m ? m->selection().kind() : SidebarSelection::Kind::dashboard;
    QList<SidebarListRow> rows;
    // The 5 covers the fixed rows: Dashboard, Tasks, New channel, New DM and Settings. With 3
    // channels and 2 direct messages that makes 10 rows: channels at 3 to 5, New DM at 6, direct
    // messages at 7 and 8, Settings at 9.
    rows.reserve(channelRows.size() + directRows.size() + 5);
    SidebarListRow dashboard
        = SidebarListRow::fixed(Kind::dashboard, QStringLiteral("Dashboard"), QStringLiteral("Workspace overview"));
    dashboard.isSelected = selection == SidebarSelection::Kind::dashboard;
    rows.append(std::move(dashboard));
    SidebarListRow tasks = SidebarListRow::fixed(Kind::tasks, QStringLiteral("Tasks"), tasksSubtitle);
    tasks.badge = tasksBadge;
    tasks.isSelected = selection == SidebarSelection::Kind::tasks;
    rows.append(std::move(tasks));
    SidebarListRow newChannel
        = SidebarListRow::fixed(Kind::newChannel, QStringLiteral("New channel"), newChannelSubtitle);
    // This flag is what makes activateSidebarRow ignore the row; presentNewChannelComposer checks
    // the role again for callers that don't come through a row.
    newChannel.isEnabled = mayCreateChannels;
    rows.append(std::move(newChannel));
    rows.append(channelRows);
    rows.append(
        SidebarListRow::fixed(Kind::newDirectMessage, QStringLiteral("New DM"), QStringLiteral("Start a 1:1 chat")));
    rows.append(directRows);
    SidebarListRow settings
        = SidebarListRow::fixed(Kind::settings, QStringLiteral("Settings"), QStringLiteral("Workspace and profile"));
    settings.isSelected = selection == SidebarSelection::Kind::settings;
    rows.append(std::move(settings));
    m_sidebarRows.replace(rows);
    return sidebarChanged;
}

// This setter and the three after it write to the form only. The stored copy follows when the form
// announces the change and recompute reads it back, so it shows what the form holds, not what was
// passed in.
void ShellModel::setAuthEmail(const QString &value)
{
    if (m_context)
        m_context->parts().authenticationForm->setAuthEmail(value);
}

void ShellModel::setAuthPassword(const QString &value)
{
    if (m_context)
        m_context->parts().authenticationForm->setAuthPassword(value);
}

void ShellModel::setAuthPasswordConfirmation(const QString &value)
{
    if (m_context)
        m_context->parts().authenticationForm->setAuthPasswordConfirmation(value);
}

void ShellModel::setAuthConfirmationLink(const QString &value)
{
    if (m_context)
        m_context->parts().authenticationForm->setAuthConfirmationLink(value);
}

// Text that names no AuthenticationMode is ignored and the current mode stays.
void ShellModel::chooseAuthenticationMode(const QString &mode)
{
    if (!m_context)
        return;
    if (const auto parsed = fromRawValue<AuthenticationMode>(mode))
        m_context->parts().authenticationForm->updateAuthenticationMode(*parsed);
}

void ShellModel::submitAuthentication()
{
    if (!m_context)
        return;
    // The mode at the moment of the click decides, and the button's own rule is checked again so the
    // Return key acts only while the button is enabled.
    if (m_context->parts().authenticationForm->authenticationMode() == AuthenticationMode::signUp) {
        // The rule is nested here and not joined to the mode test with &&: joined, a sign-up that
        // can't be submitted would fall through to the else branch and could sign in instead.
        if (m_context->parts().authenticationForm->canSubmitSignUp())
            m_context->parts().authenticationForm->signUpWithEmailPassword();
    } else if (m_context->parts().authenticationForm->canSubmitAuthCredentials()) {
        m_context->parts().authenticationForm->signInWithEmailPassword();
    }
}

// Repeats the rule behind confirmationActionEnabled, so a call that doesn't come from the enabled
// button does nothing. resendConfirmation does the same with its own rule.
void ShellModel::usePastedConfirmationLink()
{
    if (m_context && m_context->parts().authenticationForm->canSubmitAuthConfirmationLink())
        m_context->completeAuthenticationFromPastedLink();
}

void ShellModel::resendConfirmation()
{
    if (m_context && m_context->parts().authenticationForm->canResendSignUpConfirmation())
        m_context->parts().authenticationForm->resendSignUpConfirmationEmail();
}

void ShellModel::openPreviewData()
{
    if (m_context && m_context->canSwitchToPreviewFallback())
        m_context->usePreviewFallback();
}

void ShellModel::retryBootstrap()
{
    if (m_context)
        m_context->retryBootstrap();
}

void ShellModel::signOut()
{
    if (m_context)
        m_context->signOut();
}

// Ignores text that isn't a UUID, since fromString gives a null id for it, and a request made
// while the workspace isn't ready. Choosing the workspace already selected is ignored too, so
// picking the same entry again starts no switch.
void ShellModel::switchWorkspace(const QString &workspaceID)
{
    const QUuid id = QUuid::fromString(workspaceID);
    if (!m_context || id.isNull() || !m_context->isWorkspaceReady() || m_context->selectedWorkspaceID() == id)
        return;
    m_context->switchWorkspace(id);
}

// The highlighted row isn't moved here; it follows once the context announces selectionChanged.
void ShellModel::navigateToDashboard()
{
    if (m_context)
        m_context->navigateToDashboard();
}

void ShellModel::navigateToTasks()
{
    if (m_context)
        m_context->navigateToTasks();
}

void ShellModel::navigateToSettings()
{
    if (m_context)
        m_context->navigateToSettings();
}

void ShellModel::presentNewChannelComposer()
{
    // The composer operation checks only the phase; the row carries the owner-or-admin rule.
    if (m_context && canCreateChannels())
        m_context->parts().chatSheets->presentNewChannelComposer();
}

void ShellModel::presentNewDirectMessageComposer()
{
    if (m_context)
        m_context->parts().chatSheets->presentNewDirectMessageComposer();
}

// Takes the id as text and ignores what can't be read as a UUID. Sidebar rows already carry a
// QUuid, so activateSidebarRow goes straight to the context instead.
void ShellModel::selectConversation(const QString &conversationID)
{
    const QUuid id = QUuid::fromString(conversationID);
    if (m_context && !id.isNull())
        m_context->selectConversation(id);
}

// The number counts through the whole list as recomputeSidebar laid it out, fixed rows included.
// One outside the list, such as -1, is ignored, and so is a disabled row, whatever input activated
// it.
void ShellModel::activateSidebarRow(int row)
{
    const QList<SidebarListRow> &rows = m_sidebarRows.rows();
    if (row < 0 || row >= rows.size() || !rows.at(row).isEnabled)
        return;
    const SidebarListRow &chosen = rows.at(row);
    // The kind decides, not the position, so the rows can be reordered in recomputeSidebar without
    // a change here.
    switch (chosen.kind) {
    case SidebarListRow::Kind::dashboard:
        navigateToDashboard();
        return;
    case SidebarListRow::Kind::tasks:
        navigateToTasks();
        return;
    case SidebarListRow::Kind::newChannel:
        presentNewChannelComposer();
        return;
    case SidebarListRow::Kind::newDirectMessage:
        presentNewDirectMessageComposer();
        return;
    case SidebarListRow::Kind::settings:
        navigateToSettings();
        return;
    case SidebarListRow::Kind::channel:
    case SidebarListRow::Kind::directMessage:
        if (m_context)
            m_context->selectConversation(chosen.conversationID);
        return;
    }
}

// Acts on the ids that menuCommands gives out; one that maps to no command is ignored. The
// new-channel and new-message commands use the context's shortcut operations, not the composer
// calls behind the sidebar rows.
void ShellModel::performMenuCommand(const QString &commandID)
{
    const auto command = MenuCommandRules::commandForID(commandID);
    if (!m_context || !command)
        return;
    ShellContext &m = *m_context;
    switch (*command) {
    case MenuCommand::newChannel:
        m.triggerNewChannelShortcut();
        break;
    case MenuCommand::newDirectMessage:
        m.triggerNewDirectMessageShortcut();
        break;
    case MenuCommand::newTask:
        m.triggerNewTaskShortcut();
        break;
    case MenuCommand::openSearch:
        m.parts().workspaceSearch->presentSearch();
        break;
    case MenuCommand::showDashboard:
        m.navigateToDashboard();
        break;
    case MenuCommand::showTasks:
        m.navigateToTasks();
        break;
    case MenuCommand::showSettings:
        m.navigateToSettings();
        break;
    case MenuCommand::markNotificationsRead:
        m.markNotificationsRead();
        break;
    }
}

} // namespace kavlo

// The type of the model property is complete only here.
#include "moc_ShellModel.cpp"
