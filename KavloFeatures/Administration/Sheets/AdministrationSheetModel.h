#pragma once
//! The workspace administration sheet's view of the model: invite access, members and roles, and
//! the channel and workspace lifecycle lists, in forms QML reads.

#include "KavloFeatures/Administration/Sheets/MemberRowListModel.h"
#include "KavloFeatures/Administration/Sheets/SystemClipboard.h"
#include "KavloFeatures/Administration/View/ClipboardCopy.h"
#include "KavloFeatures/Administration/View/WorkspaceAdministrationContext.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace kavlo {

class WorkspaceAdministration;
class ChatChannelArchive;
class ConversationListModel;

// One instance per shown sheet: it asks for the administration data when the sheet appears and
// again whenever the selected workspace changes (and the invite token by the owner-or-admin rule),
// orders the lists on every change, and turns each control into one model call.
//
// Every workspace load clears the invite token as it starts, and installing the workspace empties the
// archived lists, also when the same workspace is loaded again (a channel archived or restored, an
// access recovery, the bootstrap after a workspace action or a change of one's own role). Nothing
// else fetches them while the sheet shows, so once the latest load has ended the sheet fetches again
// each piece it cleared and nothing is fetching: once per load, and never again after a fetch that
// failed or found nothing (its error line says so). A change of workspace waits for that end too.
// Not final: QML derives its element wrapper from it.
class AdministrationSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    //! The sheet's context: administration, the channel archive (the channel Archive and Restore
    //! buttons), the conversations (whose channels are listed as active), the signed-in user (whose
    //! row is marked "You") and the window's toast (the copy toasts).
    Q_PROPERTY(kavlo::WorkspaceAdministrationContext *context READ context WRITE setContext NOTIFY sourcesChanged)
    //! The context's administration, whose values and flags the sheet's controls show.
    Q_PROPERTY(kavlo::WorkspaceAdministration *administration READ administration NOTIFY sourcesChanged)
    //! The signed-in user's id, lower-case; empty while signed out.
    Q_PROPERTY(QString currentUserID READ currentUserID NOTIFY stateChanged)
    Q_PROPERTY(QString workspaceTitle READ workspaceTitle NOTIFY stateChanged)
    //! The selected workspace's id, lower-case; empty without one.
    Q_PROPERTY(QString workspaceID READ workspaceID NOTIFY stateChanged)
    //! "owner", "admin", "member", or empty without a membership.
    Q_PROPERTY(QString viewerRole READ viewerRole NOTIFY stateChanged)
    Q_PROPERTY(bool isManager READ isManager NOTIFY stateChanged)
    Q_PROPERTY(bool canCopyInviteLink READ canCopyInviteLink NOTIFY stateChanged)
    Q_PROPERTY(bool canCopyInviteToken READ canCopyInviteToken NOTIFY stateChanged)
    Q_PROPERTY(QString membersSubtitle READ membersSubtitle NOTIFY stateChanged)
    Q_PROPERTY(QVariantList memberRows READ memberRows NOTIFY stateChanged)
    //! The same rows as a list model whose row for a member stays while the member does (the sheet's
    //! member delegates, kept through a change of role).
    Q_PROPERTY(QAbstractItemModel *memberRowModel READ memberRowModel CONSTANT)
    Q_PROPERTY(QVariantList activeChannelRows READ activeChannelRows NOTIFY stateChanged)
    Q_PROPERTY(QVariantList archivedChannelRows READ archivedChannelRows NOTIFY stateChanged)
    Q_PROPERTY(QVariantList archivedWorkspaceRows READ archivedWorkspaceRows NOTIFY stateChanged)

public:
    explicit AdministrationSheetModel(QObject *parent = nullptr);
    ~AdministrationSheetModel() override;

    [[nodiscard]] WorkspaceAdministrationContext *context() const;
    void setContext(WorkspaceAdministrationContext *context);
    [[nodiscard]] WorkspaceAdministration *administration() const;
    //! The clipboard the copy actions write; the system clipboard unless a test gives another.
    void setClipboard(ClipboardSeam *clipboard);

    [[nodiscard]] QString currentUserID() const { return m_currentUserID; }
    [[nodiscard]] QString workspaceTitle() const { return m_workspaceTitle; }
    [[nodiscard]] QString workspaceID() const { return m_workspaceID; }
    [[nodiscard]] QString viewerRole() const { return m_viewerRole; }
    [[nodiscard]] bool isManager() const { return m_viewerRole == u"owner" || m_viewerRole == u"admin"; }
    [[nodiscard]] bool canCopyInviteLink() const { return m_canCopyInviteLink; }
    [[nodiscard]] bool canCopyInviteToken() const { return m_canCopyInviteToken; }
    [[nodiscard]] QString membersSubtitle() const { return m_membersSubtitle; }
    [[nodiscard]] QVariantList memberRows() const { return m_memberRows; }
    [[nodiscard]] QAbstractItemModel *memberRowModel() { return &m_memberRowModel; }
    [[nodiscard]] QVariantList activeChannelRows() const { return m_activeChannelRows; }
    [[nodiscard]] QVariantList archivedChannelRows() const { return m_archivedChannelRows; }
    [[nodiscard]] QVariantList archivedWorkspaceRows() const { return m_archivedWorkspaceRows; }

    //! The sheet appeared: the administration data, and the invite token when the rule asks for it.
    Q_INVOKABLE void refreshOnAppearance();
    Q_INVOKABLE void copyInviteLink();
    Q_INVOKABLE void copyInviteToken();
    Q_INVOKABLE void refreshInviteToken();
    //! The role picker: asks the model only for a role the member does not have.
    Q_INVOKABLE void chooseRole(const QString &memberID, const QString &role);
    Q_INVOKABLE void removeMember(const QString &memberID);
    Q_INVOKABLE void leaveWorkspace();
    Q_INVOKABLE void archiveChannel(const QString &channelID);
    Q_INVOKABLE void restoreChannel(const QString &channelID);
    Q_INVOKABLE void archiveSelectedWorkspace();
    Q_INVOKABLE void restoreWorkspace(const QString &workspaceID);

signals:
    void sourcesChanged();
    void stateChanged();

private:
    Q_SLOT void refresh();
    void showToast(const ToastState &toast);
    void selectionMayHaveChanged();
    void workspaceLoadSettled();
    //! Tells a refresh of the invite access pressed here, once it ended with a token.
    void inviteRefreshMayHaveEnded();
    void refetchWhatALoadCleared();

    QPointer<WorkspaceAdministrationContext> m_context;
    QPointer<WorkspaceAdministration> m_administration;
    QPointer<ChatChannelArchive> m_channelArchive;
    QPointer<ConversationListModel> m_conversations;
    SystemClipboard m_systemClipboard;
    ClipboardSeam *m_clipboard = &m_systemClipboard;
    QList<QMetaObject::Connection> m_connections;
    bool m_hasAppeared = false;
    std::optional<QUuid> m_appearedWorkspaceID;
    bool m_reloadCheckScheduled = false;
    //! "Refresh invite access" was pressed, and its refresh runs.
    bool m_refreshAsked = false;

    QString m_currentUserID;
    QString m_workspaceTitle;
    QString m_workspaceID;
    QString m_viewerRole;
    bool m_canCopyInviteLink = false;
    bool m_canCopyInviteToken = false;
    QString m_membersSubtitle;
    QVariantList m_memberRows;
    MemberRowListModel m_memberRowModel;
    QVariantList m_activeChannelRows;
    QVariantList m_archivedChannelRows;
    QVariantList m_archivedWorkspaceRows;
};

} // namespace kavlo
