// Projects, tasks, task attachments and the task activity log of the preview store.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockTaskRepositoryError.h"
#include "KavloData/Mock/MockText.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <algorithm>
#include <utility>

namespace kavlo {

namespace {

const QString defaultPaletteKey = QStringLiteral("ocean");

// Stored lists stay small (demo data), so look-ups are plain scans by id.
template <typename T> qsizetype indexOfID(const QList<T> &list, QUuid id)
{
    const auto found = std::find_if(list.cbegin(), list.cend(), [&](const T &item) { return item.id() == id; });
    return found == list.cend() ? -1 : qsizetype(found - list.cbegin());
}

// A missing list reads as empty; reading never creates a key.
template <typename T> QList<T> listOrEmpty(const QHash<QUuid, QList<T>> &map, QUuid key)
{
    return map.value(key);
}

TaskActivityEntry activityEntry(QUuid workspaceID, QUuid taskID, std::optional<QUuid> actorID, TaskActivityKind kind,
    Timestamp createdAt, std::optional<QUuid> attachmentID = std::nullopt,
    std::optional<QString> attachmentName = std::nullopt)
{
    return TaskActivityEntry(QUuid::createUuid(), workspaceID, taskID, actorID, kind, std::nullopt, std::nullopt,
        attachmentID, std::move(attachmentName), createdAt);
}

// The activity list: newest first; equal times by the id's upper-case text.
bool newerFirst(const TaskActivityEntry &a, const TaskActivityEntry &b)
{
    if (a.createdAt != b.createdAt)
        return a.createdAt > b.createdAt;
    return detail::compareIDText(a.id(), b.id()) < 0;
}

} // namespace

// --- Projects -----------------------------------------------------------------------------------

QList<Project> KavloMockStore::projects(QUuid workspaceID) const
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    QList<Project> result = listOrEmpty(m_projectsByWorkspace, workspaceID);
    sortProjectsByName(result);
    return result;
}

Project KavloMockStore::createProject(QUuid workspaceID, const ProjectDraft &draft)
{
    requireProjectManagementRole(workspaceID);
    const std::optional<QString> name = nonEmpty(draft.name);
    if (!name)
        throw MockTaskRepositoryError::projectNameRequired();
    const QList<Project> existing = listOrEmpty(m_projectsByWorkspace, workspaceID);
    if (std::any_of(existing.cbegin(), existing.cend(),
            [&](const Project &p) { return detail::localizedCaseInsensitiveEqual(p.name, *name); }))
        throw MockTaskRepositoryError::projectNameDuplicate();

    Project project(QUuid::createUuid(), workspaceID, *name, draft.summary.trimmed(),
        nonEmpty(draft.paletteKey).value_or(defaultPaletteKey));
    m_projectsByWorkspace[workspaceID].append(project);
    return project;
}

Project KavloMockStore::updateProject(QUuid projectID, QUuid workspaceID, const ProjectDraft &draft)
{
    requireProjectManagementRole(workspaceID);
    // The name is checked before the project is looked up.
    const std::optional<QString> name = nonEmpty(draft.name);
    if (!name)
        throw MockTaskRepositoryError::projectNameRequired();
    const auto stored = m_projectsByWorkspace.find(workspaceID);
    const qsizetype position = stored == m_projectsByWorkspace.end() ? -1 : indexOfID(*stored, projectID);
    if (position < 0)
        throw MockTaskRepositoryError::projectNotFound();
    // The project's own current name never conflicts, so a change of letter case alone passes.
    if (std::any_of(stored->cbegin(), stored->cend(), [&](const Project &p) {
            return p.id() != projectID && detail::localizedCaseInsensitiveEqual(p.name, *name);
        }))
        throw MockTaskRepositoryError::projectNameDuplicate();

    Project &project = (*stored)[position];
    project.name = *name;
    project.summary = draft.summary.trimmed();
    project.paletteKey = nonEmpty(draft.paletteKey).value_or(defaultPaletteKey);
    return project;
}

