#pragma once
//! The tasks screen's, inspector's and task editor's view of the model, in forms QML reads, and the
//! one model operation behind each of their controls.

#include "KavloFeatures/Tasks/View/TaskCalendarModel.h"
#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"
#include "KavloFeatures/Tasks/View/TasksScreenContext.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <memory>

namespace kavlo {

class TasksController;

// The model's task side keeps the design's value types; the screens read strings, numbers, maps and
// list models. This object converts on each change and holds no state of its own beyond the layouts'
// row models: every control calls straight through to the task side or the context, which check
// their own rules again. The texts and rules come from the tested presenters.
//
// Ids cross into QML as upper-case UUID text and come back the same way; text that is not a UUID
// names nothing and the call does nothing.
class TasksScreenState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY screenChanged)
    Q_PROPERTY(bool hasTasks READ hasTasks NOTIFY screenChanged)
    Q_PROPERTY(QVariantMap emptyState READ emptyState NOTIFY screenChanged)
    Q_PROPERTY(QVariantMap newTaskAction READ newTaskAction NOTIFY screenChanged)
    Q_PROPERTY(bool canManageProjects READ canManageProjects NOTIFY screenChanged)
    Q_PROPERTY(bool supportsTaskMutation READ supportsTaskMutation NOTIFY screenChanged)
    Q_PROPERTY(bool isLiveUpdatesPaused READ isLiveUpdatesPaused NOTIFY screenChanged)
    Q_PROPERTY(QString liveUpdatesPauseDetail READ liveUpdatesPauseDetail NOTIFY screenChanged)
    Q_PROPERTY(QString viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(QAbstractItemModel *listRows READ listRows CONSTANT)
    Q_PROPERTY(QVariantList lanes READ lanes CONSTANT)
    Q_PROPERTY(QAbstractItemModel *calendarGroups READ calendarGroups CONSTANT)
    Q_PROPERTY(bool hasSelectedTask READ hasSelectedTask NOTIFY selectedTaskChanged)
    Q_PROPERTY(QVariantMap selectedTask READ selectedTask NOTIFY selectedTaskChanged)
    Q_PROPERTY(bool isEditingSelectedTask READ isEditingSelectedTask NOTIFY selectedTaskChanged)
    Q_PROPERTY(QAbstractItemModel *attachments READ attachments CONSTANT)
    Q_PROPERTY(QAbstractItemModel *activity READ activity CONSTANT)
    Q_PROPERTY(QVariantMap supplemental READ supplemental NOTIFY supplementalChanged)
    Q_PROPERTY(bool isTaskEditorSheetPresented READ isTaskEditorSheetPresented NOTIFY editorChanged)
    Q_PROPERTY(QVariantMap editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(QAbstractItemModel *editorSubtasks READ editorSubtasks CONSTANT)

public:
    //! With the locale and time zone the dates are shown in (the system's by default).
    TasksScreenState(TasksController &tasks, TasksScreenContext &context, QObject *parent = nullptr);
    TasksScreenState(
        TasksController &tasks, TasksScreenContext &context, QLocale locale, QTimeZone zone, QObject *parent = nullptr);
    ~TasksScreenState() override;

    //! The context's values changed (workspace, members, capabilities, pause): work them out again.
    void contextChanged();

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
    [[nodiscard]] QAbstractItemModel *listRows() { return &m_listRows; }
    [[nodiscard]] QVariantList lanes() const { return m_lanes; }
    [[nodiscard]] QAbstractItemModel *calendarGroups() { return &m_calendar; }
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
    Q_INVOKABLE void addSubtask();
    Q_INVOKABLE void toggleSubtask(const QString &subtaskID);
    Q_INVOKABLE void deleteSubtask(const QString &subtaskID);
    Q_INVOKABLE void setSubtaskTitle(const QString &subtaskID, const QString &title);
    //! Uploads to the task the editor edits; nothing for a new task.
    Q_INVOKABLE void importEditorAttachments(const QList<QUrl> &urls);

signals:
    void screenChanged();
    void viewModeChanged();
    void selectedTaskChanged();
    void supplementalChanged();
    void editorChanged();

private:
    void tasksChanged();
    void refreshScreen();
    void refreshSelectedTask();
    void refreshSupplemental();
    void refreshEditor();
    [[nodiscard]] std::optional<TaskAttachment> attachment(const QString &attachmentID) const;

    TasksController &m_tasks;
    TasksScreenContext &m_context;
    QLocale m_locale;
    QTimeZone m_zone;

    TaskLayoutRowModel m_listRows;
    std::array<std::unique_ptr<TaskLayoutRowModel>, 4> m_laneRows;
    TaskCalendarModel m_calendar;
    QVariantList m_lanes;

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
