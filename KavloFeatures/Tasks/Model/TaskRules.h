#pragma once
//! The task side's rules as pure functions: seeded titles, the status cycle, editor enablement and
//! project repair, failure texts, upload summaries, row texts and the figures the screens show.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskActivityEntry.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloFeatures/Tasks/Model/TaskEditorTypes.h"
#include "KavloFeatures/Tasks/Model/TaskRenderedRows.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace kavlo::TaskRules {

//! The title of a task made from a message: the body's words joined by single spaces, at most 96
//! user-perceived characters (95 and "…" when longer), or "Follow up from message" when empty.
[[nodiscard]] QString seededTaskTitle(const QString &body);

//! The status after `status` in the cycle to do → in progress → review → done → to do.
[[nodiscard]] TaskStatus nextStatus(TaskStatus status);

//! Whether a failure text says the chosen project is no longer valid.
[[nodiscard]] bool isTaskProjectSelectionOutOfDateError(const QString &description);

//! The editor line after a save was refused for a deleted project, given the draft's project after
//! the catalog was reloaded and repaired.
[[nodiscard]] QString projectSelectionRecoveryMessage(const TaskEditorContext &context,
    const std::optional<QUuid> &draftProjectID, const QUuid &attemptedProjectID, const QList<Project> &projects);

//! The draft's project after the catalog changed (see the task editor's normalisation).
[[nodiscard]] std::optional<QUuid> normalizedTaskEditorProjectID(const TaskEditorContext &context,
    const std::optional<QUuid> &draftProjectID, const QList<Project> &projects,
    const std::optional<QUuid> &preferredProjectID);

//! Save is enabled: mutation supported, an editor open, a title, a project, nothing running.
[[nodiscard]] bool canSaveTaskEditorChanges(bool supportsTaskMutation, const std::optional<TaskEditorContext> &context,
    const TaskEditorDraft &draft, bool isSaving, bool isDeleting);

//! Delete is allowed for the task's creator and for owners and admins, in the ready phase of a backend
//! that changes tasks. An absent creator matches only an absent user.
[[nodiscard]] bool canDeleteTask(bool isReady, bool supportsTaskMutation, const Task &task,
    const std::optional<QUuid> &currentUserID, const std::optional<WorkspaceRole> &viewerRole);

//! Projects by name (locale collation, letter case ignored), ties by id text; stable.
void sortProjectsForPresentation(QList<Project> &projects);

//! "Couldn’t attach <name>." or "Couldn’t attach <n> files."; absent when no name is listed.
[[nodiscard]] std::optional<QString> attachmentImportFailureDetail(const QStringList &failedFileNames);

//! "Uploaded 1 attachment." or "Uploaded <n> attachments.", then " 1 file failed to import." or
//! " <f> files failed to import." when files failed to stage.
[[nodiscard]] QString attachmentUploadSummary(int uploaded, int failedToStage);

//! The sentence that follows the actor's name in the activity log.
[[nodiscard]] QString taskActivityText(const TaskActivityEntry &entry);

//! The abbreviated date and the short time of `time` in `locale` and `timeZone`.
[[nodiscard]] QString activityTimestampText(Timestamp time, const QLocale &locale, const QTimeZone &timeZone);

[[nodiscard]] TaskRenderedAttachment renderedAttachment(const TaskAttachment &attachment);

using DisplayNameLookup = std::function<std::optional<QString>(const QUuid &)>;
[[nodiscard]] TaskRenderedActivityEntry renderedActivityEntry(const TaskActivityEntry &entry,
    const DisplayNameLookup &displayName, const QLocale &locale, const QTimeZone &timeZone);

// The figures every screen shows about the open workspace (the sidebar's counters, the dashboard's
// tiles and lists): each has this one rule, which the tasks controller applies to its list.

//! A task is open (active) until it is done; one in review is open.
[[nodiscard]] bool isOpen(const Task &task);

//! The open tasks, in the order of `tasks`.
[[nodiscard]] QList<Task> activeTasks(const QList<Task> &tasks);

//! The open tasks with a due date, earliest first; equal dates keep the order of `tasks`.
[[nodiscard]] QList<Task> upcomingTasks(const QList<Task> &tasks);
//! The first `limit` of `upcomingTasks(tasks)`, found without ordering the others.
[[nodiscard]] QList<Task> firstUpcomingTasks(const QList<Task> &tasks, qsizetype limit);

//! The number of open tasks.
[[nodiscard]] int openTaskCount(const QList<Task> &tasks);

//! Two calendar days after `now` in `timeZone`: 48 hours except across a daylight-saving change,
//! where the wall-clock time stays. An invalid zone counts as UTC.
[[nodiscard]] Timestamp dueSoonLimit(Timestamp now, const QTimeZone &timeZone);

//! Open tasks due at or before the due-soon limit, overdue ones included.
[[nodiscard]] int dueSoonTaskCount(const QList<Task> &tasks, Timestamp now, const QTimeZone &timeZone);

//! Unread messages over all conversations (not the number of conversations with unread messages).
[[nodiscard]] qint64 unreadConversationCount(const QList<Conversation> &conversations);

//! Which of two tasks made from the same message a message links to: an open one over a done one,
//! then the later update, then the id text that sorts first ignoring case.
[[nodiscard]] bool linksBefore(const Task &candidate, const Task &current);

} // namespace kavlo::TaskRules
