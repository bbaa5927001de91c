#pragma once
//! The tasks screen's, inspector's and task editor's view of the application model's task side, in
//! forms QML reads, and the one model operation behind each of their controls.

#include "KavloFeatures/Tasks/View/TaskCalendarModel.h"
#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"
#include "KavloFeatures/Tasks/View/TasksScreenContext.h"

#include <QAbstractItemModel>
#include <QList>
#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>

namespace kavlo {

class TasksController;

// Given a context, presents its task side with what the context reads beyond it (the application
// model's context in the window; tests give a fake of their own). Without a task side `isReady` is
// false, the lists are empty and every operation does nothing: the screens show
// nothing of their own.
//
// The task side keeps the design's value types; the screens read strings, numbers, maps and list
// models. This object converts on each change and holds no state of its own beyond the layouts' row
// models: every control calls straight through to the task side or the context, which check their
// own rules again. The texts and rules come from the tested presenters. Each value is announced by
// its own signal, only when it differs, after all values of the same change are stored.
//
// Only the layout of the view mode is worked out: its rows follow every change of the tasks, while
// the other two keep what they last showed until the mode shows them again, when they catch up with
// one change of their rows (so a layout fading out keeps its rows as they were). A layout made from
// the very lists the task side holds (shared, not copied) is known current without a look at its
// rows. The editor's assignee rows (every member) are made only while an editor is open, and again
// only when the member list is another.
//
// Ids cross into QML as upper-case UUID text and come back the same way; text that is not a UUID
// names nothing and the call does nothing.
//
// Attachment transfers started through the application model's context belong to the model, so
// they outlive the screen.
// Not final: QML derives its element wrapper from it.
class TasksScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavlo::TasksScreenContext *context READ context WRITE setContext NOTIFY contextChanged)
    //! A task side is presented: the lists below belong to it.
    Q_PROPERTY(bool isReady READ isReady NOTIFY partsChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY headerTitleChanged)
    Q_PROPERTY(bool hasTasks READ hasTasks NOTIFY hasTasksChanged)
    Q_PROPERTY(QVariantMap emptyState READ emptyState NOTIFY emptyStateChanged)
    Q_PROPERTY(QVariantMap newTaskAction READ newTaskAction NOTIFY newTaskActionChanged)
    Q_PROPERTY(bool canManageProjects READ canManageProjects NOTIFY canManageProjectsChanged)
    Q_PROPERTY(bool supportsTaskMutation READ supportsTaskMutation NOTIFY supportsTaskMutationChanged)
    Q_PROPERTY(bool isLiveUpdatesPaused READ isLiveUpdatesPaused NOTIFY isLiveUpdatesPausedChanged)
    Q_PROPERTY(QString liveUpdatesPauseDetail READ liveUpdatesPauseDetail NOTIFY liveUpdatesPauseDetailChanged)
    Q_PROPERTY(QString viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(kavlo::TaskLayoutRowModel *listRows READ listRows CONSTANT)
    //! The board's lanes in status order: maps with the lane's `title` and its row `model`.
    Q_PROPERTY(QVariantList lanes READ lanes CONSTANT)
    Q_PROPERTY(kavlo::TaskCalendarModel *calendarGroups READ calendarGroups CONSTANT)
    //! `hasSelectedTask` is whether `selectedTask` is not empty: both change together.
    Q_PROPERTY(bool hasSelectedTask READ hasSelectedTask NOTIFY selectedTaskChanged)
    Q_PROPERTY(QVariantMap selectedTask READ selectedTask NOTIFY selectedTaskChanged)
    Q_PROPERTY(bool isEditingSelectedTask READ isEditingSelectedTask NOTIFY isEditingSelectedTaskChanged)
    Q_PROPERTY(QAbstractItemModel *attachments READ attachments NOTIFY partsChanged)
    Q_PROPERTY(QAbstractItemModel *activity READ activity NOTIFY partsChanged)
    Q_PROPERTY(QVariantMap supplemental READ supplemental NOTIFY supplementalChanged)
    //! The editor map's `isSheetPresented`, announced with it.
    Q_PROPERTY(bool isTaskEditorSheetPresented READ isTaskEditorSheetPresented NOTIFY editorChanged)
    Q_PROPERTY(QVariantMap editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(QAbstractItemModel *editorSubtasks READ editorSubtasks NOTIFY partsChanged)

public:
    explicit TasksScreenModel(QObject *parent = nullptr);
    //! With the locale and time zone the dates are shown in (the system's by default).
    TasksScreenModel(QLocale locale, QTimeZone zone, QObject *parent = nullptr);
    ~TasksScreenModel() override;

    [[nodiscard]] TasksScreenContext *context() const;
    //! Presents the context's task side and follows the context's changes; without one (or one
    //! without a task side), nothing.
    void setContext(TasksScreenContext *context);
    [[nodiscard]] bool isReady() const;

    [[nodiscard]] QString headerTitle() const { return m_headerTitle; }
    [[nodiscard]] bool hasTasks() const { return m_hasTasks; }
    [[nodiscard]] QVariantMap emptyState() const { return m_emptyState; }
    [[nodiscard]] QVariantMap newTaskAction() const { return m_newTaskAction; }
    [[nodiscard]] bool canManageProjects() const { return m_canManageProjects; }
    [[nodiscard]] bool supportsTaskMutation() const { return m_supportsTaskMutation; }
    [[nodiscard]] bool isLiveUpdatesPaused() const { return m_isLiveUpdatesPaused; }
    [[nodiscard]] QString liveUpdatesPauseDetail() const { return m_liveUpdatesPauseDetail; }
    [[nodiscard]] QString viewMode() const;
    void setViewMode(const QString &mode);
    [[nodiscard]] TaskLayoutRowModel *listRows() { return &m_listRows; }
    [[nodiscard]] QVariantList lanes() const { return m_lanes; }
    [[nodiscard]] TaskCalendarModel *calendarGroups() { return &m_calendar; }
    [[nodiscard]] bool hasSelectedTask() const { return !m_selectedTask.isEmpty(); }
    [[nodiscard]] QVariantMap selectedTask() const { return m_selectedTask; }
    [[nodiscard]] bool isEditingSelectedTask() const { return m_isEditingSelectedTask; }
    [[nodiscard]] QAbstractItemModel *attachments() const;
    [[nodiscard]] QAbstractItemModel *activity() const;
    [[nodiscard]] QVariantMap supplemental() const { return m_supplemental; }
    [[nodiscard]] bool isTaskEditorSheetPresented() const;
    [[nodiscard]] QVariantMap editor() const { return m_editor; }
    [[nodiscard]] QAbstractItemModel *editorSubtasks() const;

    // The screen.
    Q_INVOKABLE void selectTask(const QString &taskID);
    Q_INVOKABLE void presentProjectManagementSheet();
    Q_INVOKABLE void presentNewTaskEditorSheet();
    Q_INVOKABLE void retryLiveUpdates();

    // The inspector.
    Q_INVOKABLE void beginInspectorTaskEditor(const QString &taskID);
    Q_INVOKABLE void presentTaskEditorSheet(const QString &taskID);
    Q_INVOKABLE void advanceTask(const QString &taskID);
    Q_INVOKABLE void deleteTask(const QString &taskID);
    Q_INVOKABLE void openTaskSource(const QString &taskID);
    //! Uploads every picked file to the task whose "Add file" was pressed, in one call.
    Q_INVOKABLE void importTaskAttachments(const QList<QUrl> &urls, const QString &taskID);
    //! A picker failure other than a cancel: the toast "Attachment import failed" for 6 seconds.
    Q_INVOKABLE void reportAttachmentImportFailure(const QString &description);
    Q_INVOKABLE void downloadAttachment(const QString &attachmentID);
    Q_INVOKABLE void openAttachment(const QString &attachmentID);

    // The editor (sheet and inline).
    Q_INVOKABLE void cancelTaskEditor();
    Q_INVOKABLE void saveTaskEditorChanges();
    //! Deletes the task the editor edits, when it is still listed.
    Q_INVOKABLE void deleteEditingTask();
    Q_INVOKABLE void setDraftTitle(const QString &title);
    Q_INVOKABLE void setDraftDetail(const QString &detail);
    //! By position in the picker rows the editor lists.
    Q_INVOKABLE void chooseDraftProject(int row);
    Q_INVOKABLE void chooseDraftAssignee(int row);
    Q_INVOKABLE void chooseDraftStatus(int row);
    Q_INVOKABLE void chooseDraftPriority(int row);
    //! "Set due date": the start of today in the local time zone, from the model's clock.
    Q_INVOKABLE void setDueDateToday();
    //! The date picker: moves the due date to that day (month 1 to 12), keeping its time of day.
    Q_INVOKABLE void setDueDay(int year, int month, int day);
    Q_INVOKABLE void clearDueDate();
    //! Adds an empty subtask line; the id of its row (the `subtaskID` the subtask rows carry), so
    //! the form can put the keys into its title, or "" when nothing was added.
    Q_INVOKABLE QString addSubtask();
    Q_INVOKABLE void toggleSubtask(const QString &subtaskID);
    Q_INVOKABLE void deleteSubtask(const QString &subtaskID);
    Q_INVOKABLE void setSubtaskTitle(const QString &subtaskID, const QString &title);
    //! Uploads to the task the editor edits; nothing for a new task.
    Q_INVOKABLE void importEditorAttachments(const QList<QUrl> &urls);

signals:
    void contextChanged();
    //! The task side was set or cleared: readiness and the task side's own lists.
    void partsChanged();
    void headerTitleChanged();
    void hasTasksChanged();
    void emptyStateChanged();
    void newTaskActionChanged();
    void canManageProjectsChanged();
    void supportsTaskMutationChanged();
    void isLiveUpdatesPausedChanged();
    void liveUpdatesPauseDetailChanged();
    void viewModeChanged();
    void selectedTaskChanged();
    void isEditingSelectedTaskChanged();
    void supplementalChanged();
    void editorChanged();

private:
    enum class Layout { list, board, calendar };
    //! What a layout was last made from: the task side's lists and the members, shared.
    struct LayoutSource {
        bool isMade = false;
        QList<Task> tasks;
        QList<Project> projects;
        MembersByID members;
    };

    //! The context's values changed (workspace, members, capabilities, pause): work them out again.
    void contextValuesChanged();
    void tasksChanged();
    [[nodiscard]] Layout shownLayout() const;
    //! Brings the layout of the view mode up to date with the task side.
    void refreshShownLayout();
    //! The editor's assignee rows: "Unassigned", then the members.
    [[nodiscard]] const QList<TaskEditorPresenter::PickerRow> &assigneeRows();
    void refreshScreen();
    void refreshSelectedTask();
    void refreshSupplemental();
    void refreshEditor();
    [[nodiscard]] std::optional<TaskAttachment> attachment(const QString &attachmentID) const;

    QLocale m_locale;
    QTimeZone m_zone;
    QPointer<TasksController> m_tasks;
    QPointer<TasksScreenContext> m_context;
    QList<QMetaObject::Connection> m_partConnections;

    TaskLayoutRowModel m_listRows;
    std::array<std::unique_ptr<TaskLayoutRowModel>, 4> m_laneRows;
    TaskCalendarModel m_calendar;
    QVariantList m_lanes;
    std::array<LayoutSource, 3> m_layoutSources;
    MembersByID m_members;
    QList<UserProfile> m_assigneeMembers;
    QList<TaskEditorPresenter::PickerRow> m_assigneeRows;
    QVariantList m_assigneeRowValues;

    QString m_headerTitle;
    bool m_hasTasks = false;
    QVariantMap m_emptyState;
    QVariantMap m_newTaskAction;
    bool m_canManageProjects = false;
    bool m_supportsTaskMutation = false;
    bool m_isLiveUpdatesPaused = false;
    QString m_liveUpdatesPauseDetail;
    QVariantMap m_selectedTask;
    bool m_isEditingSelectedTask = false;
    QVariantMap m_supplemental;
    QVariantMap m_editor;
};

} // namespace kavlo
