#include "KavloFeatures/Tasks/Sheets/ProjectManagementSheetModel.h"

#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/View/ProjectRowsPresenter.h"

namespace kavlo {

ProjectManagementSheetModel::ProjectManagementSheetModel(QObject *parent)
    : QObject(parent)
{
}

TasksController *ProjectManagementSheetModel::controller() const
{
    return m_controller.data();
}

void ProjectManagementSheetModel::setController(TasksController *controller)
{
    if (controller == m_controller)
        return;
    m_controller = controller;
    reconnect();
}

WorkspaceAdministration *ProjectManagementSheetModel::administration() const
{
    return m_administration.data();
}

void ProjectManagementSheetModel::setAdministration(WorkspaceAdministration *administration)
{
    if (administration == m_administration)
        return;
    m_administration = administration;
    reconnect();
}

void ProjectManagementSheetModel::reconnect()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (TasksController *controller = m_controller) {
        for (auto signal : { &TasksController::tasksChanged, &TasksController::projectsChanged,
                 &TasksController::projectEditorStateChanged, &TasksController::projectEditorDraftChanged })
            m_connections.append(connect(controller, signal, this, &ProjectManagementSheetModel::refresh));
    }
    if (WorkspaceAdministration *administration = m_administration) {
        m_connections.append(connect(
            administration, &WorkspaceAdministration::permissionsChanged, this, &ProjectManagementSheetModel::refresh));
    }
    emit sourcesChanged();
    refresh();
}

void ProjectManagementSheetModel::refresh()
{
    bool changed = false;
    const TasksController *controller = m_controller;
    const std::optional<ProjectEditorContext> context
        = controller ? controller->projectEditorContext() : std::optional<ProjectEditorContext>();
    const std::optional<QUuid> editingID = context ? context->editedID() : std::nullopt;
    QVariantList rows;
    if (controller) {
        for (const ProjectListRow &row :
            ProjectRowsPresenter::rows(controller->projects(), controller->tasks(), editingID)) {
            rows.append(QVariantMap {
                { QStringLiteral("id"), row.projectID.toString(QUuid::WithoutBraces) },
                { QStringLiteral("name"), row.name },
                { QStringLiteral("summary"), row.summary },
                { QStringLiteral("isSelected"), row.isSelected },
                { QStringLiteral("taskCountText"), row.taskCountText },
            });
        }
    }
    changed |= storeIfChanged(m_rows, rows);
    changed |= storeIfChanged(m_canManageProjects, m_administration && m_administration->canManageProjects());
    changed |= storeIfChanged(m_hasEditor, context.has_value());
    changed |= storeIfChanged(m_isEditingExisting, editingID.has_value());
    changed |= storeIfChanged(m_draftName, controller ? controller->projectEditorDraft().name : QString());
    changed |= storeIfChanged(m_draftSummary, controller ? controller->projectEditorDraft().summary : QString());
    if (changed)
        emit stateChanged();
}

void ProjectManagementSheetModel::setDraftName(const QString &name)
{
    if (!m_controller || m_controller->projectEditorDraft().name == name)
        return;
    ProjectEditorDraft draft = m_controller->projectEditorDraft();
    draft.name = name;
    m_controller->setProjectEditorDraft(draft);
    refresh();
}

void ProjectManagementSheetModel::setDraftSummary(const QString &summary)
{
    if (!m_controller || m_controller->projectEditorDraft().summary == summary)
        return;
    ProjectEditorDraft draft = m_controller->projectEditorDraft();
    draft.summary = summary;
    m_controller->setProjectEditorDraft(draft);
    refresh();
}

void ProjectManagementSheetModel::beginEditingProject(const QString &projectID)
{
    const QUuid id = QUuid::fromString(projectID);
    if (m_controller && !id.isNull())
        m_controller->beginEditingProject(id);
}

void ProjectManagementSheetModel::deleteEditedProject()
{
    if (!m_controller)
        return;
    // Read again at the press: only an edit still open deletes.
    const std::optional<ProjectEditorContext> &context = m_controller->projectEditorContext();
    if (context && context->editedID())
        m_controller->deleteProject(*context->editedID());
}

} // namespace kavlo

// The types of the part properties are complete only here.
#include "moc_ProjectManagementSheetModel.cpp"
