/*
 * Feeds a project management sheet from two sources: the context, which says whether projects may
 * be managed, and its task side, which holds the projects, tasks and editor draft. Setting a
 * context connects both to one refresh, which works out the rows and the stored values again.
 * Edits go the other way: they are written to the task side first and then read back, so the draft
 * kept here is a copy of the controller's.
 */
#include "KavloFeatures/Tasks/Sheets/ProjectManagementSheetModel.h"

#include "KavloFeatures/Shared/PropertyUpdate.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/View/ProjectManagementRowModel.h"
#include "KavloFeatures/Tasks/View/ProjectRowsPresenter.h"
#include "KavloFeatures/Tasks/View/TasksScreenContext.h"

namespace kavlo {

// The row model is a child of this object, so it is deleted with it; later changes replace its
// rows, not the model.
ProjectManagementSheetModel::ProjectManagementSheetModel(QObject *parent)
    : QObject(parent)
    , m_rows(new ProjectManagementRowModel(this))
{
}

QAbstractItemModel *ProjectManagementSheetModel::rows() const
{
    return m_rows;
}

TasksScreenContext *ProjectManagementSheetModel::context() const
{
    return m_context.data();
}

TasksController *ProjectManagementSheetModel::controller() const
{
    return m_controller.data();
}

void ProjectManagementSheetModel::setContext(TasksScreenContext *context)
{
    if (context == m_context)
        return;
    // The old connections go first, or a replaced context or task side would keep triggering
    // refreshes here.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_context = context;
    m_controller = context ? context->parts().tasks : nullptr;
    if (context) {
        // The project rule is the context's; the rows and the editor are the task side's.
        m_connections.append(
            connect(context, &TasksScreenContext::changed, this, &ProjectManagementSheetModel::refresh));
        if (TasksController *controller = m_controller) {
            // The list compiles only while these signals share one signature, since auto deduces a
            // single type.
            for (auto signal : { &TasksController::tasksChanged, &TasksController::projectsChanged,
                     &TasksController::projectEditorStateChanged, &TasksController::projectEditorDraftChanged })
                m_connections.append(connect(controller, signal, this, &ProjectManagementSheetModel::refresh));
        }
    }
    emit contextChanged();
    // The connections tell only of later changes, so the present values are read once here.
    refresh();
}

void ProjectManagementSheetModel::refresh()
{
    bool changed = false;
    const TasksController *controller = this->controller();
    const std::optional<ProjectEditorContext> context
        = controller ? controller->projectEditorContext() : std::optional<ProjectEditorContext>();
    // A new project has an editor context but no edited id: m_hasEditor becomes true and
    // m_isEditingExisting false.
    const std::optional<QUuid> editingID = context ? context->editedID() : std::nullopt;
    m_rows->replaceAll(controller ? ProjectRowsPresenter::rows(controller->projects(), controller->tasks(), editingID)
                                  : QList<ProjectListRow>());
    // With |= each store runs even after an earlier one changed; || would skip the rest. One
    // signal then follows them all.
    changed |= storeIfChanged(m_canManageProjects, m_context && m_context->canManageProjects());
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
    // The whole draft is copied and set back, so the summary survives a change of name.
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
    // Text that is not a UUID, such as "abc", parses to the null id and starts no edit.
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
    // An editor open for a new project has no id, so nothing is deleted.
    if (context && context->editedID())
        m_controller->deleteProject(*context->editedID());
}

} // namespace kavlo

// The types of the part properties are complete only here.
#include "moc_ProjectManagementSheetModel.cpp"
