/*
 * Builds the parts of the client model, joins them with closures and signal connections, and takes
 * the contexts and the chat side down in a set order. The closures look up the services, the
 * selected workspace and other shared state at the moment of the call, and write it through the
 * setters here, which store first and signal afterwards. A change made by one part thus comes back
 * out as a signal that the screen contexts can follow. Replacing the service container swaps it,
 * refreshes the values cached from it, clears the old data and bootstraps again.
 */
#include "KavloFeatures/AppModel/KavloAppModel.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Configuration/MainBundle.h"
#include "KavloData/Telemetry/KavloTelemetry.h"
#include "KavloFeatures/Administration/View/WorkspaceSetupContext.h"
#include "KavloFeatures/AppModel/KavloAppModelAdministrationContext.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "KavloFeatures/AppModel/KavloAppModelScreenContexts.h"
#include "KavloFeatures/AppModel/KavloAppModelSettingsContext.h"
#include "KavloFeatures/AppModel/KavloAppModelShellContext.h"
#include "KavloFeatures/AppModel/KavloAppModelTasksScreenContext.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"

#include <QNetworkAccessManager>

namespace kavlo {

using namespace std::chrono_literals;

// Members are initialised in the order the class declares them, not the order written here.
// m_services has to stay declared before the telemetry, mode and configuration, which are read
// from it once the argument has been moved away. The clock must not be null, since it is
// dereferenced for the toasts and later parts. The closures capture nothing but this, so they may
// name parts made further down, provided that no constructor calls one before its target exists.
KavloAppModel::KavloAppModel(KavloServiceContainer services, bool autoBootstrap, const KavloAppModelTimings &timings,
    std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_telemetry(m_services.telemetry())
    , m_clock(std::move(clock))
    , m_timings(timings)
    , m_serviceMode(m_services.mode())
    , m_liveConfiguration(m_services.liveConfiguration())
    , m_authForm(std::make_unique<AuthenticationForm>(AuthenticationForm::Host {
          [this] { return serviceAccess().canSignInWithSupabase(); },
          [this] { return m_services.authService(); },
          [this] {
              // m_toasts is made after this form. The closure finds it only when it runs, so the
              // form must not call it while being constructed.
              setBootstrapErrorMessage(std::nullopt);
              m_toasts->setToast(std::nullopt);
          },
          [this] { return bootstrap(); },
          [this](TaskHandle::Body body) { startTask(std::move(body)); },
          [this](const QString &event, const KavloTelemetryProperties &properties) {
              // Goes through the member rather than a captured pointer, so events reach the new
              // container's telemetry after a service swap.
              m_telemetry->track(event, properties);
          },
          [this](const std::exception_ptr &error, const QString &context, const KavloTelemetryProperties &properties) {
              // This form reports failures as an exception_ptr, which may hold something not
              // derived from std::exception. The push routing below hands over a std::exception
              // and so uses capture instead.
              m_telemetry->captureFailure(error, context, properties);
          },
          [this] { return m_liveConfiguration; },
      }))
    , m_profileForm(std::make_unique<ProfileDraftForm>(ProfileDraftForm::Host {
          [this] { return m_services.profileRepository(); },
          [this] {
              setBootstrapErrorMessage(std::nullopt);
              m_toasts->setToast(std::nullopt);
          },
          [this](UserProfile saved) { return applySavedProfile(std::move(saved)); },
          [this](TaskHandle::Body body) { startTask(std::move(body)); },
          [this] { return m_workspaceSetup->workspaceSetupName(); },
          [this](const QString &name) { m_workspaceSetup->updateWorkspaceSetupName(name); },
      }))
    , m_toasts(std::make_unique<ToastPresenter>(*m_clock, timings.toastDismissDelay))
    , m_search(std::make_unique<WorkspaceSearch>(*m_clock,
          WorkspaceSearch::Host {
              [this] { return isWorkspaceReady(); },
              [this] { return serviceAccess().supportsWorkspaceSearch(); },
              [this] { return m_selectedWorkspaceID; },
              [this] { return m_services.searchRepository(); },
              [this](ToastState toast) { m_toasts->setToast(std::move(toast)); },
          }))
    , m_pushSync(std::make_unique<PushDeviceTokenSync>(PushDeviceTokenSync::Host {
          [this] { return m_serviceMode == KavloServiceMode::liveScaffold; },
          [this] { return serviceAccess().supportsNotifications(); },
          [this] { return m_selectedWorkspaceID; },
          [this] { return m_pushNotificationsEnabled; },
          [this] { return std::dynamic_pointer_cast<LiveNotificationControls>(m_services.notificationRepository()); },
          [] { return MainBundle::identifier(); },
          [this](ToastState toast) { m_toasts->setToast(std::move(toast)); },
      }))
    , m_routing(std::make_unique<PushNotificationRouting>(PushNotificationRouting::Host {
          [this] { return isWorkspaceReady(); },
          [this](SearchResultDestination destination, QUuid workspaceID) {
              return navigate(std::move(destination), workspaceID);
          },
          [this](const QUrl &url) { handleIncomingURL(url); },
          [this](const QString &event, const KavloTelemetryProperties &properties) {
              m_telemetry->track(event, properties);
          },
          [this](const std::exception &error, const QString &context, const KavloTelemetryProperties &properties) {
              m_telemetry->capture(error, context, properties);
          },
      }))
    , m_chatHost(std::make_unique<KavloAppModelChatHost>(*this))
    , m_chat(std::make_unique<ChatEngine>(*m_chatHost, *m_clock,
          ChatEngineDurations {
              timings.typingIndicatorTTL, timings.messageSendTimeout, timings.resubscribeDelays.conversationEvents }))
    , m_tasksHost(std::make_unique<KavloAppModelTasksHost>(*this))
    , m_adminHost(std::make_unique<KavloAppModelAdminHost>(*this))
    , m_workspaceAdministration(std::make_unique<WorkspaceAdministration>(*m_adminHost))
    , m_workspaceSetup(std::make_unique<WorkspaceSetup>(*m_adminHost))
    , m_tasksController(std::make_unique<TasksController>(*m_tasksHost, *m_clock))
{
    // The source closure runs for each subscription it is asked for, so it takes the task
    // repository and the list's baseline as they stand then, not as they were at construction. The
    // last closure checks for null because the tasks context is made later than this subscription
    // and is reset before it in the destructor.
    m_taskLiveUpdates = makeTaskLiveUpdates(
        *m_chatHost, *m_clock, timings.resubscribeDelays.taskEvents,
        [this](const QUuid &workspaceID) {
            // From the list as shown: nothing stored after it was read is missed.
            return m_services.taskRepository()->taskEvents(workspaceID, m_tasksController->streamBaseline());
        },
        [this](TaskEvent event) { m_tasksController->applyTaskEvent(event); },
        [this] {
            // The tasks screen's banner reads the stream's pause detail.
            if (m_tasksScreenContext)
                emit m_tasksScreenContext->changed();
        });
    // The live controls come from a dynamic_cast and are null when the repository does not
    // implement them. Both the reference and that pointer are borrowed from the container, which
    // is one reason a replaced container is kept while read marks still run.
    m_notifications = std::make_unique<WorkspaceNotifications>(
        WorkspaceNotifications::Host {
            [this] { return serviceAccess().supportsNotifications(); },
            [this]() -> NotificationRepository & { return *m_services.notificationRepository(); },
            [this] { return dynamic_cast<LiveNotificationControls *>(m_services.notificationRepository().get()); },
            [this](SearchResultDestination destination, QUuid workspaceID) {
                return navigate(std::move(destination), workspaceID);
            },
            [this](TaskHandle::Body body) { startTask(std::move(body)); },
        },
        *m_chatHost, *m_clock, timings.resubscribeDelays.notificationEvents);
    // Needs the administration part and the tasks controller, both already made in the initialiser
    // list.
    connectTaskAndAdministrationParts();
    m_taskSources = std::make_unique<TaskSourceOpener>(*m_chat,
        TaskSourceOpener::Host {
            [this] { return isWorkspaceReady(); },
            [this](const QUuid &taskID) { return m_tasksController->task(taskID); },
            [this] { return m_selectedWorkspaceID; },
            [this] { return m_services.conversationRepository(); },
            [this](QUuid conversationID, QUuid workspaceID, std::stop_token stop) {
                // An ordinary conversation selection clears the pending focus target. The opener
                // sets such a target itself, so it has to arrive by the route that preserves it,
                // or the message to focus would be forgotten on the way.
                return navigateToConversationPreservingPendingFocus(conversationID, workspaceID, std::move(stop));
            },
            [this](std::optional<ChatDeepLinkFocusTarget> target) {
                setPendingChatDeepLinkFocusTarget(std::move(target));
            },
            [this](ToastState toast) { m_toasts->setToast(std::move(toast)); },
        });
    // The downloads part below receives a plain reference to this manager, so the shared pointer
    // held here is what keeps the manager alive for it.
    m_attachmentNetwork = std::make_shared<QNetworkAccessManager>();
    // From here the order follows what each constructor takes: the row models need the timeline
    // renderer, the sheets need the screen state, and the archive needs the composer. The
    // destructor resets these parts by hand before the engine, so a new part that reads the engine
    // needs a matching reset there.
    m_chatViewHost = std::make_unique<KavloAppModelChatViewHost>(*this);
    m_chatComposer = std::make_unique<ChatComposerState>(*m_chat, *m_chatViewHost, *m_clock,
        ChatComposerDurations { timings.typingHeartbeatInterval, timings.typingInactivityTimeout });
    m_chatTimeline = std::make_unique<ChatTimelineRenderer>(*m_chat, *m_chatViewHost);
    // This model and the next share one renderer and differ only in their source, so whatever the
    // renderer caches serves both the conversation and the thread.
    m_timelineRows = std::make_unique<ChatMessageRowListModel>(
        *m_chat, *m_chatViewHost, *m_chatTimeline, ChatMessageRowListModel::Source::selectedConversation);
    m_threadRows = std::make_unique<ChatMessageRowListModel>(
        *m_chat, *m_chatViewHost, *m_chatTimeline, ChatMessageRowListModel::Source::openThread);
    m_chatScreen = std::make_unique<ChatScreenState>(*m_chat, *m_chatViewHost, *m_clock);
    m_chatSheets = std::make_unique<ChatSheets>(*m_chat, *m_chatViewHost, *m_chatScreen);
    m_chatDownloads = std::make_unique<ChatAttachmentDownloads>(*m_chatViewHost, *m_attachmentNetwork);
    m_chatArchive
        = std::make_unique<ChatChannelArchive>(*m_chat, *m_chatComposer, *m_chatViewHost, *m_workspaceAdministration);
    connectChatViewParts();
    m_hydration = std::make_unique<WorkspaceHydration>(
        WorkspaceHydrationParts { m_chat.get(), m_tasksController.get(), m_search.get() },
        WorkspaceHydrationSources { [this] { return m_services; }, [this] { return m_selection.conversationID(); },
            [this](int generation, const QUuid &workspaceID) {
                // Both tests are needed. If a run began at generation 4 and a newer load has moved
                // the counter to 5, the run is stale even when the workspace is the same one. With
                // no workspace selected, the empty optional compares unequal to any id, so the
                // answer is also false.
                return m_reloadGeneration == generation && m_selectedWorkspaceID == workspaceID;
            } });
    // The raw pointers are read at this moment and merely borrowed, so every part named here must
    // already exist, the hydration and the task source opener included. State owned by the root is
    // changed through its setters, which keeps the signals and permission updates going.
    m_snapshotInstaller = std::make_unique<WorkspaceSnapshotInstaller>(
        WorkspaceSnapshotInstallerParts { m_chat.get(), m_chatTimeline.get(), m_tasksController.get(),
            m_taskLiveUpdates.get(), m_workspaceAdministration.get(), m_notifications.get(), m_search.get(),
            m_pushSync.get(), m_routing.get(), m_hydration.get(), m_taskSources.get() },
        WorkspaceSnapshotInstaller::Host {
            [this] { return m_selection.conversationID(); },
            [this](const SidebarSelection &selection) { setSelection(selection); },
            [this](const std::optional<QUuid> &workspaceID) { setSelectedWorkspaceID(workspaceID); },
            [this](const QList<Workspace> &workspaces) { setWorkspaces(workspaces); },
            [this](const QList<WorkspaceMembership> &memberships) { setMemberships(memberships); },
            [this](std::optional<ChatDeepLinkFocusTarget> target) {
                setPendingChatDeepLinkFocusTarget(std::move(target));
            },
            [this] { chatViewWorkspaceInstalled(); },
            [this] { chatViewWorkspaceCleared(); },
            [this](const QUuid &workspaceID) {
                // The user id is wrapped in an optional so that both branches of the conditional
                // have a common type. A workspace installed without a user is still reported, with
                // an empty user id.
                m_telemetry->identify(m_currentUser ? std::optional(m_currentUser->id()) : std::nullopt, workspaceID);
            },
        });
    // The dirty marks are set before the caches are pruned, so both have happened by the time this
    // handler returns.
    connect(m_hydration.get(), &WorkspaceHydration::firstPagesMerged, this, [this] {
        m_snapshotInstaller->markAllConversationRenderStateDirty();
        m_chatTimeline->pruneMessagePresentationCaches();
    });
    // The notifications part is the context object here, so Qt drops the connection when that part
    // is destroyed.
    connect(m_hydration.get(), &WorkspaceHydration::notificationsLoaded, m_notifications.get(),
        [this](const QList<NotificationItem> &notifications) { m_notifications->install(notifications); });

    connect(m_toasts.get(), &ToastPresenter::toastChanged, this, &KavloAppModel::toastChanged);
    // Comes after all the parts, because the contexts take pointers to them and connect to their
    // signals.
    connectScreenContexts();
    // Last, because a bootstrap run writes across the parts and its signals should find every
    // connection in place. Without autoBootstrap the model stays in the bootstrapping phase, with
    // isBootstrapping true, until a caller starts a run.
    if (autoBootstrap)
        retryBootstrap();
}

KavloAppModel::~KavloAppModel()
{
    // Tasks first: their unwinding may still read the state below.
    m_jobs.cancelAll();
    // The cancelling and stopping is done by hand because the resets below run inside this body,
    // before any member's own destructor. Leaving it to m_jobs would cancel the tasks only after
    // the contexts and the engine had gone.
    m_hydration->cancelAll();
    m_taskSources->invalidate();
    m_snapshotInstaller->stopLiveUpdateStreams();
    // The screens' contexts go before the parts they hand out; the view parts go before the engine
    // they read, in the reverse order of their making. A send the engine drops while it goes then
    // deletes its staged files itself.
    m_shellContext.reset();
    // The contexts go in the exact reverse of the order in which connectScreenContexts made them.
    m_workspaceSetupContext.reset();
    m_administrationContext.reset();
    m_settingsScreenContext.reset();
    m_tasksScreenContext.reset();
    m_dashboardScreenContext.reset();
    m_chatScreenContext.reset();
    m_chatArchive.reset();
    m_chatDownloads.reset();
    m_chatSheets.reset();
    m_chatScreen.reset();
    m_threadRows.reset();
    m_timelineRows.reset();
    m_chatTimeline.reset();
    m_chatComposer.reset();
    // The task source opener, the hydration and the snapshot installer still hold pointers to the
    // engine until the members are destroyed, which is why they are stopped at the top of this
    // destructor. From here on chat() must not be called.
    m_chat.reset();
}

void KavloAppModel::connectTaskAndAdministrationParts()
{
    // One directory change raises both signals, and the tasks controller is told after them. The
    // dashboard context follows membersChanged, so it is refreshed by this too.
    connect(m_workspaceAdministration.get(), &WorkspaceAdministration::memberDirectoryChanged, this, [this] {
        emit workspaceMembersChanged();
        emit membersChanged();
        // The activity rows name their actors from the directory.
        m_tasksController->memberDirectoryChanged();
    });
}

void KavloAppModel::connectScreenContexts()
{
    m_chatScreenContext = std::make_unique<KavloAppModelChatContext>(*this);

    // The conversation list is fetched from the engine once and kept as a pointer, here and in the
    // settings parts, so the engine has to keep the same list object for as long as the contexts
    // live.
    m_dashboardScreenContext = std::make_unique<KavloAppModelDashboardContext>(*this,
        DashboardScreenParts {
            m_tasksController.get(), m_workspaceAdministration.get(), m_chat->conversations(), m_chat.get() });
    DashboardScreenContext *dashboard = m_dashboardScreenContext.get();
    // A braced list needs a single pointer type, so the signals are grouped by the class that
    // declares them. Nothing here merges the notifications: if an install changes the workspaces,
    // the memberships and the selected id, the dashboard hears changed three times.
    for (const auto signal :
        { &KavloAppModel::workspacesChanged, &KavloAppModel::membershipsChanged, &KavloAppModel::membersChanged,
            &KavloAppModel::selectedWorkspaceIDChanged, &KavloAppModel::currentUserChanged })
        connect(this, signal, dashboard, &DashboardScreenContext::changed);
    for (const auto signal : { &TasksController::tasksChanged, &TasksController::projectsChanged })
        connect(m_tasksController.get(), signal, dashboard, &DashboardScreenContext::changed);
    connect(m_chat.get(), &ChatEngine::messagesChanged, dashboard, &DashboardScreenContext::changed);
    connect(m_notifications.get(), &WorkspaceNotifications::listChanged, dashboard, &DashboardScreenContext::changed);
    ConversationListModel *conversations = m_chat->conversations();
    // Qt emits these after the list has been altered, so a dashboard that reads it in response
    // sees the new rows. The signals' arguments are dropped, as changed takes none.
    connect(conversations, &QAbstractItemModel::rowsInserted, dashboard, &DashboardScreenContext::changed);
    connect(conversations, &QAbstractItemModel::rowsRemoved, dashboard, &DashboardScreenContext::changed);
    connect(conversations, &QAbstractItemModel::rowsMoved, dashboard, &DashboardScreenContext::changed);
    connect(conversations, &QAbstractItemModel::modelReset, dashboard, &DashboardScreenContext::changed);
    connect(conversations, &QAbstractItemModel::dataChanged, dashboard, &DashboardScreenContext::changed);

    // This is the context the task stream's callback looks for; until this line runs, that
    // callback does nothing.
    m_tasksScreenContext = makeTasksScreenContext(*this, *m_clock);

    m_settingsScreenContext = std::make_unique<KavloAppModelSettingsContext>(*this,
        SettingsScreenParts {
            m_profileForm.get(), m_chat->conversations(), m_workspaceAdministration.get(), m_tasksController.get() });

    m_administrationContext = std::make_unique<KavloAppModelAdministrationContext>(*this);
    m_workspaceSetupContext = std::make_unique<WorkspaceSetupContext>(WorkspaceSetupParts { m_workspaceSetup.get() });

    // Last: the shell hands on the contexts above.
    m_shellContext = std::make_unique<KavloAppModelShellContext>(*this);
}

// MARK: Properties

void KavloAppModel::setAppPhase(KavloAppPhase value)
{
    // An equal value ends here, so setting the same phase twice neither signals nor recomputes
    // permissions.
    if (!storeIfChanged(m_appPhase, value))
        return;
    emit appPhaseChanged();
    // The phase, the user, the workspaces, the memberships and the selected workspace each end
    // their setter with this call. Another value that permissions depend on would need it too, or
    // the administration part would go on showing the old rights.
    m_workspaceAdministration->notifyPermissionInputsChanged();
}

void KavloAppModel::setServiceMode(KavloServiceMode value)
{
    if (storeIfChanged(m_serviceMode, value))
        emit serviceModeChanged();
}

void KavloAppModel::setBootstrapErrorMessage(const std::optional<QString> &value)
{
    if (storeIfChanged(m_bootstrapErrorMessage, value))
        emit bootstrapErrorMessageChanged();
}

void KavloAppModel::setIsBootstrapping(bool value)
{
    // Read by the model itself (a link handed in mid-run waits for the run); nothing observes it.
    m_isBootstrapping = value;
}

void KavloAppModel::setCurrentUser(const std::optional<UserProfile> &value)
{
    if (!storeIfChanged(m_currentUser, value))
        return;
    // The profile form gets the user before the signal, so a slot on currentUserChanged that reads
    // the form finds it already on the new user. It is given the stored member, which is empty
    // after the user is cleared.
    m_profileForm->setCurrentUser(m_currentUser);
    emit currentUserChanged();
    m_workspaceSetup->currentUserChanged();
    m_workspaceAdministration->notifyPermissionInputsChanged();
}

void KavloAppModel::setWorkspaces(const QList<Workspace> &value)
{
    if (!storeIfChanged(m_workspaces, value))
        return;
    emit workspacesChanged();
    m_workspaceAdministration->notifyPermissionInputsChanged();
}

void KavloAppModel::setMemberships(const QList<WorkspaceMembership> &value)
{
    if (!storeIfChanged(m_memberships, value))
        return;
    emit membershipsChanged();
    m_workspaceAdministration->notifyPermissionInputsChanged();
}

void KavloAppModel::setSelectedWorkspaceID(const std::optional<QUuid> &value)
{
    // Stores and announces the id without fetching anything; loadWorkspace does the loading.
    if (!storeIfChanged(m_selectedWorkspaceID, value))
        return;
    emit selectedWorkspaceIDChanged();
    m_workspaceAdministration->notifyPermissionInputsChanged();
}

void KavloAppModel::setSelection(const SidebarSelection &value)
{
    if (storeIfChanged(m_selection, value))
        emit selectionChanged();
}

void KavloAppModel::setIsNotificationsPresented(bool value)
{
    if (storeIfChanged(m_isNotificationsPresented, value))
        emit isNotificationsPresentedChanged();
}

void KavloAppModel::setCompactSidebarEnabled(bool value)
{
    if (storeIfChanged(m_compactSidebarEnabled, value))
        emit compactSidebarEnabledChanged();
}

void KavloAppModel::setIsSigningOut(bool value)
{
    if (storeIfChanged(m_isSigningOut, value))
        emit isSigningOutChanged();
}

void KavloAppModel::setLiveConfiguration(const std::optional<KavloLiveConfiguration> &value)
{
    // The configuration has no equality: every assignment tells its readers.
    m_liveConfiguration = value;
    emit liveConfigurationChanged();
}

void KavloAppModel::setPushNotificationsEnabled(bool value)
{
    // The value is stored before the sync below is scheduled, because the sync reads it back
    // through its host closure. Assigning true while it is already true emits nothing but still
    // reaches the sync.
    if (storeIfChanged(m_pushNotificationsEnabled, value))
        emit pushNotificationsEnabledChanged();
    m_pushSync->schedulePushDeviceTokenSyncIfNeeded(false);
}

void KavloAppModel::setPendingChatDeepLinkFocusTarget(std::optional<ChatDeepLinkFocusTarget> target)
{
    if (storeIfChanged(m_pendingChatDeepLinkFocusTarget, target))
        emit pendingChatDeepLinkFocusTargetChanged();
}

// MARK: Service mode, capabilities and preview fallback

bool KavloAppModel::isWorkspaceReady() const
{
    return m_appPhase == KavloAppPhase::ready;
}

ServiceAccess KavloAppModel::serviceAccess() const
{
    // The fields are filled by position and several neighbours are bools, so a swapped pair would
    // still compile. The result is a value describing this moment; callers ask again instead of
    // keeping it. It reads the tasks controller, so it cannot be called before that part is made.
    return ServiceAccess { m_serviceMode, m_liveConfiguration, m_services.capabilities(), isWorkspaceReady(),
        m_currentUser.has_value(), m_isSigningOut, m_selectedWorkspaceID.has_value(),
        !m_tasksController->projects().isEmpty() };
}

void KavloAppModel::usePreviewFallback()
{
    // The rule is checked here as well, so a call made when the switch is not allowed changes
    // nothing.
    if (!serviceAccess().canSwitchToPreviewFallback())
        return;
    applyServiceContainer(KavloServiceContainer::preview());
}

void KavloAppModel::applyServiceContainer(KavloServiceContainer services)
{
    // Chat work and notification marks already running keep reading the services they started
    // with; once none runs, the containers replaced before can go.
    if (!m_chat->hasRunningTasks() && !m_notifications->readMarks().hasRunningTasks())
        m_retiredServices.clear();
    // The container just replaced is kept even when nothing runs; it can go at the next swap at
    // the earliest. Replacing A retires A. Replacing B while a send runs leaves A and B. Replacing
    // C once all is idle clears both first and leaves only C.
    m_retiredServices.append(std::exchange(m_services, std::move(services)));
    // The telemetry, the mode and the configuration are copies taken from the container, so each
    // has to be refreshed after the exchange. Otherwise serviceAccess would mix the new
    // capabilities with the old mode.
    m_telemetry = m_services.telemetry();
    setServiceMode(m_services.mode());
    setLiveConfiguration(m_services.liveConfiguration());
    setBootstrapErrorMessage(std::nullopt);
    m_authForm->resetForNewBackend();
    dismissTransientChrome();
    // True drops the identity along with the workspace data, since a user signed in to the old
    // services means nothing to the new ones.
    clearWorkspaceData(true);
    // Comes after the clearing steps, so a toast raised by one of them does not outlast the swap.
    m_toasts->setToast(std::nullopt);
    retryBootstrap(); // a run of its own over the new services
}

} // namespace kavlo
