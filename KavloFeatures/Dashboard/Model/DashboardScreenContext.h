#pragma once
//! What the dashboard's screen model is given: the parts it reads, what it reads of the open
//! workspace beyond them, the operations behind its controls, and the notice that any of it changed.

#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceRole.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace kavlo {

class ChatEngine;
class ConversationListModel;
class TasksController;
class WorkspaceAdministration;

//! The parts the dashboard reads: tasks and projects, members, conversations and their timelines.
struct DashboardScreenParts {
    TasksController *tasks = nullptr;
    WorkspaceAdministration *administration = nullptr;
    ConversationListModel *conversations = nullptr;
    ChatEngine *chat = nullptr;
};

// The application model makes one for the window's dashboard; QML hands it to the screen model
// (`DashboardScreenModel.context`), and tests fake it. Every call comes from the main thread.
class DashboardScreenContext : public QObject {
    Q_OBJECT

public:
    explicit DashboardScreenContext(DashboardScreenParts parts, QObject *parent = nullptr)
        : QObject(parent)
        , m_parts(parts)
    {
    }

    [[nodiscard]] const DashboardScreenParts &parts() const noexcept { return m_parts; }

    [[nodiscard]] virtual std::optional<QUuid> selectedWorkspaceID() const = 0;
    [[nodiscard]] virtual std::optional<Workspace> selectedWorkspace() const = 0;
    //! The role of the current user's membership in it; none without one.
    [[nodiscard]] virtual std::optional<WorkspaceRole> selectedMembershipRole() const = 0;
    //! The open workspace's notifications, unread first, then newest first.
    [[nodiscard]] virtual QList<NotificationItem> notifications() const = 0;
    [[nodiscard]] virtual bool canOpenChatFromDashboard() const = 0;

    //! The tasks screen, by a direct write of the selection (no phase check of its own).
    virtual void openTasks() = 0;
    virtual void openChatFromDashboard() = 0;
    virtual void openTaskSource(const QUuid &taskID) = 0;
    virtual void selectConversation(const QUuid &conversationID) = 0;
    //! Goes to the listed notification's destination; other ids are ignored.
    virtual void openNotification(const QUuid &notificationID) = 0;

signals:
    //! Something the dashboard shows changed: workspaces, memberships, members, tasks, projects,
    //! notifications, the selected workspace, the user, a timeline or the conversation list.
    void changed();

private:
    DashboardScreenParts m_parts;
};

} // namespace kavlo
