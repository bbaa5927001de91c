#pragma once
//! The workspace setup gate's form: create a workspace or join one with an invite link or token.

#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloFeatures/Administration/Model/WorkspaceSetupMode.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kavlo {

class WorkspaceAdminHost;

// A submission runs the backend's create or join, re-reads the user's workspaces and memberships,
// then opens the new workspace. `isSettingUpWorkspace` is the only guard against a second
// submission: while it is set, both `can…` rules are false and a second submit is refused with its
// validation message.
class WorkspaceSetup final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString workspaceSetupMode READ workspaceSetupModeRawValue NOTIFY workspaceSetupModeChanged)
    Q_PROPERTY(QString workspaceSetupName READ workspaceSetupName NOTIFY workspaceSetupNameChanged)
    Q_PROPERTY(QString workspaceSetupSlug READ workspaceSetupSlug NOTIFY workspaceSetupSlugChanged)
    Q_PROPERTY(QString workspaceSetupJoinToken READ workspaceSetupJoinToken NOTIFY workspaceSetupJoinTokenChanged)
    Q_PROPERTY(
        QString workspaceSetupErrorMessage READ workspaceSetupErrorMessageText NOTIFY workspaceSetupErrorMessageChanged)
    Q_PROPERTY(bool isSettingUpWorkspace READ isSettingUpWorkspace NOTIFY isSettingUpWorkspaceChanged)
    Q_PROPERTY(QString resolvedWorkspaceSetupSlug READ resolvedWorkspaceSetupSlug NOTIFY derivedStateChanged)
    Q_PROPERTY(QString resolvedWorkspaceJoinToken READ resolvedWorkspaceJoinToken NOTIFY derivedStateChanged)
    Q_PROPERTY(bool canCreateWorkspace READ canCreateWorkspace NOTIFY derivedStateChanged)
    Q_PROPERTY(bool canJoinWorkspace READ canJoinWorkspace NOTIFY derivedStateChanged)

public:
    explicit WorkspaceSetup(WorkspaceAdminHost &host, QObject *parent = nullptr);
    ~WorkspaceSetup() override;

    [[nodiscard]] WorkspaceSetupMode workspaceSetupMode() const { return m_mode; }
    [[nodiscard]] QString workspaceSetupModeRawValue() const { return toRawValue(m_mode); }
    [[nodiscard]] const QString &workspaceSetupName() const { return m_name; }
    [[nodiscard]] const QString &workspaceSetupSlug() const { return m_slug; }
    [[nodiscard]] const QString &workspaceSetupJoinToken() const { return m_joinToken; }
    [[nodiscard]] const std::optional<QString> &workspaceSetupErrorMessage() const { return m_errorMessage; }
    [[nodiscard]] QString workspaceSetupErrorMessageText() const { return m_errorMessage.value_or(QString()); }
    [[nodiscard]] bool isSettingUpWorkspace() const { return m_isSettingUpWorkspace; }

    //! The invite token received through a link, kept until a create or join succeeds.
    [[nodiscard]] const std::optional<QString> &pendingWorkspaceInviteToken() const { return m_pendingInviteToken; }
    void setPendingWorkspaceInviteToken(std::optional<QString> token) { m_pendingInviteToken = std::move(token); }
    //! The pending token is joined automatically once start-up reaches the setup gate.
    [[nodiscard]] bool shouldAutoJoinPendingWorkspaceInvite() const { return m_shouldAutoJoin; }
    void setShouldAutoJoinPendingWorkspaceInvite(bool value) { m_shouldAutoJoin = value; }

    // Invites received through links (the sign-in gate's notice about one is the sign-in form's).
    //! An invite link was opened: its token is kept, to be joined once, as soon as the phase
    //! allows, and the join form shows it.
    void receiveInvite(const QString &token);
    //! Shows the pending invite in the join form (which clears the error line); false when none
    //! waits.
    bool applyPendingInvite();
    //! Joins the pending invite when a link asked for it and no join of it was started since.
    void joinPendingInviteIfDue();
    //! What an invite just received does in the app's phase, after start-up: joined at once in the
    //! setup gate or a ready workspace, and a toast says what is left at the profile gate and
    //! after a failed start. It waits otherwise.
    void continueReceivedInvite();

    [[nodiscard]] QString resolvedWorkspaceSetupSlug() const;
    [[nodiscard]] QString resolvedWorkspaceJoinToken() const;
    [[nodiscard]] bool canCreateWorkspace() const;
    [[nodiscard]] bool canJoinWorkspace() const;

    Q_INVOKABLE void updateWorkspaceSetupMode(const QString &rawValue);
    void updateWorkspaceSetupMode(WorkspaceSetupMode mode);
    Q_INVOKABLE void updateWorkspaceSetupName(const QString &name);
    Q_INVOKABLE void updateWorkspaceSetupSlug(const QString &slug);
    Q_INVOKABLE void updateWorkspaceSetupJoinToken(const QString &token);
    //! Sets the error line directly (start-up and link handling clear it).
    void setWorkspaceSetupErrorMessage(std::optional<QString> message);

    Q_INVOKABLE void createWorkspace();
    Q_INVOKABLE void joinWorkspace();

    //! A new user's form offers the workspace name suggested from the profile while its name is
    //! blank (the slug follows the name).
    void seedWorkspaceSetupDefaultsIfNeeded(const UserProfile &user);

    //! Ends the in-flight mark and clears the error; with `clearFields`, back to an empty create form.
    void resetWorkspaceSetupState(bool clearFields);

    //! The signed-in user changed: the `can…` rules read it.
    void currentUserChanged();

signals:
    void workspaceSetupModeChanged();
    void workspaceSetupNameChanged();
    void workspaceSetupSlugChanged();
    void workspaceSetupJoinTokenChanged();
    void workspaceSetupErrorMessageChanged();
    void isSettingUpWorkspaceChanged();
    void derivedStateChanged();

private:
    using SetupAction = std::function<QCoro::Task<Workspace>()>;
    void submitWorkspaceSetup(SetupAction action, ToastState successToast);
    QCoro::Task<bool> finalizeWorkspaceSetup(UserProfile user, Workspace selectedWorkspace);
    void setSlug(const QString &slug);
    void setIsSettingUpWorkspace(bool value);

    WorkspaceAdminHost &m_host;
    WorkspaceSetupMode m_mode = WorkspaceSetupMode::create;
    QString m_name;
    QString m_slug;
    QString m_joinToken;
    std::optional<QString> m_errorMessage;
    bool m_isSettingUpWorkspace = false;
    std::optional<QString> m_pendingInviteToken;
    bool m_shouldAutoJoin = false;
    TaskScope m_tasks; // last: cancelled before the members its tasks use
};

} // namespace kavlo
