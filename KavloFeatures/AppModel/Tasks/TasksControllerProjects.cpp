// The project catalog and the project editor.

#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloFeatures/AppModel/Tasks/TasksController.h"
#include "KavloFeatures/AppModel/Tasks/TasksHost.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

bool TasksController::isProjectEditorCreateMode() const
{
    return m_projectEditorContext && m_projectEditorContext->isCreate();
}

// A name made only of blanks counts as empty here, just as it does in saveProjectEditorChanges. A
// running save or delete also blocks submitting.
bool TasksController::canSubmitProjectEditorChanges() const
{
    return m_host.canManageProjects() && m_projectEditorContext && !m_projectEditorDraft.name.trimmed().isEmpty()
        && !m_isSavingProjectEditor && !m_isDeletingProject;
}

void TasksController::setProjectEditorDraft(ProjectEditorDraft draft)
{
    if (m_projectEditorDraft != draft) {
        m_projectEditorDraft = std::move(draft);
        emit projectEditorDraftChanged();
    }
}

void TasksController::fillProjectEditorDraft(const Project &project)
{
    ProjectEditorDraft filled { project.name, project.summary, project.paletteKey };
    // The filled values are remembered so that normalizeProjectEditorSelection can later tell by
    // comparison whether the user has typed anything. They are stored before the draft is set, so
    // code reacting to the draft signal finds both in step.
    m_projectEditorDraftAsFilled = filled;
    setProjectEditorDraft(std::move(filled));
}

void TasksController::setProjectEditorContext(std::optional<ProjectEditorContext> context)
{
    if (m_projectEditorContext != context) {
        m_projectEditorContext = context;
        emit projectEditorStateChanged();
        // The draft itself is unchanged, but canSubmitProjectEditorChanges also depends on the
        // context. The two busy flags send this second signal for the same reason.
        emit projectEditorDraftChanged();
    }
}

void TasksController::setProjectEditorErrorMessage(std::optional<QString> message)
{
    if (m_projectEditorErrorMessage != message) {
        m_projectEditorErrorMessage = std::move(message);
        emit projectEditorStateChanged();
    }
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
    if (m_isProjectManagementSheetPresented != value) {
        m_isProjectManagementSheetPresented = value;
        emit projectEditorStateChanged();
    }
}

void TasksController::presentProjectManagementSheet()
{
    if (!m_host.canManageProjects())
        return;
    setProjectManagementSheetPresented(true);
    setProjectEditorErrorMessage(std::nullopt);
    // Runs in the background, so the sheet opens at once with the catalog already held.
    refreshProjectsForCurrentWorkspaceIfPossible(std::nullopt);
}

void TasksController::dismissProjectManagementSheet()
{
    setProjectManagementSheetPresented(false);
    // Closing the sheet also drops the open editor with its draft and error, so the next opening
    // starts clean.
    cancelProjectEditor();
}

void TasksController::cancelProjectEditor()
{
    // With no context, normalizeProjectEditorSelection returns at once, so a catalog reload that
    // ends later leaves the editor closed.
    setProjectEditorContext(std::nullopt);
    m_projectEditorDraftAsFilled.reset();
    setProjectEditorDraft(ProjectEditorDraft::empty());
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
    // A new project has no stored values to compare the draft with.
    m_projectEditorDraftAsFilled.reset();
    setProjectEditorDraft(ProjectEditorDraft::empty());
    setProjectEditorErrorMessage(std::nullopt);
    setSavingProjectEditor(false);
    setDeletingProject(false);
}

void TasksController::beginEditingProject(const QUuid &projectID)
{
    if (!m_host.canManageProjects())
        return;
    const Project *found = project(projectID);
    // An unknown ID only sets the error text. The context and draft of an editor that is already
    // open stay as they are.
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

// Starts a reload as a job and returns without waiting. It silently does nothing unless the app is
// ready, tasks can be changed and a workspace is open.
void TasksController::refreshProjectsForCurrentWorkspaceIfPossible(const std::optional<QUuid> &preferredProjectID)
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsTaskMutation() || !m_host.selectedWorkspaceID())
        return;
    // Without an explicit preference, the project chosen in the task editor is used. The same
    // value reaches both normalize steps, so the project editor may also fall back to it when its
    // own project is gone.
    const std::optional<QUuid> preferred = preferredProjectID ? preferredProjectID : m_taskEditorDraft.projectID;
    QPointer<TasksController> self(this);
    m_jobs.start([self, preferred](std::stop_token) -> QCoro::Task<void> {
        if (self)
            co_await self->refreshProjectsForCurrentWorkspace(preferred);
    });
}

// Replaces the catalog with the repository's answer and then brings both editors in line with it.
// The preferred ID is taken by value because it is read after the wait, when a caller's variable
// may no longer exist. Failures end here, so callers that await this carry on either way.
QCoro::Task<void> TasksController::refreshProjectsForCurrentWorkspace(std::optional<QUuid> preferredProjectID)
{
    // Remembered before the wait and compared afterwards, so an answer for a workspace that has
    // since been left is dropped.
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID)
        co_return;
    QPointer<TasksController> self(this);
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
    // The catalog has to be in place first, because normalizing looks projects up in it.
    self->setProjects(std::move(projects));
    self->normalizeTaskEditorProjectSelection(preferredProjectID);
    self->normalizeProjectEditorSelection(preferredProjectID);
}

// Puts a stored project into the catalog without a reload. With A, B, C in the catalog, a changed
// B replaces row 1, while an unknown D is appended after C. Both editors then get this project as
// their preference.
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
    // Read after the catalog is replaced, so it is the first project still there: with A, B, C and
    // A removed, it is B. When none is left it is null, and an editor open on the removed project
    // closes.
    const std::optional<QUuid> preferred
        = m_projects.size() > 0 ? std::optional<QUuid>(m_projects.at(0).id()) : std::nullopt;
    normalizeTaskEditorProjectSelection(preferred);
    normalizeProjectEditorSelection(preferred);
}

