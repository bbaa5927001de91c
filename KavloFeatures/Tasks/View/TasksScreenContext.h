#pragma once
//! What the tasks screen, its inspector and its editor read and call beyond the model's task side:
//! the open workspace, its members, the task stream's pause, the source jump, toasts and the
//! attachment transfers. The application model implements it; tests fake it.

#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloFeatures/Shared/ToastState.h"
#include "KavloFeatures/Tasks/View/TasksScreenPresenter.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

// Every call comes from the main thread. The attachment transfers are started here and run in the
// model, so a download or an open goes on when the inspector that started it is gone.
class TasksScreenContext {
public:
    TasksScreenContext() = default;
    virtual ~TasksScreenContext() = default;
    Q_DISABLE_COPY_MOVE(TasksScreenContext)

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
};

} // namespace kavlo
