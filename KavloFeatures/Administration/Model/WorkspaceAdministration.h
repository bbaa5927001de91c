#pragma once
//! The open workspace's member directory, the permission rules that read it, the administration
//! data (invite token, members, archived channels and workspaces) and the administration actions.

#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloFeatures/Administration/Model/ArchivedChannelListModel.h"
#include "KavloFeatures/Administration/Model/ArchivedWorkspaceListModel.h"
#include "KavloFeatures/Administration/Model/WorkspaceMemberListModel.h"
#include "KavloFeatures/Chat/View/ChatChannelArchiveHost.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QUrl>

#include <optional>

namespace kavlo {

class WorkspaceAdminHost;

// Late answers: the member refresh, the invite token and the administration data remember the
// workspace they started for and apply an answer, or its error, only while it is still selected;
// their busy flags are then left to the workspace reset. The mutations keep
// `isMutatingWorkspaceAdmin` as their only guard against each other.
class WorkspaceAdministration final : public QObject, public ChatChannelArchiveHost {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *effectiveWorkspaceMembers READ effectiveWorkspaceMembersModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *archivedChannels READ archivedChannelsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *archivedWorkspaces READ archivedWorkspacesModel CONSTANT)
    Q_PROPERTY(QString selectedWorkspaceInviteToken READ selectedWorkspaceInviteTokenText NOTIFY
            selectedWorkspaceInviteTokenChanged)
    Q_PROPERTY(QString selectedWorkspaceInviteLink READ selectedWorkspaceInviteLinkText NOTIFY
            selectedWorkspaceInviteTokenChanged)
    Q_PROPERTY(QString workspaceInviteTokenErrorMessage READ workspaceInviteTokenErrorMessageText NOTIFY
            workspaceInviteTokenErrorMessageChanged)
    Q_PROPERTY(bool isRefreshingWorkspaceInviteToken READ isRefreshingWorkspaceInviteToken NOTIFY
            isRefreshingWorkspaceInviteTokenChanged)
    Q_PROPERTY(
        QString workspaceAdminErrorMessage READ workspaceAdminErrorMessageText NOTIFY workspaceAdminErrorMessageChanged)
    Q_PROPERTY(
        bool isLoadingWorkspaceAdminData READ isLoadingWorkspaceAdminData NOTIFY isLoadingWorkspaceAdminDataChanged)
    Q_PROPERTY(bool isMutatingWorkspaceAdmin READ isMutatingWorkspaceAdmin NOTIFY isMutatingWorkspaceAdminChanged)
    Q_PROPERTY(bool canCreateChannels READ canCreateChannels NOTIFY permissionsChanged)
    Q_PROPERTY(bool canManageWorkspaceInvites READ canManageWorkspaceInvites NOTIFY permissionsChanged)
    Q_PROPERTY(bool canManageWorkspaceMembers READ canManageWorkspaceMembers NOTIFY permissionsChanged)
    Q_PROPERTY(bool canManageChannelArchive READ canManageChannelArchive NOTIFY permissionsChanged)
    Q_PROPERTY(bool canArchiveSelectedWorkspace READ canArchiveSelectedWorkspace NOTIFY permissionsChanged)
    Q_PROPERTY(bool canLeaveSelectedWorkspace READ canLeaveSelectedWorkspace NOTIFY permissionsChanged)
    Q_PROPERTY(bool canManageProjects READ canManageProjects NOTIFY permissionsChanged)

public:
    explicit WorkspaceAdministration(WorkspaceAdminHost &host, QObject *parent = nullptr);
    ~WorkspaceAdministration() override;

    // Member directory.
    [[nodiscard]] const QList<WorkspaceMember> &workspaceMembers() const { return m_workspaceMembers; }
    [[nodiscard]] const QList<UserProfile> &members() const { return m_members; }
    [[nodiscard]] const QHash<QUuid, UserProfile> &membersByID() const { return m_membersByID; }
    [[nodiscard]] const QList<WorkspaceMember> &effectiveWorkspaceMembers() const { return m_effective.values(); }
    [[nodiscard]] QAbstractItemModel *effectiveWorkspaceMembersModel() { return &m_effective; }
    //! Installs the member lists of a snapshot (or empties them): a user listed twice keeps the first
    //! entry; `members` follows `workspaceMembers` when that is not empty. Rebuilds the index.
    void setMemberDirectory(QList<WorkspaceMember> workspaceMembers, QList<UserProfile> members);
    //! Refreshes the signed-in user's entry from the current profile and rebuilds `membersByID`.
    void rebuildMemberIndex();
    //! Replaces the signed-in user's entries with the current profile, keeping the listed role title
    //! and the stored role.
    void mergeCurrentUserIntoMembers();
    //! Reloads the open workspace's members; a failure changes nothing.
    QCoro::Task<void> refreshWorkspaceMembers();
    //! Starts `refreshWorkspaceMembers` in the administration's own tasks, for callers (the
    //! dashboard) that only ask for fresh members and do not wait for them.
    void startRefreshingWorkspaceMembers();