// Brings the open project editor in line with a changed catalog. Say A is being edited and B is
// preferred: while A exists the editor stays on A, if only B exists it moves to B, and if neither
// exists it closes. In create mode there is no project to look up, so only a blank palette key is
// filled in.
void TasksController::normalizeProjectEditorSelection(const std::optional<QUuid> &preferredProjectID)
{
    if (!m_projectEditorContext)
        return;
    if (m_projectEditorContext->isCreate()) {
        if (m_projectEditorDraft.paletteKey.trimmed().isEmpty()) {
            // The change is made on a copy because setProjectEditorDraft compares against the
            // member. Editing the member directly would make both sides equal, and no signal would
            // be sent.
            ProjectEditorDraft draft = m_projectEditorDraft;
            draft.paletteKey = ProjectEditorDraft::defaultPaletteKey();
            setProjectEditorDraft(std::move(draft));
        }
        return;
    }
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
    cancelProjectEditor();
}

// Checks and trims the draft, then creates or updates the project in a job. A missing permission,
// workspace or editor context ends it silently, while a blank name sets the error text. After
// success the editor stays open on the stored project.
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
    // Creating and updating both send the default key in place of a blank one.
    if (paletteKey.isEmpty())
        paletteKey = ProjectEditorDraft::defaultPaletteKey();
    setSavingProjectEditor(true);
    setProjectEditorErrorMessage(std::nullopt);

    QPointer<TasksController> self(this);
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    // The context and the trimmed draft are copied for the job, because the editor may be closed
    // or changed while the request runs.
    const ProjectEditorContext context = *m_projectEditorContext;
    const ProjectDraft draft(name, summary, paletteKey);
    m_jobs.start([self, repository, workspaceID = *workspaceID, context, draft](std::stop_token) -> QCoro::Task<void> {
        std::optional<Project> stored;
        std::exception_ptr failure;
        try {
            if (context.isCreate())
                stored = co_await repository->createProject(workspaceID, draft);
            else
                stored = co_await repository->updateProject(*context.editedID(), workspaceID, draft);
        } catch (...) {
            // Kept rather than handled here, so that success and failure both pass the workspace
            // check below before anything is shown.
            failure = std::current_exception();
        }
        if (!self || self->m_host.selectedWorkspaceID() != workspaceID)
            co_return; // another workspace is open: everything of this save is dropped
        if (failure) {
            self->setProjectEditorErrorMessage(failureDescription(failure));
        } else {
            // Shows the stored project at once, without depending on the reload below to succeed.
            self->upsertProjectLocally(*stored);
            // Turns create mode into edit mode, so saving again updates this project instead of
            // creating a second one.
            self->setProjectEditorContext(ProjectEditorContext::edit(stored->id()));
            // Draft and remembered values now both hold the stored version, so the reload may
            // refill the draft as long as the user types nothing more.
            self->fillProjectEditorDraft(*stored);
            self->setProjectEditorErrorMessage(std::nullopt);
            // The saving flag stays up during this reload, so submitting remains blocked until it
            // ends. A failed reload does not stop the toast.
            co_await self->refreshProjectsForCurrentWorkspace(stored->id());
            // The controller may have been destroyed during the wait, so the pointer is tested
            // again after it.
            if (!self)
                co_return;
            self->m_host.showToast(ToastState::after(
                QStringLiteral("Project saved"), stored->name, QStringLiteral("folder.badge.checkmark"), 3s));
        }
        // The workspace can also change during the reload, and the flag then no longer belongs to
        // this save.
        if (self->m_host.selectedWorkspaceID() == workspaceID)
            self->setSavingProjectEditor(false);
    });
}

// Deletes by ID whether or not the project is open in the editor. An ID missing from the catalog
// is refused with an error text before anything is sent.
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
    setDeletingProject(true);
    setProjectEditorErrorMessage(std::nullopt);
    QPointer<TasksController> self(this);
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    // The job holds its own copy of the project, because its name is needed for the toast after
    // the catalog has dropped it.
    m_jobs.start(
        [self, repository, workspaceID = *workspaceID, deleted = *found](std::stop_token) -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                co_await repository->deleteProject(deleted.id(), workspaceID);
            } catch (...) {
                failure = std::current_exception();
            }
            // After a switch of workspace neither the removal nor the error is applied, since the
            // catalog and error text now serve another workspace.
            if (!self || self->m_host.selectedWorkspaceID() != workspaceID)
                co_return;
            if (failure) {
                const QString message = failureDescription(failure);
                self->setProjectEditorErrorMessage(message);
                self->m_host.showToast(ToastState::after(
                    QStringLiteral("Project delete failed"), message, QStringLiteral("exclamationmark.triangle"), 4s));
            } else {
                // The project leaves the catalog even if the reload below fails. An editor open on
                // it moves to the first remaining project or closes.
                self->removeProjectLocally(deleted.id());
                // Hands the reload the same preference that removeProjectLocally has just used, so
                // the editors are not steered to a different project.
                const std::optional<QUuid> first
                    = self->m_projects.size() > 0 ? std::optional<QUuid>(self->m_projects.at(0).id()) : std::nullopt;
                co_await self->refreshProjectsForCurrentWorkspace(first);
                if (!self)
                    co_return;
                self->m_host.showToast(
                    ToastState::after(QStringLiteral("Project deleted"), deleted.name, QStringLiteral("trash"), 3s));
            }
            if (self->m_host.selectedWorkspaceID() == workspaceID)
                self->setDeletingProject(false);
        });
}

} // namespace kavlo
