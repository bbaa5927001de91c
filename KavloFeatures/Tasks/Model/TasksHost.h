#pragma once
//! What the task side needs from the rest of the application model, in one small interface the
//! model implements (and tests fake).

#include "KavloCore/Domain/AttachmentKind.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"
#include "KavloFeatures/Shared/ToastState.h"
#include "KavloFeatures/Tasks/Model/TaskEditorTypes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace kavlo {

class TaskRepository;
class UploadService;

//! A picked file copied into the staging folder, ready to upload.
struct StagedTaskFile {
    QString fileName;
    std::optional<QString> mimeType;
    QString caption; // empty when staged from a picked file
    qint64 byteSize = 0;
    AttachmentKind kind = AttachmentKind::document;
    QUrl stagingFileURL;
};

//! The outcome of staging a batch of picked files: the staged ones in pick order, and the names of
//! those that could not be staged (not a regular file, over 32 MiB, unreadable).
struct TaskFileStagingResult {
    QList<StagedTaskFile> staged;
    QStringList failedFileNames;
};

// Every call comes from the main thread. The repositories are those of the container the model holds
// at the moment of the call; a job takes them once, before its first wait, and keeps using them.
class TasksHost {
public:
    TasksHost() = default;
    virtual ~TasksHost() = default;
    Q_DISABLE_COPY_MOVE(TasksHost)

    // Session and selection.
    [[nodiscard]] virtual KavloAppPhase appPhase() const = 0;
    [[nodiscard]] virtual std::optional<QUuid> selectedWorkspaceID() const = 0;
    [[nodiscard]] virtual std::optional<UserProfile> currentUser() const = 0;
    [[nodiscard]] virtual bool supportsTaskMutation() const = 0;
    //! The signed-in user's role in the open workspace; absent without a membership there.
    [[nodiscard]] virtual std::optional<WorkspaceRole> viewerRole() const = 0;
    //! The administration rule: ready, mutation supported, a workspace open, owner or admin.
    [[nodiscard]] virtual bool canManageProjects() const = 0;
    //! The conversation of the sidebar selection, when the selection is one.
    [[nodiscard]] virtual std::optional<QUuid> selectedConversationID() const = 0;
    //! Leaves the current screen as top-level navigation does (own typing ended, task source request
    //! dropped, focus escalation cancelled, thread closed) and selects the tasks screen.
    virtual void transitionToTasksScreen() = 0;
    //! Sets the sidebar selection to the tasks screen, nothing else.
    virtual void showTasksScreen() = 0;
    //! Tells the window that the task now selected was opened on the tasks screen for the user (a task
    //! just made), as a destination chosen elsewhere is: its card or row takes the keys.
    virtual void announceTaskOpened() = 0;

    // Chat and members.
    //! A loaded message by id: the selected conversation's timeline, then its open thread, then
    //! every loaded timeline.
    [[nodiscard]] virtual std::optional<MessageSourceContext> messageSourceContext(const QUuid &messageID) const = 0;
    //! The display name of a member of the open workspace (or the signed-in user).
    [[nodiscard]] virtual std::optional<QString> memberDisplayName(const QUuid &userID) const = 0;

    // Services of the current container (never null).
    [[nodiscard]] virtual std::shared_ptr<TaskRepository> taskRepository() const = 0;
    [[nodiscard]] virtual std::shared_ptr<UploadService> uploadService() const = 0;

    // Files.
    //! Stages picked files off the main thread.
    virtual QCoro::Task<TaskFileStagingResult> stageTaskFiles(QList<QUrl> urls) = 0;
    //! Deletes staged copies off the main thread, ignoring failures.
    virtual void deleteStagedTaskFiles(QList<StagedTaskFile> files) = 0;

    // Feedback.
    virtual void showToast(ToastState toast) = 0;
    virtual void captureError(
        const std::exception_ptr &error, const QString &context, const QMap<QString, QString> &properties)
        = 0;
};

} // namespace kavlo
