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
    QList<Task> tasks;
    QList<Task> activeTasks;
    QList<Task> upcomingTasks;
    QList<Project> projects;
    int dueSoonTaskCount = 0;
    QList<NotificationItem> unreadNotifications;
    bool canOpenChatFromDashboard = false;
    //! The model's project lookup for a task.
    std::function<std::optional<Project>(const Task &)> projectForTask;
    //! Formats a due date (abbreviated month, day and year in the user's locale).
    std::function<QString(const Timestamp &)> formatDate;
};

// Keys: title, subtitle, roleCapsule ({title, value} or absent), metrics [{title, value, detail}],
// priorityQueueSubtitle, featuredTask (task map or absent), queuedTasks, emptyQueue {title, detail},
// recentThreads [{id, name, kind, unreadCount, preview}], upcomingTasks, notifications
// [{id, title, body, type}], team [{id, displayName, statusLine, roleTitle, avatarSymbol}],
// openChat {isEnabled, help}. A task map: id, title, detail, status, priority, projectName,
// assigneeName, dueDateText ("" without one), hasSourceConversation, subtasks [{id, title, isDone}].
[[nodiscard]] QVariantMap dashboardSnapshot(const DashboardInputs &inputs);

} // namespace kavlo
