#pragma once
//! What workspace setup and administration need from the rest of the application model, in one
//! small interface the model implements (and tests fake).

#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace kavlo {

class ConversationRepository;
class WorkspaceRepository;

// Every call comes from the main thread. The repositories are those of the container the model holds
// at the moment of the call; an operation takes them once, before its first wait, and keeps using them.
class WorkspaceAdminHost {
public:
    WorkspaceAdminHost() = default;
    virtual ~WorkspaceAdminHost() = default;
    Q_DISABLE_COPY_MOVE(WorkspaceAdminHost)

    // Session and selection.
    [[nodiscard]] virtual KavloAppPhase appPhase() const = 0;
    virtual void setAppPhase(KavloAppPhase phase) = 0;
    [[nodiscard]] virtual std::optional<UserProfile> currentUser() const = 0;
    [[nodiscard]] virtual std::optional<QUuid> selectedWorkspaceID() const = 0;
    [[nodiscard]] virtual QList<Workspace> workspaces() const = 0;
    [[nodiscard]] virtual QList<WorkspaceMembership> memberships() const = 0;
    virtual void setWorkspaces(QList<Workspace> workspaces) = 0;
    virtual void setMemberships(QList<WorkspaceMembership> memberships) = 0;
    //! The application's URL scheme; absent when there is none.
    [[nodiscard]] virtual std::optional<QString> appURLScheme() const = 0;

    // Services of the current container (never null).
    [[nodiscard]] virtual std::shared_ptr<WorkspaceRepository> workspaceRepository() const = 0;
    [[nodiscard]] virtual std::shared_ptr<ConversationRepository> conversationRepository() const = 0;
    //! Whether the active backend lets tasks and projects be changed.
    [[nodiscard]] virtual bool supportsTaskMutation() const = 0;

    // Feedback.
    [[nodiscard]] virtual std::optional<QString> bootstrapErrorMessage() const = 0;
    virtual void setBootstrapErrorMessage(std::optional<QString> message) = 0;
    //! Shows a toast, replacing any toast on screen; an absent request clears the toast.
    virtual void showToast(std::optional<ToastState> toast) = 0;

    // The rest of the model.
    //! Loads a workspace (see the model's loadWorkspace); resolves to whether it was applied.
    virtual QCoro::Task<bool> loadWorkspace(QUuid workspaceID, bool commitSelectionOnSuccess, bool deferHeavyHydration)
        = 0;
    //! The full start-up sequence again: session, workspace list, selection and load.
    virtual QCoro::Task<void> bootstrap() = 0;
    //! Member names or avatars changed: every cached chat row is rebuilt on its next use.
    virtual void markAllConversationRenderStateDirty() = 0;
};

} // namespace kavlo
