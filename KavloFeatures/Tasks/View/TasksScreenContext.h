#pragma once
//! What the tasks screen, its inspector, its editor and the project management card are given: the
//! task side, what they read and call beyond it (the open workspace, its members, the task stream's
//! pause, the source jump, toasts and the attachment transfers), and the notice that any of that
//! changed. The application model implements it; tests fake it.

#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloFeatures/Shared/ToastState.h"
#include "KavloFeatures/Tasks/View/TasksScreenPresenter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class TasksController;

//! The part the tasks screens present.
struct TasksScreenParts {
    TasksController *tasks = nullptr;
};

// The application model makes one for the window; QML hands it to each tasks screen model
// (`TasksScreenModel.context`): the tasks screen's and the task editor sheet's, and to the project
// management card's model. Every call comes from the main thread. The attachment transfers are
// started here and run in the model, so a download or an open goes on when the inspector that
// started it is gone.
class TasksScreenContext : public QObject {
    Q_OBJECT

public:
    explicit TasksScreenContext(TasksScreenParts parts, QObject *parent = nullptr)
        : QObject(parent)
        , m_parts(parts)
    {
    }

    [[nodiscard]] const TasksScreenParts &parts() const noexcept { return m_parts; }

    [[nodiscard]] virtual std::optional<Workspace> selectedWorkspace() const = 0;
    //! Set while the task change stream is paused, with the detail to show.
    [[nodiscard]] virtual std::optional<QString> taskLiveUpdatesPauseDetail() const = 0;
    [[nodiscard]] virtual bool supportsTaskMutation() const = 0;
    [[nodiscard]] virtual bool canManageProjects() const = 0;
    //! The open workspace's member profiles, in the model's order.
    [[nodiscard]] virtual QList<UserProfile> members() const = 0;
    [[nodiscard]] virtual MembersByID membersByID() const = 0;
    //! The model's clock: "Set due date" takes today from it.
    [[nodiscard]] virtual Timestamp now() const = 0;

    virtual void retryTaskLiveUpdates() = 0;
    virtual void openTaskSource(const QUuid &taskID) = 0;
    virtual void showToast(const ToastState &toast) = 0;
    //! Saves a copy into the Downloads folder; the outcome is the model's toast.
    virtual void downloadAttachment(const TaskAttachment &attachment) = 0;
    //! Fetches the signed link and opens it with the desktop's handler; a failure is the model's toast.
    virtual void openAttachment(const TaskAttachment &attachment) = 0;

signals:
    //! The values above changed: the workspace, members, capabilities or the stream's pause.
    void changed();

private:
    TasksScreenParts m_parts;
};

} // namespace kavlo
