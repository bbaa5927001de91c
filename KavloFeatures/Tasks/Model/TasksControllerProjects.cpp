// The project catalog and the project editor.

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/Model/TasksHost.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

// Keeps the project catalog and drives the editor that creates, changes and deletes projects. The
// editor's state is an optional context (closed, creating, or editing one id), a draft, and a copy
// of the draft as it was last filled from a project. Saving and deleting run as guarded jobs whose
// success handlers first change the catalog locally and then await a reload. After setProjects
// come the two normalize calls, which look ids up and so need the new list in place. A reload that
// answers for a workspace no longer selected is dropped.
bool TasksController::isProjectEditorCreateMode() const
{
    return m_projectEditorContext && m_projectEditorContext->isCreate();
}

// The name is trimmed before the test, so a draft named "   " cannot be submitted;
// saveProjectEditorChanges repeats that check itself. The result depends on the context and both
// busy flags as well as the draft, which is why their setters also emit projectEditorDraftChanged.
bool TasksController::canSubmitProjectEditorChanges() const
{
    return m_host.canManageProjects() && m_projectEditorContext && !m_projectEditorDraft.name.trimmed().isEmpty()
        && !m_isSavingProjectEditor && !m_isDeletingProject;
}

// Replaces the draft without touching the error message, and returns what updateProperty reports
// so that setProjectEditorDraft can react to a real change.
bool TasksController::replaceProjectEditorDraft(ProjectEditorDraft draft)
{
    return updateProperty(*this, m_projectEditorDraft, std::move(draft), &TasksController::projectEditorDraftChanged);
}

// The error is cleared only when the draft was really replaced; setting an equal draft leaves the
// message standing.
void TasksController::setProjectEditorDraft(ProjectEditorDraft draft)
{
    if (replaceProjectEditorDraft(std::move(draft)))
        setProjectEditorErrorMessage(std::nullopt);
}

void TasksController::fillProjectEditorDraft(const Project &project)
{
    ProjectEditorDraft filled { project.name, project.summary, project.paletteKey };
    // Recorded before the draft is replaced, so a slot run by projectEditorDraftChanged already
    // finds the two equal. normalizeProjectEditorSelection later compares them to tell an
    // untouched draft from one the user has changed.
    m_projectEditorDraftAsFilled = filled;
    replaceProjectEditorDraft(std::move(filled));
}

void TasksController::setProjectEditorContext(std::optional<ProjectEditorContext> context)
{
    if (m_projectEditorContext != context) {
        m_projectEditorContext = context;
        emit projectEditorStateChanged();
        emit projectEditorDraftChanged();
    }
}

void TasksController::setProjectEditorErrorMessage(std::optional<QString> message)
{
    updateProperty(*this, m_projectEditorErrorMessage, std::move(message), &TasksController::projectEditorStateChanged);
}

void TasksController::setSavingProjectEditor(bool value)
{
    if (m_isSavingProjectEditor != value) {
        m_isSavingProjectEditor = value;
        emit projectEditorStateChanged();
        emit projectEditorDraftChanged();
    }
}

void TasksController::setDeletingProject(bool value)
{
    if (m_isDeletingProject != value) {
        m_isDeletingProject = value;
        emit projectEditorStateChanged();
        emit projectEditorDraftChanged();
    }
}

void TasksController::setProjectManagementSheetPresented(bool value)
{
    updateProperty(*this, m_isProjectManagementSheetPresented, value, &TasksController::projectEditorStateChanged);
}

// The sheet is marked as shown before the reload starts, so it opens with the catalog already held
// and the fresh list arrives later. If the reload fails, the old list stays.
void TasksController::presentProjectManagementSheet()
{
    if (!m_host.canManageProjects())
        return;
    setProjectManagementSheetPresented(true);
    setProjectEditorErrorMessage(std::nullopt);
    refreshProjectsForCurrentWorkspaceIfPossible(std::nullopt);
}

void TasksController::dismissProjectManagementSheet()
{
    setProjectManagementSheetPresented(false);
    cancelProjectEditor();
}

void TasksController::cancelProjectEditor()
{
    // The context goes first: once it is empty, normalizeProjectEditorSelection returns at once,
    // so a reload that finishes later cannot fill the closed editor again. The remembered fill is
    // dropped with it, so nothing from this project is compared with the next draft.
    setProjectEditorContext(std::nullopt);
    m_projectEditorDraftAsFilled.reset();
    replaceProjectEditorDraft(ProjectEditorDraft::empty());
    setProjectEditorErrorMessage(std::nullopt);
    setSavingProjectEditor(false);
    setDeletingProject(false);
}

void TasksController::refreshTaskProjectCatalog()
{
    refreshProjectsForCurrentWorkspaceIfPossible(std::nullopt);
}

void TasksController::beginCreatingProject()
{
    if (!m_host.canManageProjects())
        return;
    setProjectEditorContext(ProjectEditorContext::create());
    // A new project has no stored values behind its draft, so there is no fill to compare against.
    // In create mode normalizeProjectEditorSelection does not read this copy and at most supplies
    // a palette key.
    m_projectEditorDraftAsFilled.reset();
    replaceProjectEditorDraft(ProjectEditorDraft::empty());
    setProjectEditorErrorMessage(std::nullopt);
    setSavingProjectEditor(false);
    setDeletingProject(false);
}

