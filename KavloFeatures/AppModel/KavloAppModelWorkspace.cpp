// Loading a workspace into the model and taking it out again, and the small pieces of the chat side
// that loading and the session need.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/AppModel/KavloAppModelChatHost.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "KavloFeatures/Chat/Model/MentionedUserIDs.h"

#include <QPointer>

#include <algorithm>

namespace kavlo {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// MARK: Loading

QCoro::Task<bool> KavloAppModel::loadWorkspace(
    std::optional<QUuid> workspaceID, bool commitSelectionOnSuccess, bool deferHeavyHydration)
{
    if (!workspaceID) {
        clearWorkspaceCollections();
        co_return false;
    }
    QPointer<KavloAppModel> self(this);
    const QUuid id = *workspaceID;
    const int token = ++m_reloadGeneration;
    m_workspaceAdministration->resetInviteAccess();
    m_hydration->cancel();
    const QMap<QString, QString> properties { { QStringLiteral("workspace_id"), lowercaseUUIDString(id) },
        { QStringLiteral("commit_selection"), flag(commitSelectionOnSuccess) },
        { QStringLiteral("deferred_hydration"), flag(deferHeavyHydration) } };

    std::optional<WorkspaceSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        // Started in a statement of its own, then awaited (no temporaries in the awaiting statement).
        // The conversation on screen is the selection as it is once the list is known.
        const auto shownConversation = [self]() -> std::optional<QUuid> {
            if (!self)
                throw CancellationError();
            return self->m_selection.conversationID();
        };
        QCoro::Task<WorkspaceSnapshot> loading = deferHeavyHydration
            ? WorkspaceSnapshotLoader::primarySnapshot(m_services, id, shownConversation)
            : WorkspaceSnapshotLoader::fullSnapshot(m_services, id);
        snapshot = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_reloadGeneration != token)
        co_return false;
    if (!commitSelectionOnSuccess && m_selectedWorkspaceID != id)
        co_return false;
    if (failure) {
        const QString description = failureDescription(failure, somethingWentWrong);
        setBootstrapErrorMessage(description);
        m_toasts->setToast(ToastState::persistent(
            QStringLiteral("Workspace reload failed"), description, QStringLiteral("rectangle.3.group")));
        m_telemetry->captureFailure(failure, QStringLiteral("workspace_load_failed"), properties);
        co_return false;
    }
    if (commitSelectionOnSuccess)
        setSelectedWorkspaceID(id);
    apply(*snapshot);
    setBootstrapErrorMessage(std::nullopt);
    if (deferHeavyHydration)
        m_hydration->start(id, token);
    m_telemetry->track(QStringLiteral("workspace_load_succeeded"), properties);
    co_return true;
}

// MARK: Installing and clearing

void KavloAppModel::apply(const WorkspaceSnapshot &snapshot)
{
    stopLiveUpdateStreams();
    QList<UserProfile> profiles;
    for (const WorkspaceMember &member : snapshot.workspaceMembers)
        profiles.append(member.profile);
    // The directory indexes the members with the signed-in user's own profile merged in.
    m_workspaceAdministration->setMemberDirectory(snapshot.workspaceMembers, profiles);
    // The chat side installs the conversations, their first pages and paging state; on a reinstall
    // of the open workspace it keeps the sends still running or failed.
    m_chat->installWorkspace(ChatWorkspaceSnapshot { snapshot.workspaceID, snapshot.conversations,
        snapshot.messagesByConversation, snapshot.paginationByConversation });
    m_taskLiveUpdates->reset();
    m_notificationLiveUpdates->reset();
    // Each list resets once. Installing the tasks repairs the task selection (a listed task stays,
    // else the first) and reloads its attachments and activity; the editors close.
    m_tasksController->installProjects(snapshot.projects);
    m_tasksController->installTasks(snapshot.tasks);
    m_tasksController->resetEditors();
    m_workspaceAdministration->resetWorkspaceAdminState();
    installNotifications(snapshot.notifications);
    m_search->searchResults()->replace(snapshot.searchResults);

    // A conversation that is gone takes the selection back to the dashboard.
    if (const auto conversationID = m_selection.conversationID();
        conversationID && !isConversationListed(*conversationID))
        setSelection(SidebarSelection::dashboard());

    chatViewWorkspaceInstalled();
    markAllConversationRenderStateDirty();
    // A request to open a task's source survives the install its own navigation causes: it checks
    // by itself that its workspace is still the open one. Only user moves end it.
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    startLiveUpdateStreams(snapshot.workspaceID);
    m_pushSync->schedulePushDeviceTokenSyncIfNeeded(true);
    m_routing->applyPendingNotificationRouteIfPossible();
}

