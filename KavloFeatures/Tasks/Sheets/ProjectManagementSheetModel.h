#pragma once
//! The project management card's view of the model's task side: the project rows with their task
//! counts and selection, and the one project editor.

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

class ProjectManagementRowModel;
class TasksController;
class TasksScreenContext;

// The rows are worked out again once per change of the tasks, the projects or the editor, counting
// the tasks in one pass (not one scan of the task list per row), and only the rows that differ change.
// Not final: QML derives its element wrapper from it.
class ProjectManagementSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    //! The tasks screens' context: its task side, and the rule that enables "New Project".
    Q_PROPERTY(kavlo::TasksScreenContext *context READ context WRITE setContext NOTIFY contextChanged)
    //! The context's task side, whose editor the card's controls run; null without a context.
    Q_PROPERTY(kavlo::TasksController *controller READ controller NOTIFY contextChanged)
    //! The project rows (roles `projectID`, `name`, `summary`, `isSelected`, `taskCountText`), changed
    //! in place.
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool canManageProjects READ canManageProjects NOTIFY stateChanged)
    //! The editor is open (creating or editing).
    Q_PROPERTY(bool hasEditor READ hasEditor NOTIFY stateChanged)
    Q_PROPERTY(bool isEditingExisting READ isEditingExisting NOTIFY stateChanged)
    Q_PROPERTY(QString draftName READ draftName WRITE setDraftName NOTIFY stateChanged)
    Q_PROPERTY(QString draftSummary READ draftSummary WRITE setDraftSummary NOTIFY stateChanged)

public:
    explicit ProjectManagementSheetModel(QObject *parent = nullptr);

    [[nodiscard]] TasksScreenContext *context() const;
    void setContext(TasksScreenContext *context);
    [[nodiscard]] TasksController *controller() const;

    [[nodiscard]] QAbstractItemModel *rows() const;
    [[nodiscard]] bool canManageProjects() const { return m_canManageProjects; }
    [[nodiscard]] bool hasEditor() const { return m_hasEditor; }
    [[nodiscard]] bool isEditingExisting() const { return m_isEditingExisting; }
    [[nodiscard]] QString draftName() const { return m_draftName; }
    [[nodiscard]] QString draftSummary() const { return m_draftSummary; }
    void setDraftName(const QString &name);
    void setDraftSummary(const QString &summary);

    Q_INVOKABLE void beginEditingProject(const QString &projectID);
    //! Delete, for the project open in the editor; nothing unless one is being edited.
    Q_INVOKABLE void deleteEditedProject();

signals:
    void contextChanged();
    void stateChanged();

private:
    Q_SLOT void refresh();

    QPointer<TasksScreenContext> m_context;
    QPointer<TasksController> m_controller;
    QList<QMetaObject::Connection> m_connections;
    ProjectManagementRowModel *m_rows = nullptr;
    bool m_canManageProjects = false;
    bool m_hasEditor = false;
    bool m_isEditingExisting = false;
    QString m_draftName;
    QString m_draftSummary;
};

} // namespace kavlo
