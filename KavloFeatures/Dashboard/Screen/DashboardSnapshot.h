#pragma once
//! Everything the dashboard shows, derived once from the model's values into maps QML reads.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceRole.h"

#include <QHash>
#include <QList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kavlo {

// The model's values the dashboard reads, by their names in the application model. The model
// adapter fills this on every change and hands the snapshot to the screen.
struct DashboardInputs {
    std::optional<Workspace> selectedWorkspace;
    //! The role of the current user's membership; none without one.
    std::optional<WorkspaceRole> selectedMembershipRole;
    QList<UserProfile> members;
    QHash<QUuid, UserProfile> membersByID;
    QList<Conversation> conversations; // latest activity first
    QHash<QUuid, QList<Message>> messagesByConversation;
    qsizetype channelCount = 0;
    qsizetype directMessageCount = 0;
    int unreadConversationCount = 0;
    //! The active tasks, or only those the priority queue can show (`priorityQueueCandidates`) with
    //! `activeTaskCount` counting all of them.
    QList<Task> activeTasks;
    std::optional<qsizetype> activeTaskCount;
    //! The upcoming tasks, earliest first: all of them, or at least the ones the rail shows.
    QList<Task> upcomingTasks;
    QList<Project> projects;
    int dueSoonTaskCount = 0;
    //! There are tasks, and every one is done.
    bool allTasksDone = false;
    //! The unread notifications, or only the first ones the rail shows with
    //! `unreadNotificationCount` counting all of them.
    QList<NotificationItem> unreadNotifications;
    std::optional<qsizetype> unreadNotificationCount;
    //! The list read may have stopped short of the unread notifications (`NotificationRepository::
    //! listLimit`, every one listed unread): the count is a floor.
    bool unreadNotificationsMayBeMore = false;
    bool canOpenChatFromDashboard = false;
    //! The model's project lookup for a task.
    std::function<std::optional<Project>(const Task &)> projectForTask;
    //! Writes a due date (the abbreviated date style of the user's locale, without a time).
    std::function<QString(const Timestamp &)> formatDate;
    //! Writes a last-activity time (the short time style of the user's locale, without the date).
    std::function<QString(const Timestamp &)> formatTime;
};

// What each card and row shows, as the texts and flags its QML view draws, and the name assistive
// technology reads for it (accessibleName: its texts joined):
// - priority card: id, title, detail, status, priority, projectName, assigneeName, hasDueDate,
//   dueDateText, hasSourceConversation, subtasks (the first three, [{id, title, isDone}]);
// - queued task row: id, title, meta (project and assignee), status, hasDueDate, dueDateText;
// - upcoming task row: id, title, projectName, status, dueText ("No date" without one);
// - thread row: id, name, symbol, unreadText ("" for no pill), lastActivityText, preview;
// - activity row: id, title, body, symbol, isUnread;
// - team row: id, displayName, statusLine, roleTitle, avatarSymbol, avatarImageData (bytes or null).
[[nodiscard]] QVariantMap priorityTaskCardValues(const Task &task, const DashboardInputs &inputs);
[[nodiscard]] QVariantMap queueTaskRowValues(const Task &task, const DashboardInputs &inputs);
[[nodiscard]] QVariantMap compactTaskRowValues(const Task &task, const DashboardInputs &inputs);
[[nodiscard]] QVariantMap conversationRowValues(
    const Conversation &conversation, const QString &preview, const DashboardInputs &inputs);
[[nodiscard]] QVariantMap notificationRowValues(const NotificationItem &notification);
[[nodiscard]] QVariantMap teamMemberRowValues(const UserProfile &member);

// Keys: title, subtitle, roleCapsule ({title, value} or absent), metrics [{title, value, detail}],
// priorityQueueSubtitle, featuredTask (priority card values or absent), queuedTasks, emptyQueue
// {title, detail}, recentThreads, upcomingTasks, notifications, team (row values, as above, cut to
// the dashboard's limits), openChat {isEnabled, help}.
[[nodiscard]] QVariantMap dashboardSnapshot(const DashboardInputs &inputs);

} // namespace kavlo
