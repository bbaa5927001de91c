#pragma once
//! What the window's shell and overlay layer are given: the parts and screen contexts they hand on,
//! what they read of the session, workspace and selection, the operations behind their controls,
//! and the notices that any of it changed.

#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"
#include "KavloFeatures/Shared/SidebarSelection.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class AuthenticationForm;
class ChatChannelArchive;
class ChatEngine;
class ChatScreenContext;
class ChatScreenState;
class ChatSheets;
class ConversationListModel;
class DashboardScreenContext;
class ProfileDraftForm;
class SettingsScreenContext;
class TasksController;
class TasksScreenContext;
class ToastSink;
class WorkspaceAdministration;
class WorkspaceAdministrationContext;
class WorkspaceSearch;
class WorkspaceSetup;
class WorkspaceSetupContext;

//! The parts the shell reads, and the screens' and sheets' contexts it hands on.
struct ShellParts {
    AuthenticationForm *authenticationForm = nullptr;
    ProfileDraftForm *profileDraftForm = nullptr;
    WorkspaceSearch *workspaceSearch = nullptr;
    ConversationListModel *conversations = nullptr;
    ChatEngine *chat = nullptr;
    ChatScreenState *chatScreen = nullptr;
    ChatSheets *chatSheets = nullptr;
    ChatChannelArchive *chatArchive = nullptr;
    TasksController *tasksController = nullptr;
    WorkspaceSetup *workspaceSetup = nullptr;
    WorkspaceAdministration *workspaceAdministration = nullptr;
    ChatScreenContext *chatScreenContext = nullptr;
    DashboardScreenContext *dashboardScreenContext = nullptr;
    TasksScreenContext *tasksScreenContext = nullptr;
    WorkspaceAdministrationContext *administrationContext = nullptr;
    WorkspaceSetupContext *workspaceSetupContext = nullptr;
    SettingsScreenContext *settingsScreenContext = nullptr;
    ToastSink *toasts = nullptr;
};

// The application model makes one for the window; the program gives it to the window's ShellModel,
// which hands it on to the overlay layer, and tests give the harness model's. Every call comes from
// the main thread; the parts live as long as the context.
class ShellContext : public QObject {
    Q_OBJECT

public:
    explicit ShellContext(ShellParts parts, QObject *parent = nullptr)
        : QObject(parent)
        , m_parts(parts)
    {
    }

    [[nodiscard]] const ShellParts &parts() const noexcept { return m_parts; }

    // ---- Session and phase
    [[nodiscard]] virtual KavloAppPhase appPhase() const = 0;
    [[nodiscard]] virtual std::optional<QString> bootstrapErrorMessage() const = 0;
    [[nodiscard]] virtual QString serviceStatusSummary() const = 0;
    [[nodiscard]] virtual std::optional<UserProfile> currentUser() const = 0;
    [[nodiscard]] virtual bool canSignOut() const = 0;
    [[nodiscard]] virtual bool canSignInWithSupabase() const = 0;
    //! Why sign-in is not offered, when the settings say; none otherwise.
    [[nodiscard]] virtual std::optional<QString> signInUnavailableReason() const { return std::nullopt; }
    [[nodiscard]] virtual bool canSwitchToPreviewFallback() const = 0;
    [[nodiscard]] virtual bool supportsTaskMutation() const = 0;
    [[nodiscard]] virtual bool supportsWorkspaceSearch() const = 0;
    [[nodiscard]] virtual bool supportsNotifications() const = 0;

    // ---- Workspace and selection
    [[nodiscard]] virtual QList<Workspace> workspaces() const = 0;
    [[nodiscard]] virtual std::optional<QUuid> selectedWorkspaceID() const = 0;
    [[nodiscard]] virtual std::optional<WorkspaceMembership> selectedMembership() const = 0;
    [[nodiscard]] virtual bool isWorkspaceReady() const = 0;
    [[nodiscard]] virtual QHash<QUuid, UserProfile> membersByID() const = 0;
    [[nodiscard]] virtual QList<Project> projects() const = 0;
    [[nodiscard]] virtual SidebarSelection selection() const = 0;
    [[nodiscard]] virtual bool compactSidebarEnabled() const = 0;

    // ---- Overlays
    [[nodiscard]] virtual QList<NotificationItem> unreadNotifications() const = 0;
    [[nodiscard]] virtual bool isNotificationsPresented() const = 0;
    [[nodiscard]] virtual std::optional<QString> notificationLiveUpdatesPauseDetail() const = 0;
    [[nodiscard]] virtual std::optional<ToastState> toast() const = 0;

    // ---- Operations; each checks its own rules again.
    virtual void completeAuthenticationFromPastedLink() = 0;
    virtual void usePreviewFallback() = 0;
    virtual void retryBootstrap() = 0;
    virtual void signOut() = 0;
    virtual void switchWorkspace(const QUuid &workspaceID) = 0;
    virtual void navigateToDashboard() = 0;
    virtual void navigateToTasks() = 0;
    virtual void navigateToSettings() = 0;
    virtual void selectConversation(const QUuid &conversationID) = 0;
    virtual void triggerNewChannelShortcut() = 0;
    virtual void triggerNewDirectMessageShortcut() = 0;
    virtual void triggerNewTaskShortcut() = 0;
    virtual void markNotificationsRead() = 0;
    virtual void retryNotificationLiveUpdates() = 0;
    virtual void setIsNotificationsPresented(bool presented) = 0;
    virtual void dismissToast() = 0;
    //! Goes to the notification's destination; an id that names none is ignored.
    virtual void openNotification(const QString &notificationID) = 0;
    //! Opens a search result's destination, switching workspace first when it lies in another.
    virtual QCoro::Task<bool> navigate(SearchResultDestination destination, QUuid workspaceID) = 0;

signals:
    // What the shell's values read, one notice per kind of change.
    void appPhaseChanged();
    void serviceModeChanged();
    void liveConfigurationChanged();
    void bootstrapErrorMessageChanged();
    void currentUserChanged();
    void workspacesChanged();
    void membershipsChanged();
    void workspaceMembersChanged();
    void membersChanged();
    void projectsChanged();
    void tasksChanged();
    void selectedWorkspaceIDChanged();
    void selectionChanged();
    void compactSidebarEnabledChanged();
    void isSigningOutChanged();
    //! Something the overlays show changed that the parts do not report: the phase, the services,
    //! the notifications and their pause, the toast, the workspaces, the user or the members.
    void changed();
    //! A destination chosen away from the screens (a notification, a search result, a push route)
    //! is shown, after the selection it made.
    void destinationOpened();

private:
    ShellParts m_parts;
};

} // namespace kavlo
