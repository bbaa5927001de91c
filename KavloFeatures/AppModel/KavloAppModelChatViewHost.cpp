/*
 * Serves the chat screens from the application model: selection, members, tasks, display names,
 * focus targets and services. Most calls forward or translate a value, keeping nothing. The
 * exception is the tracking of linked task titles, which remembers the titles rows last showed and
 * compares them with the task controller's indexes, so that only rows whose title may differ are
 * rendered again. That record moves forward with each take, so its result is meant for a single
 * consumer.
 */
#include "KavloFeatures/AppModel/KavloAppModelChatViewHost.h"

#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

namespace kavlo {

KavloAppModelChatViewHost::KavloAppModelChatViewHost(KavloAppModel &model)
    : m_model(model)
{
}

KavloAppPhase KavloAppModelChatViewHost::appPhase() const
{
    return m_model.appPhase();
}

std::optional<QUuid> KavloAppModelChatViewHost::selectedWorkspaceID() const
{
    return m_model.selectedWorkspaceID();
}

std::optional<QUuid> KavloAppModelChatViewHost::currentUserID() const
{
    if (const auto &user = m_model.currentUser())
        return user->id();
    return std::nullopt;
}

std::optional<QUuid> KavloAppModelChatViewHost::selectedConversationID() const
{
    return m_model.selection().conversationID();
}

void KavloAppModelChatViewHost::selectConversation(const QUuid &conversationID, bool clearPendingChatDeepLinkFocus)
{
    m_model.selectConversation(conversationID, clearPendingChatDeepLinkFocus);
}

void KavloAppModelChatViewHost::selectDashboard()
{
    m_model.setSelection(SidebarSelection::dashboard());
}

QList<UserProfile> KavloAppModelChatViewHost::members() const
{
    return m_model.workspaceAdministration()->members();
}

std::optional<UserProfile> KavloAppModelChatViewHost::memberProfile(const QUuid &userID) const
{
    const auto profile = m_model.workspaceAdministration()->membersByID().constFind(userID);
    // The end iterator means the ID belongs to no known member; otherwise the caller gets a copy
    // of the profile.
    return profile == m_model.workspaceAdministration()->membersByID().cend() ? std::nullopt : std::optional(*profile);
}

// Works in two ways: a full comparison when the whole list may have changed, or a check of just
// the reported IDs. Both update the remembered titles before returning, so a caller that drops the
// result will not be told of those changes again.
LinkedTaskTitleChanges KavloAppModelChatViewHost::takeLinkedTaskTitleChanges()
{
    TasksController &tasks = *m_model.tasksController();
    const TasksController::TaskListChanges changed = tasks.takeTaskListChanges();
    if (changed.everything) {
        // A list installed: every title shown is compared with the list's.
        QHash<QUuid, QString> byTaskID;
        for (auto task = tasks.tasksByID().cbegin(); task != tasks.tasksByID().cend(); ++task)
            byTaskID.insert(task.key(), task->title);
        QHash<QUuid, QString> bySourceMessageID;
        // This index is keyed by message, not by task. Only titles are compared, so a message
        // whose task is replaced by another with the same title is not reported.
        const QHash<QUuid, Task> &made = tasks.taskBySourceMessageIndex();
        for (auto task = made.cbegin(); task != made.cend(); ++task)
            bySourceMessageID.insert(task.key(), task->title);
        // Collects IDs that were retitled, removed or added. With A "Plan" and B "Ship" before,
        // and A "Draft" and C "Test" after, the first loop finds A and B, the second adds C.
        const auto differing = [](const QHash<QUuid, QString> &before, const QHash<QUuid, QString> &after) {
            QSet<QUuid> ids;
            for (auto shown = before.cbegin(); shown != before.cend(); ++shown) {
                const auto now = after.constFind(shown.key());
                if (now == after.cend() || *now != shown.value())
                    ids.insert(shown.key());
            }
            for (auto now = after.cbegin(); now != after.cend(); ++now) {
                if (!before.contains(now.key()))
                    ids.insert(now.key());
            }
            return ids;
        };
        // Both comparisons must run before the moves below, which overwrite the old titles they
        // read. On the first full pass the old maps are empty, so every task counts as added.
        LinkedTaskTitleChanges changes { differing(m_shownTitleByTaskID, byTaskID),
            differing(m_shownTitleBySourceMessageID, bySourceMessageID) };
        m_shownTitleByTaskID = std::move(byTaskID);
        m_shownTitleBySourceMessageID = std::move(bySourceMessageID);
        return changes;
    }
    // Tasks put or removed one by one: only their entries can differ.
    const auto differing = [](QHash<QUuid, QString> &shown, const QHash<QUuid, Task> &now, const QSet<QUuid> &ids) {
        QSet<QUuid> changedIDs;
        // The loop runs over the IDs, not over the remembered titles, so those can be edited on
        // the way. If A stays "Plan" after changing lanes, nothing is recorded for it.
        for (const QUuid &id : ids) {
            const auto task = now.constFind(id);
            const auto title = shown.constFind(id);
            const bool wasShown = title != shown.cend();
            // A task that is gone counts as a change only if its title was remembered; one added
            // and removed between two calls leaves no trace.
            if (task == now.cend()) {
                if (wasShown) {
                    shown.erase(title);
                    changedIDs.insert(id);
                }
            } else if (!wasShown || *title != task->title) {
                shown.insert(id, task->title);
                changedIDs.insert(id);
            }
        }
        return changedIDs;
    };
    // The same rule is applied twice, as rows find a title either by the task they link to or by
    // the message a task was made from.
    return { differing(m_shownTitleByTaskID, tasks.tasksByID(), changed.taskIDs),
        differing(m_shownTitleBySourceMessageID, tasks.taskBySourceMessageIndex(), changed.sourceMessageIDs) };
}

std::optional<QString> KavloAppModelChatViewHost::linkedTaskTitle(const Message &message) const
{
    if (const std::optional<Task> task = m_model.tasksController()->linkedTask(message))
        return task->title;
    return std::nullopt;
}

QList<Task> KavloAppModelChatViewHost::tasks() const
{
    return m_model.tasksController()->tasks();
}

QString KavloAppModelChatViewHost::displayName(const Conversation &conversation) const
{
    const std::optional<UserProfile> &user = m_model.currentUser();
    // The current user's ID goes along so that the name can depend on who is looking; it is absent
    // when nobody is signed in.
    return conversationDisplayName(conversation, user ? std::optional(user->id()) : std::nullopt,
        m_model.workspaceAdministration()->membersByID());
}

bool KavloAppModelChatViewHost::isWorkspaceManager() const
{
    // Without a membership in the selected workspace no role is passed, and the permission rule
    // decides on that absence.
    const std::optional<WorkspaceMembership> membership = m_model.workspaceAdministration()->selectedMembership();
    return WorkspacePermissionRules::isOwnerOrAdmin(
        membership ? std::optional(membership->role) : std::optional<WorkspaceRole>());
}

std::optional<ChatViewFocusTarget> KavloAppModelChatViewHost::pendingChatDeepLinkFocusTarget() const
{
    const std::optional<ChatDeepLinkFocusTarget> &target = m_model.pendingChatDeepLinkFocusTarget();
    if (!target)
        return std::nullopt;
    // The root message is filled in only for a thread target; for other kinds it stays empty,
    // which tells the two apart. Reading the target does not use it up: it is returned again until
    // it is cleared or replaced.
    const bool inThread = target->kind() == ChatDeepLinkFocusTarget::Kind::thread;
    return ChatViewFocusTarget { target->conversationID(),
        inThread ? std::optional(target->rootMessageID()) : std::nullopt, target->messageID() };
}

void KavloAppModelChatViewHost::clearPendingChatDeepLinkFocus()
{
    m_model.setPendingChatDeepLinkFocusTarget(std::nullopt);
}

// Lent without ownership, like the upload service below; ask again rather than keep the reference.
ConversationRepository &KavloAppModelChatViewHost::conversationRepository()
{
    return *m_model.m_services.conversationRepository();
}

UploadService &KavloAppModelChatViewHost::uploadService()
{
    return *m_model.m_services.uploadService();
}

void KavloAppModelChatViewHost::showToast(const ToastState &toast)
{
    m_model.toasts()->setToast(toast);
}

QCoro::Task<bool> KavloAppModelChatViewHost::loadWorkspace(
    std::optional<QUuid> workspaceID, bool commitSelectionOnSuccess, bool deferHeavyHydration)
{
    return m_model.loadWorkspace(workspaceID, commitSelectionOnSuccess, deferHeavyHydration);
}

} // namespace kavlo