void KavloMockStore::deleteProject(QUuid projectID, QUuid workspaceID)
{
    requireProjectManagementRole(workspaceID);
    const auto stored = m_projectsByWorkspace.find(workspaceID);
    const qsizetype position = stored == m_projectsByWorkspace.end() ? -1 : indexOfID(*stored, projectID);
    if (position < 0)
        throw MockTaskRepositoryError::projectNotFound();
    // Runs before the task check: the only project stays even when it has no tasks.
    if (stored->size() <= 1)
        throw MockTaskRepositoryError::projectDeleteLastProjectDenied();
    const QList<Task> tasks = listOrEmpty(m_tasksByWorkspace, workspaceID);
    if (std::any_of(tasks.cbegin(), tasks.cend(), [&](const Task &t) { return t.projectID == projectID; }))
        throw MockTaskRepositoryError::projectDeleteHasTasks();
    stored->removeAt(position);
}

// --- Tasks --------------------------------------------------------------------------------------

QList<Task> KavloMockStore::tasks(QUuid workspaceID) const
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    QList<Task> result = listOrEmpty(m_tasksByWorkspace, workspaceID);
    countRead(result.size());
    sortTasksAsListed(result);
    return result;
}

void KavloMockStore::sortTasksAsListed(QList<Task> &tasks)
{
    // Dated tasks first, earliest due first, equal due dates in stored order; then undated ones,
    // most recently updated first. Stable, so a part of the stored list sorts as it stands in the
    // whole list sorted.
    std::stable_sort(tasks.begin(), tasks.end(), [](const Task &a, const Task &b) {
        if (a.dueDate.has_value() != b.dueDate.has_value())
            return a.dueDate.has_value();
        if (a.dueDate)
            return *a.dueDate < *b.dueDate;
        return a.updatedAt > b.updatedAt;
    });
}

Task KavloMockStore::createTask(const TaskDraft &draft)
{
    // Nothing but access is checked: not the title, the project, the assignee or the source.
    if (!canAccessWorkspace(draft.workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    const Timestamp createdAt = now();
    Task task(QUuid::createUuid(), draft.workspaceID, draft.projectID, m_currentUserID, draft.title, draft.detail,
        draft.status, draft.priority, draft.assigneeID, draft.dueDate, 0, createdAt, draft.sourceConversationID,
        draft.sourceMessageID, draft.subtasks);
    m_tasksByWorkspace[draft.workspaceID].append(task);
    m_taskAttachmentsByTaskID.insert(task.id(), {});
    m_taskActivityByTaskID.insert(task.id(),
        { activityEntry(draft.workspaceID, task.id(), m_currentUserID, TaskActivityKind::taskCreated, createdAt) });
    emitTaskEvent(TaskEvent::taskUpserted(task), draft.workspaceID);
    return task;
}

Task KavloMockStore::update(const Task &task)
{
    // Any member may change any task of the workspace: no role is checked.
    if (!canAccessWorkspace(task.workspaceID()))
        throw MockAccessError::workspaceAccessDenied();
    const auto stored = m_tasksByWorkspace.find(task.workspaceID());
    const qsizetype position = stored == m_tasksByWorkspace.end() ? -1 : indexOfID(*stored, task.id());
    // A task the store does not hold (never created, deleted, or filed under another workspace)
    // would otherwise come back as if saved while nothing was stored: callers would show an edit
    // that vanishes on the next read.
    if (position < 0)
        throw MockTaskRepositoryError::taskNotFound();

    const Task previous = stored->at(position);
    Task result = task;
    result.updatedAt = now();
    (*stored)[position] = result;

    // At most one entry: status beats priority beats the other business fields.
    std::optional<TaskActivityKind> kind;
    if (previous.status != result.status)
        kind = TaskActivityKind::taskStatusChanged;
    else if (previous.priority != result.priority)
        kind = TaskActivityKind::taskPriorityChanged;
    else if (taskBusinessFieldsChanged(previous, result))
        kind = TaskActivityKind::taskUpdated;
    if (kind) {
        m_taskActivityByTaskID[result.id()].append(
            activityEntry(result.workspaceID(), result.id(), m_currentUserID, *kind, result.updatedAt));
    }

    emitTaskEvent(TaskEvent::taskUpserted(result), result.workspaceID());
    return result;
}

bool KavloMockStore::taskBusinessFieldsChanged(const Task &previous, const Task &next)
{
    // id, workspace, creator, status, priority, attachment count and update time are not edits.
    // Texts compare by canonical equivalence, like every text equality of the domain values.
    return previous.projectID != next.projectID || !canonicallyEqual(previous.title, next.title)
        || !canonicallyEqual(previous.detail, next.detail) || previous.assigneeID != next.assigneeID
        || previous.dueDate != next.dueDate || previous.sourceConversationID != next.sourceConversationID
        || previous.sourceMessageID != next.sourceMessageID || !(previous.subtasks == next.subtasks);
}

void KavloMockStore::deleteTask(QUuid taskID, QUuid workspaceID)
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    const auto stored = m_tasksByWorkspace.find(workspaceID);
    const qsizetype position = stored == m_tasksByWorkspace.end() ? -1 : indexOfID(*stored, taskID);
    if (position < 0)
        throw MockTaskRepositoryError::taskNotFound();
    const WorkspaceMembership *const own = membership(workspaceID, m_currentUserID);
    const bool managesWorkspace = own && isOwnerOrAdmin(own->role);
    // A task without a creator is left to owners and admins.
    const bool isCreator = stored->at(position).createdByID == m_currentUserID;
    if (!managesWorkspace && !isCreator)
        throw MockTaskRepositoryError::taskDeletePermissionDenied();

    stored->removeAt(position);
    m_taskAttachmentsByTaskID.remove(taskID);
    m_taskActivityByTaskID.remove(taskID);
    emitTaskEvent(TaskEvent::taskRemoved(taskID), workspaceID);
}

// --- Attachments and activity -------------------------------------------------------------------

QList<TaskAttachment> KavloMockStore::taskAttachments(QUuid taskID, QUuid workspaceID) const
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    if (indexOfID(m_tasksByWorkspace.value(workspaceID), taskID) < 0)
        throw MockTaskRepositoryError::taskNotFound();
    QList<TaskAttachment> result = listOrEmpty(m_taskAttachmentsByTaskID, taskID);
    sortTaskAttachments(result);
    return result;
}

