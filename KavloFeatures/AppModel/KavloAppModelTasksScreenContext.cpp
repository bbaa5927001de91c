// The application model as the tasks screens' context: the open workspace, its members, the task
// stream's pause, the source jump, toasts, and the attachment transfers, which belong to the model
// so they outlive the screen that started them.

#include "KavloFeatures/AppModel/KavloAppModelTasksScreenContext.h"

#include "KavloCore/Async/Clock.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/View/ChatAttachmentDownloads.h"
#include "KavloFeatures/Shared/ToastSink.h"
#include "KavloFeatures/Tasks/Model/TaskLiveUpdates.h"
#include "KavloFeatures/Tasks/View/TaskAttachmentTransfers.h"

#include <QNetworkAccessManager>

namespace kavlo {

namespace {

// The chat's attachment downloads, pointed at the model: the open workspace, its storage and its
// toast.
class ModelDownloadsHost final : public ChatAttachmentDownloadsHost {
public:
    explicit ModelDownloadsHost(KavloAppModel &model)
        : m_model(model)
    {
    }

    std::optional<QUuid> selectedWorkspaceID() const override { return m_model.selectedWorkspaceID(); }
    UploadService &uploadService() override { return *m_model.services().uploadService(); }
    void showToast(const ToastState &toast) override { m_model.toasts()->setToast(toast); }

private:
    KavloAppModel &m_model;
};

// One per model, a child of it: the transfers live as long as the model does.
class ModelAttachmentTransfers final : public QObject {
public:
    explicit ModelAttachmentTransfers(KavloAppModel &model)
        : QObject(&model)
        , m_host(model)
        , m_downloads(m_host, m_network)
        , m_transfers([this](TaskAttachment attachment) { return m_downloads.downloadURL(std::move(attachment)); },
              [this](TaskAttachment attachment) { return m_downloads.downloadAttachment(std::move(attachment)); })
    {
        setObjectName(QStringLiteral("taskAttachmentTransfers"));
    }

    static TaskAttachmentTransfers &of(KavloAppModel &model)
    {
        auto *existing = model.findChild<ModelAttachmentTransfers *>(
            QStringLiteral("taskAttachmentTransfers"), Qt::FindDirectChildrenOnly);
        return (existing ? existing : new ModelAttachmentTransfers(model))->m_transfers;
    }

private:
    ModelDownloadsHost m_host;
    QNetworkAccessManager m_network;
    ChatAttachmentDownloads m_downloads;
    TaskAttachmentTransfers m_transfers;
};

class KavloAppModelTasksScreenContext final : public TasksScreenContext {
public:
    KavloAppModelTasksScreenContext(KavloAppModel &model, const Clock &clock)
        : TasksScreenContext(TasksScreenParts { model.tasksController() })
        , m_model(model)
        , m_clock(clock)
    {
        // What the values below read: the workspace, its members, the role, phase and services
        // and the user (the root tells of the task stream's pause).
        for (const auto signal : { &KavloAppModel::workspacesChanged, &KavloAppModel::selectedWorkspaceIDChanged,
                 &KavloAppModel::membersChanged, &KavloAppModel::membershipsChanged, &KavloAppModel::appPhaseChanged,
                 &KavloAppModel::serviceModeChanged, &KavloAppModel::currentUserChanged })
            connect(&model, signal, this, &TasksScreenContext::changed);
        // The project rule is administration's, which announces its own changes.
        connect(model.workspaceAdministration(), &WorkspaceAdministration::permissionsChanged, this,
            &TasksScreenContext::changed);
    }

    std::optional<Workspace> selectedWorkspace() const override
    {
        const std::optional<QUuid> &id = m_model.selectedWorkspaceID();
        for (const Workspace &workspace : m_model.workspaces()) {
            if (id && workspace.id() == *id)
                return workspace;
        }
        return std::nullopt;
    }
    std::optional<QString> taskLiveUpdatesPauseDetail() const override
    {
        return m_model.taskLiveUpdates().pauseDetail();
    }
    bool supportsTaskMutation() const override { return m_model.serviceAccess().supportsTaskMutation(); }
    bool canManageProjects() const override { return m_model.workspaceAdministration()->canManageProjects(); }
    QList<UserProfile> members() const override { return m_model.workspaceAdministration()->members(); }
    MembersByID membersByID() const override { return m_model.workspaceAdministration()->membersByID(); }
    Timestamp now() const override { return m_clock.now(); }
    void retryTaskLiveUpdates() override { m_model.taskLiveUpdates().retryOpenWorkspace(); }
    void openTaskSource(const QUuid &taskID) override { m_model.taskSourceOpener()->open(taskID); }
    void showToast(const ToastState &toast) override { m_model.toasts()->setToast(toast); }
    void downloadAttachment(const TaskAttachment &attachment) override
    {
        ModelAttachmentTransfers::of(m_model).downloadAttachment(attachment);
    }
    void openAttachment(const TaskAttachment &attachment) override
    {
        ModelAttachmentTransfers::of(m_model).openAttachment(attachment);
    }

private:
    KavloAppModel &m_model;
    //! The model's, like every other part's: a test's ManualClock reaches "Set due date" too.
    const Clock &m_clock;
};

} // namespace

std::unique_ptr<TasksScreenContext> makeTasksScreenContext(KavloAppModel &model, const Clock &clock)
{
    return std::make_unique<KavloAppModelTasksScreenContext>(model, clock);
}

} // namespace kavlo