void KavloAppModel::clearWorkspaceCollections()
{
    m_hydration->cancel();
    stopLiveUpdateStreams();
    m_pushSync->cancel();
    m_taskSources->invalidate();
    setWorkspaces({});
    setMemberships({});
    m_workspaceAdministration->setMemberDirectory({}, {});
    m_chat->clearWorkspace();
    m_taskLiveUpdates->reset();
    m_notificationLiveUpdates->reset();
    chatViewWorkspaceCleared();
    // Lists, selection, the selected task's details and both editors; then the admin sheet.
    m_tasksController->clearWorkspaceCollections();
    m_workspaceAdministration->resetWorkspaceAdminState();
    installNotifications({});
    m_search->clearResults();
    setChatLiveUpdatesPauseDetail(std::nullopt);
    setTaskLiveUpdatesPauseDetail(std::nullopt);
    setNotificationLiveUpdatesPauseDetail(std::nullopt);
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    m_workspaceAdministration->rebuildMemberIndex();
    setSelection(SidebarSelection::dashboard());
    setSelectedWorkspaceID(std::nullopt);
}

void KavloAppModel::clearWorkspaceData(bool clearIdentity)
{
    clearWorkspaceCollections();
    if (!clearIdentity)
        return;
    m_routing->clearRoutes();
    setCurrentUser(std::nullopt);
    m_workspaceAdministration->rebuildMemberIndex();
    m_profileForm->clear();
    m_workspaceSetup->resetWorkspaceSetupState(true);
}

void KavloAppModel::dismissTransientChrome()
{
    m_search->dismissSearch();
    setIsNotificationsPresented(false);
    m_chatSheets->dismissChatComposer();
}

// MARK: Chat engine seams
//
// The chat engine keeps the conversations' timelines, threads, others' typing, read state and the
// three change streams; the chat view parts keep the drafts, own typing, rendered rows and sheets.

void KavloAppModel::markAllConversationRenderStateDirty()
{
    // Member names, avatars, the signed-in user or linked tasks changed: every cached row of every
    // timeline and thread is rebuilt on its next use, and the open lists refresh their rows.
    m_chat->markAllConversationRenderStateDirty();
    m_chatTimeline->markAllConversationRenderStateDirty();
    m_chatTimeline->markAllThreadRenderStateDirty();
}

void KavloAppModel::startLiveUpdateStreams(const QUuid &workspaceID)
{
    m_chat->startLiveUpdates(workspaceID);
    m_taskLiveUpdates->start(workspaceID);
    m_notificationLiveUpdates->start(workspaceID);
}

void KavloAppModel::stopLiveUpdateStreams()
{
    m_chat->stopLiveUpdates();
    m_taskLiveUpdates->stop();
    m_notificationLiveUpdates->stop();
}

bool KavloAppModel::isConversationListed(const QUuid &conversationID) const
{
    return m_chat->conversations()->find(conversationID) != nullptr;
}

// MARK: Events the chat engine's streams deliver

void KavloAppModel::applyTaskEvent(const TaskEvent &event)
{
    // One row each: an upsert inserts or moves its row (a task of another workspace is dropped),
    // a removal removes it and moves the selection to the first task when it was selected.
    switch (event.kind()) {
    case TaskEvent::Kind::taskUpserted: {
        const Task &task = event.task();
        if (task.workspaceID() != m_selectedWorkspaceID)
            return;
        m_tasksController->upsertTaskLocally(task);
        // A task filed under a project this list has never seen (made on another device): the
        // catalog is reloaded so the task's project can be shown and chosen.
        const QList<Project> &known = m_tasksController->projects();
        if (std::none_of(known.cbegin(), known.cend(), [&](const Project &p) { return p.id() == task.projectID; }))
            m_tasksController->refreshProjectsForCurrentWorkspaceIfPossible(task.projectID);
        // The open task changed elsewhere: its attachments and activity may have too. The panel
        // keeps what it shows until the new lists arrive.
        if (m_tasksController->selectedTaskID() == task.id())
            m_tasksController->refreshSelectedTaskSupplementalData(false);
        return;
    }
    case TaskEvent::Kind::taskRemoved:
        if (m_tasksController->task(event.taskID()))
            m_tasksController->removeTaskLocally(event.taskID());
        return;
    }
}

void KavloAppModel::applyNotificationEvent(const NotificationEvent &event)
{
    // One row each: an upsert inserts the notification at its place or changes (and moves) its
    // row; a removal removes it. Another workspace's notification is not shown here.
    if (const auto item = event.notification()) {
        if (item->workspaceID() != m_selectedWorkspaceID)
            return;
        m_notifications->upsert(*item);
    } else if (const auto id = event.notificationID()) {
        if (!m_notifications->remove(*id))
            return;
    } else {
        return;
    }
    emit notificationsChanged();
}

} // namespace kavlo