TaskAttachment KavloMockStore::persistTaskAttachment(const TaskAttachment &attachment, QUuid taskID, QUuid workspaceID)
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    const auto stored = m_tasksByWorkspace.find(workspaceID);
    const qsizetype position = stored == m_tasksByWorkspace.end() ? -1 : indexOfID(*stored, taskID);
    if (position < 0)
        throw MockTaskRepositoryError::taskNotFound();

    const Timestamp at = now();
    // The workspace and task come from the call, whatever the attachment says. Repeated ids are
    // not merged: storing the same attachment twice keeps two copies.
    const TaskAttachment saved(attachment.id(), workspaceID, taskID, attachment.kind, attachment.name,
        attachment.caption, std::max<qint64>(attachment.byteSize, 0), attachment.storageBucket,
        attachment.storageObjectPath, attachment.mimeType, attachment.uploadedByID.value_or(m_currentUserID),
        attachment.createdAt.value_or(at));
    QList<TaskAttachment> &attachments = m_taskAttachmentsByTaskID[taskID];
    attachments.append(saved);

    Task &task = (*stored)[position];
    task.attachmentCount = attachments.size();
    task.updatedAt = at;
    m_taskActivityByTaskID[taskID].append(activityEntry(
        workspaceID, taskID, saved.uploadedByID, TaskActivityKind::attachmentAdded, at, saved.id(), saved.name));

    emitTaskEvent(TaskEvent::taskUpserted(task), workspaceID);
    return saved;
}

QList<TaskActivityEntry> KavloMockStore::taskActivityEntries(QUuid taskID, QUuid workspaceID, int limit) const
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    if (indexOfID(m_tasksByWorkspace.value(workspaceID), taskID) < 0)
        throw MockTaskRepositoryError::taskNotFound();
    QList<TaskActivityEntry> result = listOrEmpty(m_taskActivityByTaskID, taskID);
    std::stable_sort(result.begin(), result.end(), newerFirst);
    // A limit of 0 or less still yields the newest entry.
    const qsizetype kept = std::max(limit, 1);
    if (result.size() > kept)
        result.erase(result.begin() + kept, result.end());
    return result;
}

} // namespace kavlo
