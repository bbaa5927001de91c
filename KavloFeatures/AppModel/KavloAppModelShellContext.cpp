/*
 * Presents the application model to the window shell by delegation: no value is cached here, so
 * each getter asks the model or one of its parts at the moment of the call. Construction hands the
 * parts to the base class, then ties signals of the model and its parts to this context's own
 * signals. A view hears a notice, calls the matching getter and gets the state as it then stands.
 * Commands travel the other way, to whichever part does the work, and return nothing, apart from
 * `navigate`. The model is held by reference and has to outlive the context.
 */
#include "KavloFeatures/AppModel/KavloAppModelShellContext.h"

#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "KavloFeatures/Tasks/View/TasksScreenContext.h"

#include <utility>

namespace kavlo {

namespace {

// Runs once per context, so the model must have built its parts, the other contexts included,
// before this one is made: a pointer still null here stays null for the shell, and a part replaced
// later would not reach it. Designated initializers have to follow the order in which `ShellParts`
// declares its fields, so a new part goes in at its declared place, not at the end.
ShellParts shellParts(KavloAppModel &model)
{
    return ShellParts {
        .authenticationForm = model.authenticationForm(),
        .profileDraftForm = model.profileDraftForm(),
        .workspaceSearch = model.workspaceSearch(),
        .conversations = model.chat().conversations(),
        .chat = &model.chat(),
        .chatScreen = &model.chatScreen(),
        .chatSheets = model.chatSheets(),
        .chatArchive = model.chatArchive(),
        .tasksController = model.tasksController(),
        .workspaceSetup = model.workspaceSetup(),
        .workspaceAdministration = model.workspaceAdministration(),
        .chatScreenContext = model.chatScreenContext(),
        .dashboardScreenContext = model.dashboardScreenContext(),
        .tasksScreenContext = model.tasksScreenContext(),
        .administrationContext = model.administrationContext(),
        .workspaceSetupContext = model.workspaceSetupContext(),
        .settingsScreenContext = model.settingsScreenContext(),
        .toasts = model.toasts(),
    };
}

} // namespace

// The base class is built before `m_model` is bound, which is why the parts are gathered by a free
// function from the argument. The signals then go out in two layers, named notices first and the
// broad `changed()` after them. A new `selectedWorkspaceID` is in both layers: Qt runs connections
// in the order they were made, so listeners get `selectedWorkspaceIDChanged` and then `changed()`.
// `toastChanged` is in the second layer alone and arrives just as `changed()`.
KavloAppModelShellContext::KavloAppModelShellContext(KavloAppModel &model)
    : ShellContext(shellParts(model))
    , m_model(model)
{
    // The notices the shell's values follow, one for one.
    const std::pair<void (KavloAppModel::*)(), void (ShellContext::*)()> notices[] = {
        { &KavloAppModel::appPhaseChanged, &ShellContext::appPhaseChanged },
        { &KavloAppModel::serviceModeChanged, &ShellContext::serviceModeChanged },
        { &KavloAppModel::liveConfigurationChanged, &ShellContext::liveConfigurationChanged },
        { &KavloAppModel::bootstrapErrorMessageChanged, &ShellContext::bootstrapErrorMessageChanged },
        { &KavloAppModel::currentUserChanged, &ShellContext::currentUserChanged },
        { &KavloAppModel::workspacesChanged, &ShellContext::workspacesChanged },
        { &KavloAppModel::membershipsChanged, &ShellContext::membershipsChanged },
        { &KavloAppModel::workspaceMembersChanged, &ShellContext::workspaceMembersChanged },
        { &KavloAppModel::membersChanged, &ShellContext::membersChanged },
        { &KavloAppModel::selectedWorkspaceIDChanged, &ShellContext::selectedWorkspaceIDChanged },
        { &KavloAppModel::selectionChanged, &ShellContext::selectionChanged },
        { &KavloAppModel::compactSidebarEnabledChanged, &ShellContext::compactSidebarEnabledChanged },
        { &KavloAppModel::isSigningOutChanged, &ShellContext::isSigningOutChanged },
    };
    // One loop can serve the whole table because both sides of each row are signals without
    // arguments; a signal that carries a value does not fit the pair type and needs its own
    // `connect`. A getter whose value has a named notice needs a row here, or views that listen
    // for that notice alone keep showing the old value.
    for (const auto &[modelSignal, contextSignal] : notices)
        connect(&model, modelSignal, this, contextSignal);
    // An event rather than a change of value, so there is no getter to read after it. The task
    // host emits this same model signal when it announces an opened task.
    connect(&model, &KavloAppModel::destinationOpened, this, &ShellContext::destinationOpened);
    // Projects and tasks belong to the controller, so their notices are taken from it and not from
    // the model. `projects()` reads that same controller, which keeps notice and value in step.
    connect(model.tasksController(), &TasksController::projectsChanged, this, &ShellContext::projectsChanged);
    connect(model.tasksController(), &TasksController::tasksChanged, this, &ShellContext::tasksChanged);
    // What the overlays show beyond the parts: the toolbar (phase, capabilities, unread), the toast,
    // the notifications popover and its pause, the workspace name, the user, the direct-message
    // candidates (members) and the setup gate's ways out.
    for (const auto signal :
        { &KavloAppModel::appPhaseChanged, &KavloAppModel::serviceModeChanged, &KavloAppModel::liveConfigurationChanged,
            &KavloAppModel::isNotificationsPresentedChanged, &KavloAppModel::toastChanged,
            &KavloAppModel::workspacesChanged, &KavloAppModel::selectedWorkspaceIDChanged,
            &KavloAppModel::currentUserChanged, &KavloAppModel::membersChanged, &KavloAppModel::isSigningOutChanged })
        connect(&model, signal, this, &ShellContext::changed);
    // These two stand behind `unreadNotifications()` and `notificationLiveUpdatesPauseDetail()`,
    // whose values live in the notifications part. Without them the popover would stay as it was
    // until some other notice happened to say `changed()`.
    for (const auto signal : { &WorkspaceNotifications::listChanged, &WorkspaceNotifications::pauseDetailChanged })
        connect(model.workspaceNotifications(), signal, this, &ShellContext::changed);
}

KavloAppPhase KavloAppModelShellContext::appPhase() const
{
    return m_model.appPhase();
}

std::optional<QString> KavloAppModelShellContext::bootstrapErrorMessage() const
{
    return m_model.bootstrapErrorMessage();
}

QString KavloAppModelShellContext::serviceStatusSummary() const
{
    // What the services allow is decided in `serviceAccess()`, for this summary and for the
    // `can...` and `supports...` getters below. The task host asks the same object about task
    // changes, so a rule altered there reaches both sides.
    return m_model.serviceAccess().serviceStatusSummary();
}

std::optional<UserProfile> KavloAppModelShellContext::currentUser() const
{
    return m_model.currentUser();
}

bool KavloAppModelShellContext::canSignOut() const
{
    return m_model.serviceAccess().canSignOut();
}

bool KavloAppModelShellContext::canSignInWithSupabase() const
{
    return m_model.serviceAccess().canSignInWithSupabase();
}

std::optional<QString> KavloAppModelShellContext::signInUnavailableReason() const
{
    return m_model.serviceAccess().signInUnavailableReason();
}

bool KavloAppModelShellContext::canSwitchToPreviewFallback() const
{
    return m_model.serviceAccess().canSwitchToPreviewFallback();
}

bool KavloAppModelShellContext::supportsTaskMutation() const
{
    return m_model.serviceAccess().supportsTaskMutation();
}

bool KavloAppModelShellContext::supportsWorkspaceSearch() const
{
    return m_model.serviceAccess().supportsWorkspaceSearch();
}

bool KavloAppModelShellContext::supportsNotifications() const
{
    return m_model.serviceAccess().supportsNotifications();
}

QList<Workspace> KavloAppModelShellContext::workspaces() const
{
    return m_model.workspaces();
}

std::optional<QUuid> KavloAppModelShellContext::selectedWorkspaceID() const
{
    return m_model.selectedWorkspaceID();
}

std::optional<WorkspaceMembership> KavloAppModelShellContext::selectedMembership() const
{
    // Administration answers for the membership and the member directory, and gives the task host
    // its viewer role too, so the shell and the task side draw on one source.
    return m_model.workspaceAdministration()->selectedMembership();
}

bool KavloAppModelShellContext::isWorkspaceReady() const
{
    return m_model.isWorkspaceReady();
}

QHash<QUuid, UserProfile> KavloAppModelShellContext::membersByID() const
{
    return m_model.workspaceAdministration()->membersByID();
}

QList<Project> KavloAppModelShellContext::projects() const
{
    return m_model.tasksController()->projects();
}

SidebarSelection KavloAppModelShellContext::selection() const
{
    return m_model.selection();
}

bool KavloAppModelShellContext::compactSidebarEnabled() const
{
    return m_model.compactSidebarEnabled();
}

QList<NotificationItem> KavloAppModelShellContext::unreadNotifications() const
{
    return m_model.workspaceNotifications()->list()->unreadValues();
}

bool KavloAppModelShellContext::isNotificationsPresented() const
{
    return m_model.isNotificationsPresented();
}

std::optional<QString> KavloAppModelShellContext::notificationLiveUpdatesPauseDetail() const
{
    return m_model.workspaceNotifications()->liveUpdates().pauseDetail();
}

std::optional<ToastState> KavloAppModelShellContext::toast() const
{
    // The value is read from the toast holder, though the notice for it is the model's
    // `toastChanged`. The task host's `showToast` writes to the same holder, so a toast raised by
    // the task side shows up here as well.
    return m_model.toasts()->toast();
}

void KavloAppModelShellContext::completeAuthenticationFromPastedLink()
{
    // No link is passed: the form has to hold the pasted text already. It comes from the same
    // accessor that gave the shell its `authenticationForm` part.
    m_model.authenticationForm()->completeAuthenticationFromPastedLink();
}

void KavloAppModelShellContext::usePreviewFallback()
{
    m_model.usePreviewFallback();
}

void KavloAppModelShellContext::retryBootstrap()
{
    m_model.retryBootstrap();
}

void KavloAppModelShellContext::signOut()
{
    m_model.signOut();
}

void KavloAppModelShellContext::switchWorkspace(const QUuid &workspaceID)
{
    m_model.workspaceAdministration()->switchWorkspace(workspaceID);
}

void KavloAppModelShellContext::navigateToDashboard()
{
    m_model.navigateToDashboard();
}

void KavloAppModelShellContext::navigateToTasks()
{
    m_model.navigateToTasks();
}

void KavloAppModelShellContext::navigateToSettings()
{
    m_model.navigateToSettings();
}

void KavloAppModelShellContext::selectConversation(const QUuid &conversationID)
{
    m_model.selectConversation(conversationID);
}

void KavloAppModelShellContext::triggerNewChannelShortcut()
{
    m_model.chatSheets()->triggerNewChannelShortcut();
}

void KavloAppModelShellContext::triggerNewDirectMessageShortcut()
{
    m_model.chatSheets()->triggerNewDirectMessageShortcut();
}

void KavloAppModelShellContext::triggerNewTaskShortcut()
{
    m_model.tasksController()->triggerNewTaskShortcut();
}

void KavloAppModelShellContext::markNotificationsRead()
{
    // Takes no list, so what gets marked is settled by the read marks and not by the items a view
    // had on screen when the command was given.
    m_model.workspaceNotifications()->readMarks().markAllRead();
}

void KavloAppModelShellContext::retryNotificationLiveUpdates()
{
    // No workspace is named either; the live updates go by the one they hold as open, so a caller
    // cannot use this to restart another workspace's stream.
    m_model.workspaceNotifications()->liveUpdates().retryOpenWorkspace();
}

void KavloAppModelShellContext::setIsNotificationsPresented(bool presented)
{
    m_model.setIsNotificationsPresented(presented);
}

void KavloAppModelShellContext::dismissToast()
{
    m_model.toasts()->dismissToast();
}

void KavloAppModelShellContext::openNotification(const QString &notificationID)
{
    m_model.workspaceNotifications()->openNotification(notificationID);
}

QCoro::Task<bool> KavloAppModelShellContext::navigate(SearchResultDestination destination, QUuid workspaceID)
{
    // Not a coroutine itself: the model's task is handed back as it is, so its answer or exception
    // goes straight to whoever awaits it. `destination` is this function's own copy and is not
    // used again, which makes the move harmless to the caller.
    return m_model.navigate(std::move(destination), workspaceID);
}

} // namespace kavlo
