#pragma once
//! The dashboard's derived texts and choices: the width rule, the featured and queued tasks, thread
//! previews, list limits, metric tiles and every fallback text, as plain functions of model values.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kavlo {

// How many of each list the dashboard shows. The tiles and the header's member count always count
// the whole lists.
struct DashboardLimits {
    static constexpr int queuedTasks = 3;
    static constexpr int recentThreads = 5;
    static constexpr int upcomingTasks = 4;
    static constexpr int notifications = 4;
    static constexpr int teamMembers = 5;
    //! Subtasks on the priority card, in their stored order; nothing marks that there are more.
    static constexpr int subtasks = 3;
};

struct DashboardLayout {
    //! The width the page lays out at: never below 960, so narrow windows scroll sideways.
    double layoutWidth = 0;
    bool isTwoColumn = false;
    double railWidth = 0;
    //! The page's minimum width is what is offered; its minimum height never falls below 860.
    double minimumWidth = 0;
    double minimumHeight = 0;
};
[[nodiscard]] DashboardLayout dashboardLayout(double availableWidth, double availableHeight);

//! The first active task with a source message, else with a source conversation, else the first.
[[nodiscard]] std::optional<Task> featuredTask(const QList<Task> &activeTasks);
//! Up to three active tasks after the featured one, in order; none without a featured task.
[[nodiscard]] QList<Task> queuedTasks(const QList<Task> &activeTasks);
//! Of the tasks (in order), the active ones the priority queue can show: the first few, and the
//! first with a source message and the first with a source conversation wherever they stand, in
//! order. `featuredTask` and `queuedTasks` give the same tasks of these as of all the active ones.
[[nodiscard]] QList<Task> priorityQueueCandidates(const QList<Task> &tasks);

//! The body of the newest loaded message (also when empty), else the conversation's topic.
[[nodiscard]] QString conversationPreview(const Conversation &conversation, const QList<Message> *loadedMessages);

[[nodiscard]] QString dashboardTitle(const std::optional<Workspace> &workspace);
[[nodiscard]] QString dashboardSubtitle(const std::optional<Workspace> &workspace);
[[nodiscard]] QString priorityQueueSubtitle(const std::optional<Workspace> &workspace);

//! The project's name, or "Project" when the task's project is gone.
[[nodiscard]] QString dashboardProjectName(const std::optional<Project> &project);
//! The assignee's display name, or "Unassigned" without an assignee or one missing from the index.
[[nodiscard]] QString dashboardAssigneeName(const Task &task, const QHash<QUuid, UserProfile> &membersByID);

//! A queued task's second line: the project and the assignee joined by a bullet between spaces
//! ("Beta • Ada Park"), the bullet also when either is empty.
[[nodiscard]] QString queueTaskMetaLine(const QString &projectName, const QString &assigneeName);
//! An upcoming task's due line: its formatted due date, or "No date" without one.
[[nodiscard]] QString compactTaskDueText(const std::optional<QString> &dueDate);
//! A thread's unread pill: the count in plain digits, without grouping; no pill below 1.
[[nodiscard]] std::optional<QString> conversationUnreadText(qint64 unreadCount);
//! The pill as a reader hears it in its row, with what it counts ("3 unread"); "" without a pill.
[[nodiscard]] QString conversationUnreadSpokenText(qint64 unreadCount);

//! What assistive technology reads for a card or row that it meets as one element: its texts in
//! order, the empty ones left out, joined by ", ".
[[nodiscard]] QString dashboardAccessibleLabel(const QStringList &texts);
//! A subtask of the priority card as a reader hears it within the card: its title with the state its
//! mark shows ("Draft the brief, done", "Review, not done"); an empty title says nothing.
[[nodiscard]] QString dashboardSubtaskSpokenText(const QString &title, bool isDone);

struct DashboardEmptyState {
    QString title;
    QString detail;
};
//! What the priority queue shows without a featured task.
[[nodiscard]] DashboardEmptyState priorityQueueEmptyState(bool workspaceHasTasks);

struct DashboardMetric {
    QString title;
    QString value;
    QString detail;
};
struct DashboardCounts {
    qsizetype activeTasks = 0;
    qsizetype projects = 0;
    int unreadConversations = 0;
    qsizetype channels = 0;
    qsizetype directMessages = 0;
    int dueSoonTasks = 0;
    qsizetype unreadNotifications = 0;
    //! More notifications than counted may be unread: the tile says the count is a floor ("200+").
    bool unreadNotificationsMayBeMore = false;
};
//! The four tiles, left to right.
[[nodiscard]] QList<DashboardMetric> dashboardMetrics(const DashboardCounts &counts);
//! "N members", also for one.
[[nodiscard]] QString dashboardMemberCount(qsizetype members);

struct DashboardOpenChatAction {
    bool isEnabled = false;
    QString help;
};
[[nodiscard]] DashboardOpenChatAction dashboardOpenChatAction(bool canOpenChatFromDashboard);

} // namespace kavlo