    // Permission rules.
    [[nodiscard]] std::optional<Workspace> selectedWorkspace() const;
    [[nodiscard]] std::optional<WorkspaceMembership> selectedMembership() const;
    [[nodiscard]] std::optional<WorkspaceRole> viewerRole() const;
    [[nodiscard]] bool canCreateChannels() const;
    [[nodiscard]] bool canManageWorkspaceInvites() const;
    [[nodiscard]] bool canManageWorkspaceMembers() const;
    [[nodiscard]] bool canManageChannelArchive() const;
    [[nodiscard]] bool canArchiveSelectedWorkspace() const;
    [[nodiscard]] bool canLeaveSelectedWorkspace() const;
    [[nodiscard]] bool canRestoreWorkspace(const QUuid &workspaceID) const;
    [[nodiscard]] bool canManageProjects() const;
    [[nodiscard]] QList<WorkspaceRole> roleOptions(const WorkspaceMember &member) const;
    [[nodiscard]] bool canUpdateRole(const WorkspaceMember &member, WorkspaceRole role) const;
    [[nodiscard]] bool canRemoveMember(const WorkspaceMember &member) const;
    //! The phase, the selection, the user or the memberships changed: the rules read them.
    void notifyPermissionInputsChanged();

    // Invite access.
    [[nodiscard]] const std::optional<QString> &selectedWorkspaceInviteToken() const { return m_inviteToken; }
    [[nodiscard]] QString selectedWorkspaceInviteTokenText() const { return m_inviteToken.value_or(QString()); }
    [[nodiscard]] std::optional<QString> selectedWorkspaceInviteLink() const;
    [[nodiscard]] QString selectedWorkspaceInviteLinkText() const
    {
        return selectedWorkspaceInviteLink().value_or(QString());
    }
    [[nodiscard]] std::optional<QUrl> workspaceInviteURL(const QString &token) const;
    [[nodiscard]] const std::optional<QString> &workspaceInviteTokenErrorMessage() const { return m_inviteTokenError; }
    [[nodiscard]] QString workspaceInviteTokenErrorMessageText() const
    {
        return m_inviteTokenError.value_or(QString());
    }
    [[nodiscard]] bool isRefreshingWorkspaceInviteToken() const { return m_isRefreshingInviteToken; }
    Q_INVOKABLE void refreshWorkspaceInviteToken();

    // Administration data.
    [[nodiscard]] const QList<Conversation> &archivedChannels() const { return m_archivedChannels.values(); }
    [[nodiscard]] const QList<Workspace> &archivedWorkspaces() const { return m_archivedWorkspaces.values(); }
    [[nodiscard]] QAbstractItemModel *archivedChannelsModel() { return &m_archivedChannels; }
    [[nodiscard]] QAbstractItemModel *archivedWorkspacesModel() { return &m_archivedWorkspaces; }
    [[nodiscard]] const std::optional<QString> &workspaceAdminErrorMessage() const { return m_adminError; }
    [[nodiscard]] QString workspaceAdminErrorMessageText() const { return m_adminError.value_or(QString()); }
    [[nodiscard]] bool isLoadingWorkspaceAdminData() const { return m_isLoadingAdminData; }
    Q_INVOKABLE void refreshWorkspaceAdminData();
    //! Loads members, archived channels (owners and admins) and archived workspaces, one after the
    //! other; applies them together only while the workspace is still selected. True when applied.
    QCoro::Task<bool> loadWorkspaceAdminData(QUuid workspaceID) override;

    // Administration actions.
    [[nodiscard]] bool isMutatingWorkspaceAdmin() const override { return m_isMutating; }
    //! Channel archiving shares the busy flag and the error line with the actions here, so that
    //! one change to the workspace runs at a time and its failure shows in one place.
    void setMutatingWorkspaceAdmin(bool mutating) override { setMutating(mutating); }
    void setWorkspaceAdminErrorMessage(std::optional<QString> message) override { setAdminError(std::move(message)); }
    void updateWorkspaceMemberRole(const QUuid &memberID, WorkspaceRole role);
    Q_INVOKABLE void updateWorkspaceMemberRole(const QString &memberID, const QString &roleRawValue);
    void removeWorkspaceMember(const QUuid &memberID);
    Q_INVOKABLE void removeWorkspaceMember(const QString &memberID);
    Q_INVOKABLE void leaveSelectedWorkspace();
    Q_INVOKABLE void archiveSelectedWorkspace();
    void restoreWorkspace(const QUuid &workspaceID);
    Q_INVOKABLE void restoreWorkspace(const QString &workspaceID);
    void switchWorkspace(const QUuid &workspaceID);
    Q_INVOKABLE void switchWorkspace(const QString &workspaceID);
    //! True when the requested workspace is open afterwards.
    QCoro::Task<bool> switchWorkspaceSelection(QUuid workspaceID);

