#pragma once
//! Installing a fetched workspace snapshot into the parts, and emptying them again when no
//! workspace is open; with the change streams that follow the open workspace.

#include "KavloCore/Domain/TaskEvent.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloFeatures/Chat/Model/ChatDeepLinkFocusTarget.h"
#include "KavloFeatures/Shared/SidebarSelection.h"

#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

namespace kavlo {

class ChatEngine;
class ChatTimelineRenderer;
class PushDeviceTokenSync;
class PushNotificationRouting;
class TaskSourceOpener;
class TasksController;
class WorkspaceAdministration;
class WorkspaceHydration;
class WorkspaceNotifications;
class WorkspaceSearch;
struct WorkspaceSnapshot;
template <typename Event> class LiveUpdatesSubscription;

//! The parts an install or a clear writes into.
struct WorkspaceSnapshotInstallerParts {
    ChatEngine *chat = nullptr;
    ChatTimelineRenderer *chatTimeline = nullptr;
    TasksController *tasks = nullptr;
    LiveUpdatesSubscription<TaskEvent> *taskLiveUpdates = nullptr;
    WorkspaceAdministration *administration = nullptr;
    WorkspaceNotifications *notifications = nullptr;
    WorkspaceSearch *search = nullptr;
    PushDeviceTokenSync *pushSync = nullptr;
    PushNotificationRouting *routing = nullptr;
    WorkspaceHydration *hydration = nullptr;
    TaskSourceOpener *taskSources = nullptr;
};

// The order of the steps matters: each part installs its lists once, the selection is repaired
// against the conversations just installed, and the streams start last, for the workspace now open.
// Each stream begins from what its part now holds (the snapshot, read before the stream started):
// the backend's changes since those reads are announced, whichever caller loaded the workspace.
class WorkspaceSnapshotInstaller final {
public:
    //! The application model's own state an install or a clear changes.
    struct Host {
        //! The conversation of the sidebar selection, when the selection is one.
        std::function<std::optional<QUuid>()> selectedConversationID;
        std::function<void(const SidebarSelection &)> setSelection;
        std::function<void(const std::optional<QUuid> &)> setSelectedWorkspaceID;
        std::function<void(const QList<Workspace> &)> setWorkspaces;
        std::function<void(const QList<WorkspaceMembership> &)> setMemberships;
        std::function<void(std::optional<ChatDeepLinkFocusTarget>)> setPendingChatDeepLinkFocusTarget;
        //! The chat screens' parts follow the workspace installed or cleared.
        std::function<void()> chatViewWorkspaceInstalled;
        std::function<void()> chatViewWorkspaceCleared;
        //! Telemetry learns the workspace now open, with the signed-in user.
        std::function<void(const QUuid &workspaceID)> identifyWorkspace;
    };

    WorkspaceSnapshotInstaller(WorkspaceSnapshotInstallerParts parts, Host host);

    //! Puts the snapshot's workspace in every part, repairs the selection and starts the streams.
    void install(const WorkspaceSnapshot &snapshot);
    //! No workspace open: every part's workspace state goes, the selection is the dashboard.
    void clear();

    //! Every cached row of every timeline and thread is rebuilt on its next use.
    void markAllConversationRenderStateDirty();
    void stopLiveUpdateStreams();

private:
    void startLiveUpdateStreams(const QUuid &workspaceID);

    WorkspaceSnapshotInstallerParts m_parts;
    Host m_host;
};

} // namespace kavlo