void TasksController::beginEditingProject(const QUuid &projectID)
{
    if (!m_host.canManageProjects())
        return;
    const Project *found = project(projectID);
    // An unknown id only sets the error. The context and draft stay as they were, so an editor
    // already open on another project keeps its contents.
    if (!found) {
        setProjectEditorErrorMessage(
            ProjectEditorMutationError(ProjectEditorMutationError::Kind::projectNotFound).description());
        return;
    }
    setProjectEditorContext(ProjectEditorContext::edit(projectID));
    fillProjectEditorDraft(*found);
    setProjectEditorErrorMessage(std::nullopt);
    setSavingProjectEditor(false);
    setDeletingProject(false);
}

void TasksController::refreshProjectsForCurrentWorkspaceIfPossible(const std::optional<QUuid> &preferredProjectID)
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsTaskMutation() || !m_host.selectedWorkspaceID())
        return;
    // Without an explicit choice the project of the task draft is preferred, so a plain catalog
    // reload asks to keep what the task editor has selected. The same id is also the fallback for
    // the project editor if its own project has vanished.
    const std::optional<QUuid> preferred = preferredProjectID ? preferredProjectID : m_taskEditorDraft.projectID;
    // The job may run after the controller is gone, so it holds a QPointer and tests it before
    // calling in.
    QPointer<TasksController> self(this);
    m_jobs.start([self, preferred](std::stop_token) -> QCoro::Task<void> {
        if (self)
            co_await self->refreshProjectsForCurrentWorkspace(preferred);
    });
}

// The id is taken by value because a coroutine's reference parameter could dangle once the caller
// has moved on and this is suspended.
QCoro::Task<void> TasksController::refreshProjectsForCurrentWorkspace(std::optional<QUuid> preferredProjectID)
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID)
        co_return;
    QPointer<TasksController> self(this);
    // The local shared_ptr keeps the repository alive across the await, even if the controller is
    // destroyed meanwhile. After the await, members are reached through self only once it has been
    // tested.
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    QList<Project> projects;
    try {
        projects = co_await repository->projects(*workspaceID);
    } catch (...) {
        co_return; // the previous catalog stays; nothing is shown
    }
    // No generation here: overlapping reloads apply in the order they finish.
    if (!self || self->m_host.selectedWorkspaceID() != workspaceID)
        co_return;
    self->setProjects(std::move(projects));
    self->normalizeTaskEditorProjectSelection(preferredProjectID);
    self->normalizeProjectEditorSelection(preferredProjectID);
}

// A known id is replaced in its row and a new one goes to the end: with [A, B], storing a changed
// B gives [A, B'], and storing C gives [A, B, C]. The stored project is then offered as the
// preferred selection to both editors.
void TasksController::upsertProjectLocally(const Project &project)
{
    QList<Project> projects = m_projects.values();
    const qsizetype row = m_projects.indexOfID(project.id());
    if (row >= 0)
        projects[row] = project;
    else
        projects.append(project);
    setProjects(std::move(projects));
    normalizeTaskEditorProjectSelection(project.id());
    normalizeProjectEditorSelection(project.id());
}

void TasksController::removeProjectLocally(const QUuid &projectID)
{
    QList<Project> projects = m_projects.values();
    projects.removeIf([&](const Project &project) { return project.id() == projectID; });
    setProjects(std::move(projects));
    // Taken from the list after the removal, so the deleted project cannot be preferred. Removing
    // A from [A, B] moves an editor open on A to B; removing the last project leaves no preference
    // and the project editor closes.
    const std::optional<QUuid> preferred
        = m_projects.size() > 0 ? std::optional<QUuid>(m_projects.at(0).id()) : std::nullopt;
    normalizeTaskEditorProjectSelection(preferred);
    normalizeProjectEditorSelection(preferred);
}

// Brings an open editor back in line with the catalog. The cases are tried in order: a create
// draft is kept, an edited project that still exists stays open, then the preferred project takes
// over, and failing that the editor closes.
void TasksController::normalizeProjectEditorSelection(const std::optional<QUuid> &preferredProjectID)
{
    if (!m_projectEditorContext)
        return;
    if (m_projectEditorContext->isCreate()) {
        if (m_projectEditorDraft.paletteKey.trimmed().isEmpty()) {
            ProjectEditorDraft draft = m_projectEditorDraft;
            draft.paletteKey = ProjectEditorDraft::defaultPaletteKey();
            replaceProjectEditorDraft(std::move(draft));
        }
        return;
    }
    // For example, a draft filled with "Alpha" and left alone becomes "Beta" when the reload
    // brings that name, but a draft the user changed to "Alpha 2" stays as typed.
    if (const Project *edited = project(*m_projectEditorContext->editedID())) {
        // A reload (the window becoming active runs one) must not wipe what the user is typing: the
        // draft is refilled only while it still holds what was last filled in.
        if (!m_projectEditorDraftAsFilled || m_projectEditorDraft == *m_projectEditorDraftAsFilled)
            fillProjectEditorDraft(*edited);
        return;
    }
    if (preferredProjectID) {
        if (const Project *preferred = project(*preferredProjectID)) {
            setProjectEditorContext(ProjectEditorContext::edit(preferred->id()));
            fillProjectEditorDraft(*preferred);
            return;
        }
    }
    // Reached when the edited project is gone and the preferred one is absent or not in the
    // catalog either. Anything typed for the vanished project is discarded.
    cancelProjectEditor();
}