    // Resets run by the model's workspace loading.
    //! At the start of every workspace load: clears the invite access (`resetInviteAccess`) and
    //! counts the load as running until `workspaceLoadEnded` is given the number returned.
    [[nodiscard]] int workspaceLoadStarted();
    //! A workspace load ended, applied, failed or dropped. When it is the latest one started, what it
    //! cleared stays cleared: `workspaceLoadSettled` tells the open sheet, which fetches it again.
    void workspaceLoadEnded(int load);
    //! Whether the latest workspace load started is still running.
    [[nodiscard]] bool isLoadingWorkspace() const { return m_latestWorkspaceLoadRuns; }
    //! The invite token, its error and its busy flag.
    void resetInviteAccess();
    //! When a snapshot is applied or the workspace data is cleared: everything of the sheet.
    void resetWorkspaceAdminState();
    //! Whether the last reset emptied the archived lists and no load of the administration data for
    //! the selected workspace has started since (an empty list may be the backend's answer).
    [[nodiscard]] bool isWorkspaceAdminDataCleared() const { return m_adminDataCleared; }

signals:
    void memberDirectoryChanged();
    void permissionsChanged();
    void selectedWorkspaceInviteTokenChanged();
    void workspaceInviteTokenErrorMessageChanged();
    void isRefreshingWorkspaceInviteTokenChanged();
    void workspaceAdminErrorMessageChanged();
    void isLoadingWorkspaceAdminDataChanged();
    void isMutatingWorkspaceAdminChanged();
    //! The latest workspace load ended: the open workspace's data will not change under it.
    void workspaceLoadSettled();

private:
    //! What an administration action reloads once it succeeded.
    enum class Refresh { bootstrap, adminData, adminDataAndMembers };
    //! Starts one administration action under the mutating flag: a failure becomes the admin error
    //! and a toast titled `failureTitle`; a success reloads what `refresh` names, then shows the toast
    //! `successToast` makes from the call's value.
    template <typename Call, typename SuccessToast>
    void startAdminAction(
        QUuid workspaceID, Refresh refresh, QString failureTitle, QString symbol, Call call, SuccessToast successToast);
    QCoro::Task<void> refreshAfterAction(Refresh refresh, QUuid workspaceID);
    //! `asSnapshot`: an installed workspace (the member list resets once) rather than a refresh. A
    //! refresh that lists the members exactly as the lists applied last changes nothing; whether
    //! anything changed.
    bool applyMemberLists(QList<WorkspaceMember> workspaceMembers, QList<UserProfile> members, bool asSnapshot);
    void rebuildMemberDirectory(bool resetList);
    void setInviteToken(std::optional<QString> token);
    void setInviteTokenError(std::optional<QString> message);
    void setRefreshingInviteToken(bool value);
    void setAdminError(std::optional<QString> message);
    void setLoadingAdminData(bool value);
    void setMutating(bool value);
    [[nodiscard]] std::optional<WorkspaceMember> effectiveMember(const QUuid &memberID) const;
    //! The owners among the effective members, which the role rules count.
    [[nodiscard]] int ownerCountInEffectiveWorkspaceMembers() const;

    WorkspaceAdminHost &m_host;
    QList<WorkspaceMember> m_workspaceMembers;
    QList<UserProfile> m_members;
    //! The lists as last given, before any repair (the profiles only when the members' list was
    //! empty): what a refresh is told apart from.
    QList<WorkspaceMember> m_listedWorkspaceMembers;
    QList<UserProfile> m_listedMembers;
    QHash<QUuid, UserProfile> m_membersByID;
    WorkspaceMemberListModel m_effective;
    std::optional<QString> m_inviteToken;
    std::optional<QString> m_inviteTokenError;
    bool m_isRefreshingInviteToken = false;
    ArchivedChannelListModel m_archivedChannels;
    ArchivedWorkspaceListModel m_archivedWorkspaces;
    std::optional<QString> m_adminError;
    bool m_isLoadingAdminData = false;
    bool m_adminDataCleared = true;
    bool m_isMutating = false;
    int m_latestWorkspaceLoad = 0;
    bool m_latestWorkspaceLoadRuns = false;
    TaskScope m_tasks; // last: cancelled before the members its tasks use
};

} // namespace kavlo
