// The application model as the tasks screens' context: the open workspace, its members, the task
// stream's pause, the source jump, toasts, and the attachment transfers, which belong to the model
// so they outlive the screen that started them.

#include "KavloFeatures/AppModel/KavloAppModelTasksScreenContext.h"

#include "KavloCore/Async/SystemClock.h"
#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/View/ChatAttachmentDownloads.h"
#include "KavloFeatures/Chat/View/ChatViewHost.h"
#include "KavloFeatures/Shared/ToastSink.h"
#include "KavloFeatures/Tasks/View/TaskAttachmentTransfers.h"

#include <QNetworkAccessManager>

#include <stdexcept>

namespace kavlo {

namespace {

// The download side of the chat's attachment work, pointed at the model. Saving and opening a
// stored file read only the session, the selected workspace, the upload service and the toast; the
// rest of the chat view's host is not reached from here and refuses plainly if it ever were.
class ModelDownloadsHost final : public ChatViewHost {
public:
    explicit ModelDownloadsHost(KavloAppModel &model)
        : m_model(model)
    {
    }

    KavloAppPhase appPhase() const override { return m_model.appPhase(); }
    std::optional<QUuid> selectedWorkspaceID() const override { return m_model.selectedWorkspaceID(); }
    std::optional<QUuid> currentUserID() const override
    {
        return m_model.currentUser() ? std::optional<QUuid>(m_model.currentUser()->id()) : std::nullopt;
    }
    std::optional<QUuid> selectedConversationID() const override { return std::nullopt; }
    void selectConversation(const QUuid &conversationID, bool) override { m_model.selectConversation(conversationID); }
    void selectDashboard() override { m_model.navigateToDashboard(); }
    QList<UserProfile> members() const override { return m_model.members(); }
    std::optional<UserProfile> memberProfile(const QUuid &userID) const override
    {
        const auto found = m_model.membersByID().constFind(userID);
        return found != m_model.membersByID().cend() ? std::optional<UserProfile>(*found) : std::nullopt;
    }
    std::optional<QString> linkedTaskTitle(const Message &) const override { return std::nullopt; }
    QList<Task> tasks() const override { return m_model.tasks(); }
    QString displayName(const Conversation &conversation) const override { return conversation.name; }
    bool isWorkspaceManager() const override
    {
        const std::optional<WorkspaceMembership> membership = m_model.selectedMembership();
        return membership && (membership->role == WorkspaceRole::owner || membership->role == WorkspaceRole::admin);
    }
    std::optional<ChatViewFocusTarget> pendingChatDeepLinkFocusTarget() const override { return std::nullopt; }
    void clearPendingChatDeepLinkFocus() override { }
    ConversationRepository &conversationRepository() override { return *m_model.services().conversationRepository(); }
    UploadService &uploadService() override { return *m_model.services().uploadService(); }
    void showToast(const ToastState &toast) override { m_model.toasts()->setToast(toast); }
    bool isMutatingWorkspaceAdmin() const override { return false; }
    void setMutatingWorkspaceAdmin(bool) override { }
    void setWorkspaceAdminErrorMessage(std::optional<QString>) override { }
    QCoro::Task<bool> loadWorkspace(
        std::optional<QUuid> workspaceID, bool commitSelectionOnSuccess, bool deferHeavyHydration) override
    {
        return m_model.loadWorkspace(workspaceID, commitSelectionOnSuccess, deferHeavyHydration);
    }
    QCoro::Task<bool> loadWorkspaceAdminData(QUuid) override
    {
        throw std::logic_error("task attachment downloads load no administration data");
    }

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
    explicit KavloAppModelTasksScreenContext(KavloAppModel &model)
        : m_model(model)
    {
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
    std::optional<QString> taskLiveUpdatesPauseDetail() const override { return m_model.taskLiveUpdatesPauseDetail(); }
    bool supportsTaskMutation() const override { return m_model.supportsTaskMutation(); }
    bool canManageProjects() const override
    {
        const std::optional<WorkspaceMembership> membership = m_model.selectedMembership();
        return m_model.appPhase() == KavloAppPhase::ready && m_model.supportsTaskMutation()
            && m_model.selectedWorkspaceID() && membership
            && WorkspacePermissionRules::isOwnerOrAdmin(membership->role);
    }
    QList<UserProfile> members() const override { return m_model.members(); }
    MembersByID membersByID() const override { return m_model.membersByID(); }
    Timestamp now() const override { return m_clock.now(); }
    void retryTaskLiveUpdates() override { m_model.chat().retryTaskLiveUpdates(); }
    void openTaskSource(const QUuid &taskID) override { m_model.openTaskSource(taskID); }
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
    SystemClock m_clock;
};

} // namespace

std::unique_ptr<TasksScreenContext> makeTasksScreenContext(KavloAppModel &model)
{
    return std::make_unique<KavloAppModelTasksScreenContext>(model);
}

} // namespace kavlo
