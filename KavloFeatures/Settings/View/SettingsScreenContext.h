#pragma once
//! What the settings page's and the profile gate's screen model is given: the profile drafts, what
//! they show of the session and the open workspace, the operations behind their controls, and the
//! sheet the page presents.

#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloData/Configuration/KavloServiceMode.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class ConversationListModel;
class ProfileDraftForm;

// The application model makes one for the window; QML hands it to each settings screen model
// (`SettingsScreenModel.context`). The presented sheet is kept here, so the page and the window's
// overlay read the same one. Every call comes from the main thread.
class SettingsScreenContext : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    //! The drafts the page and the gate edit, their error line and the saving flag.
    [[nodiscard]] virtual ProfileDraftForm *profileDraftForm() const = 0;
    [[nodiscard]] virtual ConversationListModel *conversations() const = 0;

    [[nodiscard]] virtual KavloAppPhase appPhase() const = 0;
    [[nodiscard]] virtual KavloServiceMode serviceMode() const = 0;
    [[nodiscard]] virtual std::optional<UserProfile> currentUser() const = 0;
    [[nodiscard]] virtual QList<Workspace> workspaces() const = 0;
    [[nodiscard]] virtual std::optional<QUuid> selectedWorkspaceID() const = 0;
    [[nodiscard]] virtual std::optional<WorkspaceMembership> selectedMembership() const = 0;
    [[nodiscard]] virtual QList<UserProfile> members() const = 0;
    [[nodiscard]] virtual QList<Project> projects() const = 0;
    [[nodiscard]] virtual bool isSigningOut() const = 0;
    [[nodiscard]] virtual bool canSubmitProfile() const = 0;
    [[nodiscard]] virtual bool hasUnsavedProfileChanges() const = 0;
    [[nodiscard]] virtual bool canSignOut() const = 0;
    [[nodiscard]] virtual bool canSwitchToPreviewFallback() const = 0;
    [[nodiscard]] virtual bool supportsNotifications() const = 0;
    [[nodiscard]] virtual bool canManagePushNotifications() const = 0;
    [[nodiscard]] virtual bool pushNotificationsEnabled() const = 0;
    [[nodiscard]] virtual bool compactSidebarEnabled() const = 0;

    virtual void setCompactSidebarEnabled(bool enabled) = 0;
    virtual void setPushNotificationsEnabled(bool enabled) = 0;
    //! The drafts again from the stored profile, without the error line.
    virtual void resetProfileDrafts() = 0;
    //! Moves the handle and the setup form's workspace name along while they follow the name.
    virtual void updateProfileDisplayName(const QString &displayName) = 0;
    virtual void updateProfileHandle(const QString &handle) = 0;
    virtual void updateProfileRoleTitle(const QString &roleTitle) = 0;
    virtual void updateProfileStatusLine(const QString &statusLine) = 0;
    virtual void updateProfileAvatarImageData(std::optional<QByteArray> imageData) = 0;
    virtual void rejectProfileAvatarImage(const QString &message) = 0;
    virtual void saveProfile() = 0;
    virtual void signOut() = 0;
    virtual void usePreviewFallback() = 0;

    //! The sheet the settings page presents ("" for none).
    [[nodiscard]] const QString &presentedSheet() const noexcept { return m_presentedSheet; }
    void setPresentedSheet(const QString &sheet)
    {
        if (sheet == m_presentedSheet)
            return;
        m_presentedSheet = sheet;
        emit presentedSheetChanged();
    }

signals:
    //! Something the page shows changed: the session, the workspace, its members, channels or
    //! projects, the mode, phase or push setting.
    void changed();
    void currentUserChanged();
    void compactSidebarEnabledChanged();
    void presentedSheetChanged();

private:
    QString m_presentedSheet;
};

} // namespace kavlo
