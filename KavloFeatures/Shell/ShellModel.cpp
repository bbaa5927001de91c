/*
 * Derives the state the window shell displays from a KavloAppModel and passes user actions back to
 * it. setModel connects the model's parameterless signals to refresh, which recomputes the values
 * in one pass, stores those that differ and then emits a signal for each group that changed. The
 * setters and actions go the other way: they call the model and leave the stored values alone, so
 * a result shows up here at the next refresh. Without a model, refresh falls back to defaults and
 * the actions do nothing. The clock behind the due-soon count can be replaced through setNow.
 */
#include "KavloFeatures/Shell/ShellModel.h"

#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/Shell/SidebarDensity.h"
#include "KavloFeatures/Shell/SidebarRowPresentation.h"

#include <QDateTime>
#include <QMetaMethod>

#include <utility>

namespace kavlo {

namespace {

// The text form used for ids in the workspace items; switchWorkspace parses it back with
// QUuid::fromString, which accepts text without braces.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

QString phaseName(KavloAppPhase phase)
{
    // There is no default case, so compilers can warn when a new phase lacks a name; a value
    // outside the enum falls through to an empty string.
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

// A conversation selection yields only the word "conversation"; which one it is shows in the
// isSelected flag of the rows built by refresh.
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

Timestamp systemNow()
{
    // Qt's clock counts milliseconds and Timestamp takes microseconds, so 1,700 ms becomes
    // 1,700,000 and the last three digits are zero.
    return Timestamp::fromMicrosecondsSinceEpoch(QDateTime::currentMSecsSinceEpoch() * 1000);
}

// Stores the value only when it differs and reports whether it did. refresh builds its change
// flags from these results, so an unchanged value raises no signal.
template <typename T> bool assign(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

ShellModel::ShellModel(QObject *parent)
    : QObject(parent)
    , m_now(systemNow)
{
    // Fills in the values for the state without a model, so they can be read before setModel is
    // called. Nobody can be connected yet, so the signals emitted here reach no one.
    refresh();
}

ShellModel::~ShellModel() { }

QObject *ShellModel::model() const
{
    return m_model.data();
}

void ShellModel::setModel(QObject *object)
{
    // An object of another type casts to null and so acts like clearing the model. Setting the
    // current model again returns early, without a signal or a refresh.
    auto *model = qobject_cast<KavloAppModel *>(object);
    if (model == m_model)
        return;
    // The previous model may live on, so its connections have to go; otherwise its signals would
    // keep triggering refreshes of values that no longer come from it.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    if (model) {
        // Every change the model announces may change what the window shows.
        const QMetaObject &meta = KavloAppModel::staticMetaObject;
        // The slot is looked up by its text signature, so refresh() must stay a slot with exactly
        // this name and no parameters. After a rename the lookup would yield an invalid method and
        // the connections below would fail at run time, not at compile time.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("refresh()"));
        // Starting at methodOffset() limits the loop to methods KavloAppModel itself declares,
        // leaving out those inherited from its base classes. A new parameterless signal on the
        // model is picked up without a change here; one with parameters is not.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
                m_connections.append(connect(model, method, this, slot));
        }
        // Queued, so refresh runs from the event loop after the model's destructor has returned,
        // not in the middle of the destruction.
        m_connections.append(connect(model, &QObject::destroyed, this, &ShellModel::refresh, Qt::QueuedConnection));
    }
    emit modelChanged();
    refresh();
}

void ShellModel::setNow(std::function<Timestamp()> now)
{
    // refresh calls m_now without testing it, and calling an empty std::function throws, so an
    // empty argument restores the system clock. The refresh that follows recounts the due-soon
    // tasks against the new clock.
    m_now = now ? std::move(now) : std::function<Timestamp()>(systemNow);
    refresh();
}

QVariantList ShellModel::menuCommands() const
{
    QVariantList list;
    // Holds only the fixed part of each command. Whether it is enabled is kept in m_menuEnabled
    // under the same id, since refresh walks the same command list.
    for (const MenuCommandInfo &info : MenuCommandRules::commands()) {
        list.append(QVariantMap {
            { QStringLiteral("id"), info.id },
            { QStringLiteral("title"), info.title },
            { QStringLiteral("shortcut"), info.shortcut },
        });
    }
    return list;
}

// Looks at the role in the selected workspace only; no model or no membership means no. refresh
// uses the answer for the sidebar's new-channel row, and presentNewChannelComposer asks again
// before acting.
bool ShellModel::canCreateChannels() const
{
    if (!m_model)
        return false;
    const auto membership = m_model->selectedMembership();
    return membership && (membership->role == WorkspaceRole::owner || membership->role == WorkspaceRole::admin);
}

// Titles a direct message after the first other participant who has a non-blank name. With
// participants me, A and B, where A's name is only spaces, the title is B's name. If nobody
// qualifies, the conversation's own trimmed name is used, then a fixed text. Other kinds return
// their name untrimmed. A model must be set, because m_model is dereferenced unchecked; refresh
// calls this only when it has one.
QString ShellModel::directMessageTitle(const Conversation &conversation) const
{
    if (conversation.kind != ConversationKind::directMessage)
        return conversation.name;
    const std::optional<QUuid> me = m_model->currentUser() ? std::optional(m_model->currentUser()->id()) : std::nullopt;
    for (const QUuid &participant : conversation.participantIDs) {
        // Skips the user's own id so the title names the other person. With no current user
        // nothing is skipped, and the first named participant wins.
        if (me && participant == *me)
            continue;
        const auto member = m_model->membersByID().constFind(participant);
        if (member != m_model->membersByID().cend()) {
            const QString name = member->displayName.trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    const QString name = conversation.name.trimmed();
    return name.isEmpty() ? QStringLiteral("Direct message") : name;
}

// Gathers what MenuCommandRules needs to decide which commands are enabled. Without a model the
// default inputs are returned, and refresh still runs the rules on them, so the enabled map has an
// entry for each command.
MenuCommandInputs ShellModel::menuCommandInputs() const
{
    MenuCommandInputs in;
    if (!m_model)
        return in;
    in.hasModel = true;
    in.isWorkspaceReady = m_model->isWorkspaceReady();
    if (const auto membership = m_model->selectedMembership())
        in.selectedMembershipRole = membership->role;
    in.supportsTaskMutation = m_model->supportsTaskMutation();
    in.hasProjects = !m_model->projects().isEmpty();
    in.supportsWorkspaceSearch = m_model->supportsWorkspaceSearch();
    in.supportsNotifications = m_model->supportsNotifications();
    return in;
}

// Copies the sign-in state into one value for ShellGates::authenticationGate. Without a model the
// inputs keep their defaults and refresh still computes a gate from them.
AuthenticationGateInputs ShellModel::authenticationGateInputs() const
{
    AuthenticationGateInputs in;
    if (!m_model)
        return in;
    const KavloAppModel &m = *m_model;
    in.authenticationMode = m.authenticationMode();
    in.authConfirmationLink = m.authConfirmationLink();
    in.authNoticeMessage = m.authNoticeMessage();
    in.authErrorMessage = m.authErrorMessage();
    in.isAuthenticating = m.isAuthenticating();
    in.isCompletingAuthenticationLink = m.isCompletingAuthenticationLink();
    in.isResendingSignUpConfirmation = m.isResendingSignUpConfirmation();
    in.isAwaitingSignUpConfirmation = m.isAwaitingSignUpConfirmation();
    in.minimumSignUpPasswordLength = KavloAppModel::minimumSignUpPasswordLength;
    in.canSignInWithSupabase = m.canSignInWithSupabase();
    in.canSwitchToPreviewFallback = m.canSwitchToPreviewFallback();
    in.canSubmitAuthCredentials = m.canSubmitAuthCredentials();
    in.canSubmitSignUp = m.canSubmitSignUp();
    in.canSubmitAuthConfirmationLink = m.canSubmitAuthConfirmationLink();
    in.canResendSignUpConfirmation = m.canResendSignUpConfirmation();
    in.isAuthenticationActionInProgress = m.isAuthenticationActionInProgress();
    return in;
}

// Recomputes everything from the model, not just the part a signal was about, so any signal can be
// wired to it. The order matters: values and rows are stored first and signals go out last, so a
// listener reading several values sees them from the same pass.
void ShellModel::refresh()
{
    const KavloAppModel *m = m_model.data();

    // Finds the workspace behind the selected id. The result is empty without a model, without a
    // selected id, or when the id matches no listed workspace; that last case is treated
    // differently from a missing id further down.
    const std::optional<Workspace> selectedWorkspace = [&]() -> std::optional<Workspace> {
        if (!m || !m->selectedWorkspaceID())
            return std::nullopt;
        for (const Workspace &workspace : m->workspaces()) {
            if (workspace.id() == *m->selectedWorkspaceID())
                return workspace;
        }
        return std::nullopt;
    }();

    // No model is presented as bootstrapping, the same as a model that is still starting.
    const KavloAppPhase phase = m ? m->appPhase() : KavloAppPhase::bootstrapping;
    const bool appPhaseChanged = assign(m_appPhase, phaseName(phase));
    const bool rootContentChanged
        = assign(m_rootContent, toRawValue(ShellGates::rootContent(phase, selectedWorkspace.has_value())));
    const bool authenticationGateChanged
        = assign(m_authenticationGate, ShellGates::authenticationGate(authenticationGateInputs()).toVariantMap());
    bool failureGateChanged = false;
    if (m) {
        failureGateChanged = assign(m_failureGate,
            ShellGates::failureGate({ m->bootstrapErrorMessage(), m->serviceStatusSummary(), m->canSignOut(),
                                        m->canSwitchToPreviewFallback() })
                .toVariantMap());
    } else {
        failureGateChanged = assign(m_failureGate, ShellGates::failureGate({}).toVariantMap());
    }

    const bool compact = m && m->compactSidebarEnabled();
    bool densityChanged = assign(m_compactSidebarEnabled, compact);
    // Uses |= and not || for the groups of several values: || would skip the later assign calls
    // once one value had changed and leave those members stale.
    densityChanged |= assign(m_density, SidebarDensity::forCompactSetting(compact).toVariantMap());
    const bool selectionChanged = assign(m_selection, m ? selectionName(m->selection()) : QStringLiteral("dashboard"));
    bool authenticationFieldsChanged
        = assign(m_authenticationMode, m ? toRawValue(m->authenticationMode()) : QStringLiteral("signIn"));
    authenticationFieldsChanged |= assign(m_authEmail, m ? m->authEmail() : QString());
    authenticationFieldsChanged |= assign(m_authPassword, m ? m->authPassword() : QString());
    authenticationFieldsChanged |= assign(m_authPasswordConfirmation, m ? m->authPasswordConfirmation() : QString());
    authenticationFieldsChanged |= assign(m_authConfirmationLink, m ? m->authConfirmationLink() : QString());

    QVariantMap menu;
    const MenuCommandInputs menuInputs = menuCommandInputs();
    // An entry is written for disabled commands too, so a lookup by any listed id finds true or
    // false.
    for (const MenuCommandInfo &info : MenuCommandRules::commands())
        menu.insert(info.id, MenuCommandRules::isEnabled(info.command, menuInputs));
    const bool menuEnabledChanged = assign(m_menuEnabled, menu);

    // The workspace picker: its items, and the shown choice (the selected workspace, else the first).
    QVariantList items;
    int pickerIndex = -1;
    if (m) {
        for (const Workspace &workspace : m->workspaces()) {
            // The row is not appended yet, so the current size is the index it will get: with A
            // already in the list, B is found at index 1.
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
    bool workspaceItemsChanged = assign(m_workspaceItems, items);
    workspaceItemsChanged |= assign(m_workspacePickerIndex, pickerIndex);

    // Sidebar values and counters.
    QVariantMap sidebar;
    // Sums the unread messages across conversations: two conversations with 3 and 4 unread give 7,
    // which is what the unreadConversationCount key carries.
    qint64 unread = 0;
    qsizetype openTasks = 0;
    qsizetype dueSoon = 0;
    QList<SidebarConversationRow> channelRows;
    QList<SidebarConversationRow> directRows;
    if (m) {
        const std::optional<QUuid> selectedConversation = m->selection().conversationID();
        for (const Conversation &conversation : m->conversations()->conversations()) {
            unread += conversation.unreadCount;
            SidebarConversationRow row;
            row.id = conversation.id();
            row.title = directMessageTitle(conversation);
            // -1 stands for no badge, so the row can hold a plain number; tasksBadge below uses
            // the same convention.
            row.badge = SidebarRowPresentation::unreadBadge(conversation.unreadCount).value_or(-1);
            row.isSelected = selectedConversation && *selectedConversation == conversation.id();
            (conversation.kind == ConversationKind::channel ? channelRows : directRows).append(row);
        }
        // Due soon: at or before now plus two calendar days, overdue included.
        const Timestamp now = m_now();
        // Adding days in local time keeps the wall-clock hour, so Monday 10:00 gives Wednesday
        // 10:00 even when a daylight-saving change makes the span 47 or 49 hours long.
        const QDateTime limitTime = now.toDateTime().toLocalTime().addDays(2);
        // QDateTime holds only milliseconds, so the microseconds below one millisecond are added
        // back: a clock reading ending in 456 gives a limit ending in 456. If the date cannot be
        // computed the limit is now, and only tasks already due are counted.
        const Timestamp limit = limitTime.isValid() ? Timestamp::fromMicrosecondsSinceEpoch(
                                    limitTime.toMSecsSinceEpoch() * 1000 + now.microsecondsSinceEpoch() % 1000)
                                                    : now;
        for (const Task &task : m->tasks()) {
            if (task.status == TaskStatus::done)
                continue;
            ++openTasks;
            // The limit itself counts as due soon. A task without a due date adds to the open
            // count only.
            if (task.dueDate && *task.dueDate <= limit)
                ++dueSoon;
        }
        const auto &user = m->currentUser();
        sidebar.insert(QStringLiteral("hasCurrentUser"), user.has_value());
        sidebar.insert(QStringLiteral("userDisplayName"), user ? user->displayName : QString());
        sidebar.insert(QStringLiteral("userRoleTitle"), user ? user->roleTitle : QString());
        sidebar.insert(QStringLiteral("userAvatarSymbol"), user ? user->avatarSymbol : QString());
        // An invalid QVariant means there is no picture.
        sidebar.insert(QStringLiteral("userAvatarImageData"),
            user && user->avatarImageData ? QVariant(*user->avatarImageData) : QVariant());
        // Needs only a selected id, while hasSelectedWorkspace needs the id to match a listed
        // workspace. With an id that matches none, the picker is shown but the workspace name is
        // empty.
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
    sidebar.insert(QStringLiteral("tasksSubtitle"), SidebarRowPresentation::tasksSubtitle(openTasks));
    sidebar.insert(QStringLiteral("tasksBadge"), openTasks > 0 ? qint64(openTasks) : qint64(-1));
    const bool mayCreateChannels = canCreateChannels();
    sidebar.insert(QStringLiteral("canCreateChannels"), mayCreateChannels);
    sidebar.insert(QStringLiteral("newChannelSubtitle"), SidebarRowPresentation::newChannelSubtitle(mayCreateChannels));
    const bool sidebarChanged = assign(m_sidebar, sidebar);

    // The rows are outside the change flags: a renamed conversation alone raises neither
    // sidebarChanged nor stateChanged here.
    m_channelRows.replace(channelRows);
    m_directMessageRows.replace(directRows);
    // Every value is in place before anyone hears of a change.
    const std::pair<bool, void (ShellModel::*)()> notifications[] = {
        { rootContentChanged, &ShellModel::rootContentChanged },
        { appPhaseChanged, &ShellModel::appPhaseChanged },
        { authenticationGateChanged, &ShellModel::authenticationGateChanged },
        { failureGateChanged, &ShellModel::failureGateChanged },
        { sidebarChanged, &ShellModel::sidebarChanged },
        { densityChanged, &ShellModel::densityChanged },
        { menuEnabledChanged, &ShellModel::menuEnabledChanged },
        { workspaceItemsChanged, &ShellModel::workspaceItemsChanged },
        { selectionChanged, &ShellModel::selectionChanged },
        { authenticationFieldsChanged, &ShellModel::authenticationFieldsChanged },
    };
    // Group signals go out in table order, and stateChanged follows once if at least one did. A
    // pass that finds no difference emits nothing, which keeps repeated refreshes quiet. A new
    // group needs both its flag and a row in the table.
    bool changed = false;
    for (const auto &[groupChanged, signal] : notifications) {
        if (groupChanged) {
            changed = true;
            emit(this->*signal)();
        }
    }
    if (changed)
        emit stateChanged();
}

// Writes to the model only; m_authEmail follows at the next refresh. The three setters after this
// one work the same way.
void ShellModel::setAuthEmail(const QString &value)
{
    if (m_model)
        m_model->setAuthEmail(value);
}

void ShellModel::setAuthPassword(const QString &value)
{
    if (m_model)
        m_model->setAuthPassword(value);
}

void ShellModel::setAuthPasswordConfirmation(const QString &value)
{
    if (m_model)
        m_model->setAuthPasswordConfirmation(value);
}

void ShellModel::setAuthConfirmationLink(const QString &value)
{
    if (m_model)
        m_model->setAuthConfirmationLink(value);
}

void ShellModel::chooseAuthenticationMode(const QString &mode)
{
    if (!m_model)
        return;
    // Text that names no mode is ignored and the current mode stays.
    if (const auto parsed = fromRawValue<AuthenticationMode>(mode))
        m_model->updateAuthenticationMode(*parsed);
}

void ShellModel::submitAuthentication()
{
    if (!m_model)
        return;
    // The mode at the moment of the click decides, and the button's own rule is checked again so the
    // Return key acts only while the button is enabled.
    if (m_model->authenticationMode() == AuthenticationMode::signUp) {
        // When sign-up is not allowed nothing happens; the sign-in branch belongs to the other
        // mode and is not a fallback.
        if (m_model->canSubmitSignUp())
            m_model->signUpWithEmailPassword();
    } else if (m_model->canSubmitAuthCredentials()) {
        m_model->signInWithEmailPassword();
    }
}

void ShellModel::usePastedConfirmationLink()
{
    // The gate's inputs carry this same condition, but it is asked again at the moment of the call
    // because the model may have changed since. The next two actions do likewise.
    if (m_model && m_model->canSubmitAuthConfirmationLink())
        m_model->completeAuthenticationFromPastedLink();
}

void ShellModel::resendConfirmation()
{
    if (m_model && m_model->canResendSignUpConfirmation())
        m_model->resendSignUpConfirmationEmail();
}

void ShellModel::openPreviewData()
{
    if (m_model && m_model->canSwitchToPreviewFallback())
        m_model->usePreviewFallback();
}

void ShellModel::retryBootstrap()
{
    if (m_model)
        m_model->retryBootstrap();
}

void ShellModel::signOut()
{
    if (m_model)
        m_model->signOut();
}

void ShellModel::switchWorkspace(const QString &workspaceID)
{
    const QUuid id = QUuid::fromString(workspaceID);
    // Text that is not a UUID parses to a null id and is dropped here, as is a request for the
    // workspace already selected. With nothing selected the comparison is false and the switch
    // goes ahead.
    if (!m_model || id.isNull() || !m_model->isWorkspaceReady() || m_model->selectedWorkspaceID() == id)
        return;
    m_model->switchWorkspace(id);
}

void ShellModel::navigateToDashboard()
{
    if (m_model)
        m_model->navigateToDashboard();
}

void ShellModel::navigateToTasks()
{
    if (m_model)
        m_model->navigateToTasks();
}

void ShellModel::navigateToSettings()
{
    if (m_model)
        m_model->navigateToSettings();
}

void ShellModel::presentNewChannelComposer()
{
    // The composer operation checks only the phase; the row carries the owner-or-admin rule.
    if (m_model && canCreateChannels())
        m_model->chatSheets()->presentNewChannelComposer();
}

// Unlike a new channel, this asks for no role, only for a model.
void ShellModel::presentNewDirectMessageComposer()
{
    if (m_model)
        m_model->chatSheets()->presentNewDirectMessageComposer();
}

void ShellModel::selectConversation(const QString &conversationID)
{
    const QUuid id = QUuid::fromString(conversationID);
    // Only unparsable or null ids are stopped here; an id that matches no conversation is still
    // passed to the model.
    if (m_model && !id.isNull())
        m_model->selectConversation(id);
}

void ShellModel::performMenuCommand(const QString &commandID)
{
    // Turns the id handed out by menuCommands back into a command; an unknown id does nothing.
    const auto command = MenuCommandRules::commandForID(commandID);
    if (!m_model || !command)
        return;
    KavloAppModel &m = *m_model;
    // A new command needs its own case here: with no default, it would appear in the menu and
    // silently do nothing.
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
        m.presentSearch();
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
