#pragma once
//! The composition root of the client: it builds the parts, wires them to one another and keeps
//! the state that spans them (phase, session, workspaces, selection).

#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloData/Assembly/KavloServiceContainer.h"
#include "KavloFeatures/AppModel/KavloAppModelTimings.h"
#include "KavloFeatures/Chat/Model/ChatDeepLinkFocusTarget.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"
#include "KavloFeatures/Shared/ServiceAccess.h"
#include "KavloFeatures/Shared/SidebarSelection.h"
#include "KavloFeatures/Shared/ToastPresenter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kavlo {

class AuthenticationForm;
class ChatAttachmentDownloads;
class ChatChannelArchive;
class ChatComposerState;
class ChatEngine;
template <typename Event> class LiveUpdatesSubscription;
class ChatEngineHost;
class ChatMessageRowListModel;
class ChatScreenContext;
class ChatScreenState;
class DashboardScreenContext;
class SettingsScreenContext;
class ShellContext;
class TasksScreenContext;
class WorkspaceAdministrationContext;
class WorkspaceSetupContext;
class ChatSheets;
class ChatTimelineRenderer;
class Clock;
class KavloAppModelChatViewHost;
class KavloTelemetry;
class ProfileDraftForm;
class PushDeviceTokenSync;
class PushNotificationRouting;
class Task;
class TaskEvent;
class TasksController;
class TasksHost;
class TaskSourceOpener;
class WorkspaceAdminHost;
class WorkspaceAdministration;
class WorkspaceHydration;
class WorkspaceNotifications;
class WorkspaceSnapshotInstaller;
class WorkspaceSearch;
class WorkspaceSetup;

