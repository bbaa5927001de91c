#pragma once
//! The application model as the task side's host.

#include "KavloFeatures/Tasks/Model/TasksHost.h"

#include <QString>

namespace kavlo {

class KavloAppModel;

// Answers the task side's questions from the model's session, selection, member directory, chat
// timelines and current container, and passes its requests (screen changes, toasts, telemetry,
// stale chat rows) to the model. Picked files are staged in the composer's private staging folder.
class KavloAppModelTasksHost final : public TasksHost {
public:
    //! `stagingParent`: where the staging folder is made (empty: the user's cache folder).
    explicit KavloAppModelTasksHost(KavloAppModel &model, QString stagingParent = {})
        : m_model(model)
        , m_stagingParent(std::move(stagingParent))
    {
    }

    [[nodiscard]] KavloAppPhase appPhase() const override;
    [[nodiscard]] std::optional<QUuid> selectedWorkspaceID() const override;
    [[nodiscard]] std::optional<UserProfile> currentUser() const override;
    [[nodiscard]] bool supportsTaskMutation() const override;
    [[nodiscard]] std::optional<WorkspaceRole> viewerRole() const override;
    [[nodiscard]] bool canManageProjects() const override;
    [[nodiscard]] std::optional<QUuid> selectedConversationID() const override;
    void transitionToTasksScreen() override;
    void showTasksScreen() override;
    void announceTaskOpened() override;

    [[nodiscard]] std::optional<MessageSourceContext> messageSourceContext(const QUuid &messageID) const override;
    [[nodiscard]] std::optional<QString> memberDisplayName(const QUuid &userID) const override;

    [[nodiscard]] std::shared_ptr<TaskRepository> taskRepository() const override;
    [[nodiscard]] std::shared_ptr<UploadService> uploadService() const override;

    QCoro::Task<TaskFileStagingResult> stageTaskFiles(QList<QUrl> urls) override;
    void deleteStagedTaskFiles(QList<StagedTaskFile> files) override;

    void showToast(ToastState toast) override;
    void captureError(
        const std::exception_ptr &error, const QString &context, const QMap<QString, QString> &properties) override;

private:
    KavloAppModel &m_model;
    QString m_stagingParent;
};

} // namespace kavlo