void TasksController::saveProjectEditorChanges()
{
    if (!m_host.canManageProjects())
        return;
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID || !m_projectEditorContext)
        return;
    const QString name = m_projectEditorDraft.name.trimmed();
    if (name.isEmpty()) {
        setProjectEditorErrorMessage(
            ProjectEditorMutationError(ProjectEditorMutationError::Kind::nameRequired).description());
        return;
    }
    const QString summary = m_projectEditorDraft.summary.trimmed();
    QString paletteKey = m_projectEditorDraft.paletteKey.trimmed();
    if (paletteKey.isEmpty())
        paletteKey = ProjectEditorDraft::defaultPaletteKey();
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    // The context and the trimmed values are copied before the job starts, so typing during the
    // save does not alter what is sent, and switching the editor does not turn an update into a
    // create.
    const ProjectEditorContext context = *m_projectEditorContext;
    const ProjectDraft draft(name, summary, paletteKey);
    startGuardedMutation(
        m_jobs, *this, { &TasksController::setSavingProjectEditor, isOpen(*workspaceID) },
        [repository, workspaceID = *workspaceID, context, draft]() -> QCoro::Task<Project> {
            if (context.isCreate())
                co_return co_await repository->createProject(workspaceID, draft);
            co_return co_await repository->updateProject(*context.editedID(), workspaceID, draft);
        },
        [](QPointer<TasksController> tasks, Project stored) -> QCoro::Task<void> {
            tasks->upsertProjectLocally(stored);
            // A created project becomes the one being edited, so a further save updates it instead
            // of making a second one. Filling from the stored project also resets the comparison
            // copy, which lets the following reload refresh the draft.
            tasks->setProjectEditorContext(ProjectEditorContext::edit(stored.id()));
            tasks->fillProjectEditorDraft(stored);
            tasks->setProjectEditorErrorMessage(std::nullopt);
            QCoro::Task<void> refreshing = tasks->refreshProjectsForCurrentWorkspace(stored.id());
            co_await std::move(refreshing);
            // The controller can be destroyed during the reload, so the pointer is tested again. A
            // failed reload is swallowed inside refreshProjectsForCurrentWorkspace, so the toast
            // still appears and the local upsert remains.
            if (tasks)
                tasks->m_host.showToast(ToastState::after(
                    QStringLiteral("Project saved"), stored.name, QStringLiteral("folder.badge.checkmark"), 3s));
        },
        [](TasksController &tasks, const QString &message) { tasks.setProjectEditorErrorMessage(message); });
    setProjectEditorErrorMessage(std::nullopt);
}

void TasksController::deleteProject(const QUuid &projectID)
{
    if (!m_host.canManageProjects())
        return;
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID)
        return;
    const Project *found = project(projectID);
    if (!found) {
        setProjectEditorErrorMessage(
            ProjectEditorMutationError(ProjectEditorMutationError::Kind::projectNotFound).description());
        return;
    }
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    startGuardedMutation(
        m_jobs, *this, { &TasksController::setDeletingProject, isOpen(*workspaceID) },
        [repository, workspaceID = *workspaceID, projectID = found->id()] {
            return repository->deleteProject(projectID, workspaceID);
        },
        [deleted = *found](QPointer<TasksController> tasks) -> QCoro::Task<void> {
            tasks->removeProjectLocally(deleted.id());
            // Computed after removeProjectLocally, so it names a remaining project, or nothing
            // when the catalog is now empty.
            const std::optional<QUuid> first
                = tasks->m_projects.size() > 0 ? std::optional<QUuid>(tasks->m_projects.at(0).id()) : std::nullopt;
            QCoro::Task<void> refreshing = tasks->refreshProjectsForCurrentWorkspace(first);
            co_await std::move(refreshing);
            if (tasks)
                tasks->m_host.showToast(
                    ToastState::after(QStringLiteral("Project deleted"), deleted.name, QStringLiteral("trash"), 3s));
        },
        [](TasksController &tasks, const QString &message) {
            // The message goes to the editor and to a toast, unlike a failed save, which is
            // reported in the editor alone.
            tasks.setProjectEditorErrorMessage(message);
            tasks.m_host.showToast(ToastState::after(
                QStringLiteral("Project delete failed"), message, QStringLiteral("exclamationmark.triangle"), 4s));
        });
    setProjectEditorErrorMessage(std::nullopt);
}

} // namespace kavlo