// The root makes the parts and hands each one what it reads of the others (through the
// KavloAppModel*Host adapters), and keeps only what spans them. The parts: the toast
// (ToastPresenter), the sign-in form, its flows and links (AuthenticationForm), the profile drafts and
// their save (ProfileDraftForm), the tasks and projects and their stream's events (TasksController), the setup gate's
// form (WorkspaceSetup), the member directory and workspace administration (WorkspaceAdministration), the search panel
// (WorkspaceSearch), the push token upload (PushDeviceTokenSync) and push routing (PushNotificationRouting), the
// notification list, its stream, read marks and opening (WorkspaceNotifications). The chat engine (ChatEngine) keeps
// the timelines; the chat screens' side is its own parts: the composer (ChatComposerState), the rendered rows
// (ChatTimelineRenderer and two ChatMessageRowListModels), the channel and direct-message sheets (ChatSheets),
// attachment downloads (ChatAttachmentDownloads), channel archiving (ChatChannelArchive) and opening a task's source
// message (TaskSourceOpener). A workspace's snapshot is fetched (WorkspaceSnapshotLoader), installed into the parts and
// cleared again with the change streams (WorkspaceSnapshotInstaller), and completed after a fast first install
// (WorkspaceHydration). The phase machine, the session, loading a workspace and navigation, which write across the
// parts, are the root's own, one source file per concern (KavloAppModel*.cpp); what each part forgets when the session
// changes, an invite received through a link (WorkspaceSetup) and the dashboard's "open chat" (ChatSheets) are the
// parts' own operations, which the root calls.
//
// QML never sees this object, so it declares no properties: its state is read through the getters
// below and followed through its signals. Each screen model is given the parts it reads and a
// context of its own that the root implements (`chatScreenContext()`, `dashboardScreenContext()`,
// `tasksScreenContext()`, `settingsScreenContext()`; the toast is `toasts()`); the program hands
// the window a ShellModel over the root's `shellContext()`, which passes them on. Code and tests
// read and run a part on the part (`tasksController()->selectedTaskID()`, `chat().conversations()`).
//
// Its signals tell only of a changed value, except `liveConfigurationChanged`, which comes with
// every assignment. Assigning `pushNotificationsEnabled` runs its follow-up on every
// assignment.
//
// Long work is cut off by generation counters: a bootstrap run, a workspace load, a search and a
// request to open a task's source keep the counter value they set and drop their result when it
// moved. Every task the model starts ends with it.
class KavloAppModel final : public QObject {
    Q_OBJECT

public:
    //! `timings` holds every duration of the model. `clock` times the toasts, the search debounce
    //! and every other wait of the model (a SystemClock in the program, a ManualClock in tests).
    KavloAppModel(KavloServiceContainer services, bool autoBootstrap, const KavloAppModelTimings &timings,
        std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~KavloAppModel() override;

    //! The program's one model: the container the process settings choose, the standard durations,
    //! and its first bootstrap started. The program passes no dependencies (the production ones);
    //! tests point the live services at the loopback double and an in-memory secret store.
    [[nodiscard]] static std::unique_ptr<KavloAppModel> systemDefault(KavloLiveServiceDependencies dependencies = {});

    // Observable state.
    [[nodiscard]] KavloAppPhase appPhase() const noexcept { return m_appPhase; }
    [[nodiscard]] KavloServiceMode serviceMode() const noexcept { return m_serviceMode; }
    [[nodiscard]] const std::optional<KavloLiveConfiguration> &liveConfiguration() const noexcept
    {
        return m_liveConfiguration;
    }
    [[nodiscard]] const std::optional<QString> &bootstrapErrorMessage() const noexcept
    {
        return m_bootstrapErrorMessage;
    }
    [[nodiscard]] bool isBootstrapping() const noexcept { return m_isBootstrapping; }
    [[nodiscard]] const std::optional<UserProfile> &currentUser() const noexcept { return m_currentUser; }
    [[nodiscard]] const QList<Workspace> &workspaces() const noexcept { return m_workspaces; }
    [[nodiscard]] const QList<WorkspaceMembership> &memberships() const noexcept { return m_memberships; }
    [[nodiscard]] const std::optional<QUuid> &selectedWorkspaceID() const noexcept { return m_selectedWorkspaceID; }
    [[nodiscard]] const SidebarSelection &selection() const noexcept { return m_selection; }
    [[nodiscard]] bool isNotificationsPresented() const noexcept { return m_isNotificationsPresented; }
    [[nodiscard]] bool pushNotificationsEnabled() const noexcept { return m_pushNotificationsEnabled; }
    [[nodiscard]] bool compactSidebarEnabled() const noexcept { return m_compactSidebarEnabled; }
    [[nodiscard]] bool isSigningOut() const noexcept { return m_isSigningOut; }
    [[nodiscard]] const std::optional<ChatDeepLinkFocusTarget> &pendingChatDeepLinkFocusTarget() const noexcept
    {
        return m_pendingChatDeepLinkFocusTarget;
    }
    //! The chat side: timelines, threads, sends, read state and the conversation stream.
    [[nodiscard]] ChatEngine &chat() noexcept { return *m_chat; }
    [[nodiscard]] const ChatEngine &chat() const noexcept { return *m_chat; }
    [[nodiscard]] LiveUpdatesSubscription<TaskEvent> &taskLiveUpdates() noexcept { return *m_taskLiveUpdates; }
    //! Installs a fetched workspace into the parts and empties them again; starts and stops the
    //! open workspace's change streams.
    [[nodiscard]] WorkspaceSnapshotInstaller *workspaceSnapshotInstaller() const noexcept
    {
        return m_snapshotInstaller.get();
    }
    //! The open workspace's notifications, their stream, read marks and opening.
    [[nodiscard]] WorkspaceNotifications *workspaceNotifications() const noexcept { return m_notifications.get(); }

    // The parts (owned by the model, alive as long as it is).
    //! The sign-in gate's fields, lines and busy flags, its rules, and sign-in, sign-up and resend.
    [[nodiscard]] AuthenticationForm *authenticationForm() const noexcept { return m_authForm.get(); }
    //! The profile forms' drafts, their error line, the saving flag, their edits and the save.
    [[nodiscard]] ProfileDraftForm *profileDraftForm() const noexcept { return m_profileForm.get(); }
    //! The search panel: query, results, presenting, the debounced refresh.
    [[nodiscard]] WorkspaceSearch *workspaceSearch() const noexcept { return m_search.get(); }
    [[nodiscard]] ChatComposerState *chatComposer() const noexcept { return m_chatComposer.get(); }
    [[nodiscard]] ChatSheets *chatSheets() const noexcept { return m_chatSheets.get(); }
    [[nodiscard]] ChatAttachmentDownloads *chatDownloads() const noexcept { return m_chatDownloads.get(); }
    [[nodiscard]] ChatChannelArchive *chatArchive() const noexcept { return m_chatArchive.get(); }
    [[nodiscard]] ChatTimelineRenderer *chatTimeline() const noexcept { return m_chatTimeline.get(); }
    //! The selected conversation's timeline, newest row first.
    [[nodiscard]] ChatMessageRowListModel *timelineRows() const noexcept { return m_timelineRows.get(); }
    //! The open thread's replies, newest row first.
    [[nodiscard]] ChatMessageRowListModel *threadRows() const noexcept { return m_threadRows.get(); }
    //! Attachment downloads go through `network` (the program's shared manager) from now on;
    //! called before the first download. By default the model uses a manager of its own.
    void setAttachmentNetwork(std::shared_ptr<QNetworkAccessManager> network);
    //! Opens the message a task was made from.
    [[nodiscard]] TaskSourceOpener *taskSourceOpener() const noexcept { return m_taskSources.get(); }
    //! The chat screen's derived state (channel lists, paging, typing line, focus, related task).
    [[nodiscard]] ChatScreenState &chatScreen() const noexcept { return *m_chatScreen; }
    // What the window's screen models are given: the parts each reads and a context over the rest.
    [[nodiscard]] ChatScreenContext *chatScreenContext() const noexcept { return m_chatScreenContext.get(); }
    [[nodiscard]] DashboardScreenContext *dashboardScreenContext() const noexcept
    {
        return m_dashboardScreenContext.get();
    }
    [[nodiscard]] TasksScreenContext *tasksScreenContext() const noexcept { return m_tasksScreenContext.get(); }
    [[nodiscard]] SettingsScreenContext *settingsScreenContext() const noexcept
    {
        return m_settingsScreenContext.get();
    }
    [[nodiscard]] WorkspaceAdministrationContext *administrationContext() const noexcept
    {
        return m_administrationContext.get();
    }
    [[nodiscard]] WorkspaceSetupContext *workspaceSetupContext() const noexcept
    {
        return m_workspaceSetupContext.get();
    }
    //! The window's toast, for the screens and sheets that show one.
    [[nodiscard]] ToastPresenter *toasts() const noexcept { return m_toasts.get(); }
    //! What the window's shell and overlay layer read and run.
    [[nodiscard]] ShellContext *shellContext() const noexcept { return m_shellContext.get(); }
    //! The push token upload (the token received last and what the last upload covered).
    [[nodiscard]] PushDeviceTokenSync &pushDeviceTokenSync() const noexcept { return *m_pushSync; }
    //! Push routes waiting for, or being applied to, a ready workspace.
    [[nodiscard]] PushNotificationRouting &notificationRouting() const noexcept { return *m_routing; }

    void setSelectedWorkspaceID(const std::optional<QUuid> &value);
    void setSelection(const SidebarSelection &value);
    void setIsNotificationsPresented(bool value);
    void setPushNotificationsEnabled(bool value);
    void setCompactSidebarEnabled(bool value);

    // ---- Tasks, projects, workspace setup and administration
    //! The task side: editors, the task and project lists, the selected task, the dashboard lists.
    [[nodiscard]] TasksController *tasksController() const noexcept { return m_tasksController.get(); }
    //! The setup gate's form: create a workspace or join one.
    [[nodiscard]] WorkspaceSetup *workspaceSetup() const noexcept { return m_workspaceSetup.get(); }
    //! The member directory, the role rules, invite access, the admin data and actions.
    [[nodiscard]] WorkspaceAdministration *workspaceAdministration() const noexcept
    {
        return m_workspaceAdministration.get();
    }
    // ---- end of tasks, setup and administration

    // What neighbouring parts read.
    [[nodiscard]] const KavloServiceContainer &services() const noexcept { return m_services; }
    //! The durations the model was made with.
    [[nodiscard]] const KavloAppModelTimings &timings() const noexcept { return m_timings; }

    // Bootstrap and the phase machine.
    //! Restores the session and settles the phase; never throws.
    QCoro::Task<void> bootstrap();
    void retryBootstrap();
    //! A profile just saved: it shows at once, the bootstrap then settles the phase it allows, and a save
    //! made in the workspace is told as a toast once the workspace stands again.
    QCoro::Task<void> applySavedProfile(UserProfile saved);

    // Workspace loading and clearing.
    //! True exactly when this call installed a snapshot of that workspace. A stop on `stopToken`
    //! stops the reads still running and ends the load without a word: whoever stopped it has
    //! moved on, and the open workspace stays as it is.
    QCoro::Task<bool> loadWorkspace(std::optional<QUuid> workspaceID, bool commitSelectionOnSuccess,
        bool deferHeavyHydration, std::stop_token stopToken = {});
    void clearWorkspaceData(bool clearIdentity);
    void dismissTransientChrome();

    // Sign-out.
    void signOut();

    // Confirmation links and incoming URLs.
    //! Sign-in links go to the sign-in form; an invite link is saved and joined when the phase allows.
    void handleIncomingURL(const QUrl &url);

    // Service mode, capabilities and preview fallback.
    [[nodiscard]] bool isWorkspaceReady() const;
    //! What the client may offer now, from the services, the phase and the session as they stand.
    [[nodiscard]] ServiceAccess serviceAccess() const;
    void usePreviewFallback();

    // Navigation, selection and search.
    void navigateToDashboard();
    void navigateToTasks();
    void navigateToSettings();
    void selectConversation(QUuid conversationID) { selectConversation(conversationID, true); }
    QCoro::Task<bool> navigate(SearchResultDestination destination, QUuid workspaceID);
    //! Shows the destination's screen and item, then announces `destinationOpened`.
    void route(const SearchResultDestination &destination);
    QCoro::Task<bool> navigateToConversationPreservingPendingFocus(
        QUuid conversationID, QUuid workspaceID, std::stop_token stopToken = {});

signals:
    void appPhaseChanged();
    void serviceModeChanged();
    void liveConfigurationChanged();
    void bootstrapErrorMessageChanged();
    void currentUserChanged();
    void workspacesChanged();
    void membershipsChanged();
    void workspaceMembersChanged();
    void membersChanged();
    void selectedWorkspaceIDChanged();
    void selectionChanged();
    void isNotificationsPresentedChanged();
    void pushNotificationsEnabledChanged();
    void compactSidebarEnabledChanged();
    void isSigningOutChanged();
    void toastChanged();
    void pendingChatDeepLinkFocusTargetChanged();
    void composerTextChanged();
    //! A destination chosen away from the screens (a notification, a search result, a push route, a
    //! task just made in the editor) is shown: the window puts the keys on the item it opened.
    void destinationOpened();

private:
    void setAppPhase(KavloAppPhase value);
    void setServiceMode(KavloServiceMode value);
    void setLiveConfiguration(const std::optional<KavloLiveConfiguration> &value);
    void setBootstrapErrorMessage(const std::optional<QString> &value);
    void setIsBootstrapping(bool value);
    void setCurrentUser(const std::optional<UserProfile> &value);
    void setWorkspaces(const QList<Workspace> &value);
    void setMemberships(const QList<WorkspaceMembership> &value);
    void setIsSigningOut(bool value);
    void setPendingChatDeepLinkFocusTarget(std::optional<ChatDeepLinkFocusTarget> target);
    void connectTaskAndAdministrationParts();

    void setSignedInUser(const UserProfile &user);
    //! After a sign-out the backend confirmed: the session's state goes and the sign-in gate shows.
    void returnToSignIn();
    void settleReady();
    void startTask(TaskHandle::Body body) { m_jobs.start(std::move(body)); }

    void transitionToTopLevelSelection(const SidebarSelection &selection);
    // By value: callers hand in ids read from the model's own conversation list, which selecting
    // republishes (the read state changes), so a reference would dangle part-way through.
    void selectConversation(QUuid conversationID, bool clearPendingChatDeepLinkFocus);
    //! Closes the search and the notifications, loads the workspace unless it is the open one,
    //! then `arrive`s; false when the load failed, was overtaken or was stopped on `stopToken`.
    QCoro::Task<bool> navigateInWorkspace(
        QUuid workspaceID, std::function<void(KavloAppModel &)> arrive, std::stop_token stopToken = {});

    void applyServiceContainer(KavloServiceContainer services);

    // The chat view parts follow the selection and the workspace.
    void connectChatViewParts();
    //! Makes the screens' contexts over the parts and tells them what changed.
    void connectScreenContexts();
    void chatViewWorkspaceInstalled();
    void chatViewWorkspaceCleared();

    friend class KavloAppModelChatHost;
    friend class KavloAppModelTasksHost;
    friend class KavloAppModelAdminHost;
    friend class KavloAppModelChatViewHost;

    KavloServiceContainer m_services;
    std::shared_ptr<KavloTelemetry> m_telemetry;
    std::shared_ptr<Clock> m_clock;
    int m_bootstrapGeneration = 0;
    int m_reloadGeneration = 0;
    std::optional<ChatDeepLinkFocusTarget> m_pendingChatDeepLinkFocusTarget;
    KavloAppModelTimings m_timings;
    KavloAppPhase m_appPhase = KavloAppPhase::bootstrapping;
    KavloServiceMode m_serviceMode = KavloServiceMode::preview;
    std::optional<KavloLiveConfiguration> m_liveConfiguration;
    std::optional<QString> m_bootstrapErrorMessage;
    bool m_isBootstrapping = true;
    std::optional<UserProfile> m_currentUser;
    QList<Workspace> m_workspaces;
    QList<WorkspaceMembership> m_memberships;
    std::optional<QUuid> m_selectedWorkspaceID;
    SidebarSelection m_selection;
    bool m_isNotificationsPresented = false;
    bool m_pushNotificationsEnabled = true;
    bool m_compactSidebarEnabled = false;
    bool m_isSigningOut = false;
    std::unique_ptr<AuthenticationForm> m_authForm;
    std::unique_ptr<ProfileDraftForm> m_profileForm;
    std::unique_ptr<ToastPresenter> m_toasts;
    std::unique_ptr<WorkspaceSearch> m_search;
    std::unique_ptr<PushDeviceTokenSync> m_pushSync;
    std::unique_ptr<PushNotificationRouting> m_routing;
    // Containers replaced while chat work that reads their services may still be running.
    QList<KavloServiceContainer> m_retiredServices;
    std::unique_ptr<ChatEngineHost> m_chatHost;
    std::unique_ptr<ChatEngine> m_chat;
    std::unique_ptr<LiveUpdatesSubscription<TaskEvent>> m_taskLiveUpdates;
    std::unique_ptr<WorkspaceNotifications> m_notifications;
    std::unique_ptr<TaskSourceOpener> m_taskSources;
    // ---- Tasks, setup and administration: after everything their hosts read, so they go first.
    std::unique_ptr<TasksHost> m_tasksHost;
    std::unique_ptr<WorkspaceAdminHost> m_adminHost;
    std::unique_ptr<WorkspaceAdministration> m_workspaceAdministration;
    std::unique_ptr<WorkspaceSetup> m_workspaceSetup;
    std::unique_ptr<TasksController> m_tasksController;
    // ---- end of tasks, setup and administration members

    // The chat screens' side, after the engine it reads (so it goes first).
    std::shared_ptr<QNetworkAccessManager> m_attachmentNetwork;
    std::unique_ptr<KavloAppModelChatViewHost> m_chatViewHost;
    std::unique_ptr<ChatComposerState> m_chatComposer;
    std::unique_ptr<ChatTimelineRenderer> m_chatTimeline;
    std::unique_ptr<ChatMessageRowListModel> m_timelineRows;
    std::unique_ptr<ChatMessageRowListModel> m_threadRows;
    std::unique_ptr<ChatScreenState> m_chatScreen;
    std::unique_ptr<ChatSheets> m_chatSheets;
    std::unique_ptr<ChatAttachmentDownloads> m_chatDownloads;
    std::unique_ptr<ChatChannelArchive> m_chatArchive;
    // Completes a fast first install; writes into the chat, the tasks and the search above.
    std::unique_ptr<WorkspaceHydration> m_hydration;
    // Installs and clears a workspace across the parts above.
    std::unique_ptr<WorkspaceSnapshotInstaller> m_snapshotInstaller;
    // The screens' contexts, over all of the above (so they go first).
    std::unique_ptr<ChatScreenContext> m_chatScreenContext;
    std::unique_ptr<DashboardScreenContext> m_dashboardScreenContext;
    std::unique_ptr<TasksScreenContext> m_tasksScreenContext;
    std::unique_ptr<SettingsScreenContext> m_settingsScreenContext;
    std::unique_ptr<WorkspaceAdministrationContext> m_administrationContext;
    std::unique_ptr<WorkspaceSetupContext> m_workspaceSetupContext;
    std::unique_ptr<ShellContext> m_shellContext;
    // Last: cancels every task the model started before the state they touch goes.
    TaskScope m_jobs;
};

} // namespace kavlo
