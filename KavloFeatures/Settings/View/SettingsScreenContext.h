#pragma once
//! What the settings page's and the profile gate's screen model is given: the parts it reads (the
//! profile drafts with their edits and save among them), what it shows of the session and the open
//! workspace beyond them, the operations behind the rest of their controls, and the sheet the page
//! presents.

#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloData/Configuration/KavloServiceMode.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class ConversationListModel;
class ProfileDraftForm;
class TasksController;
class WorkspaceAdministration;

//! The parts the settings page and the profile gate read and change directly: the profile drafts,
//! the conversation list (the channel count), the member directory and the open workspace's
//! membership, and the projects. Each reports its own changes.
struct SettingsScreenParts {
    ProfileDraftForm *profileForm = nullptr;
    ConversationListModel *conversations = nullptr;
    WorkspaceAdministration *administration = nullptr;
    TasksController *tasks = nullptr;
};

// The application model makes one for the window; QML hands it to each settings screen model
// (`SettingsScreenModel.context`), and tests fake it. The presented sheet is kept here, so the page
// and the window's overlay read the same one. Every call comes from the main thread.
class SettingsScreenContext : public QObject {
    Q_OBJECT

public:
    explicit SettingsScreenContext(SettingsScreenParts parts, QObject *parent = nullptr)
        : QObject(parent)
        , m_parts(parts)
    {
    }

    [[nodiscard]] const SettingsScreenParts &parts() const noexcept { return m_parts; }

    [[nodiscard]] virtual KavloAppPhase appPhase() const = 0;
    [[nodiscard]] virtual KavloServiceMode serviceMode() const = 0;
    [[nodiscard]] virtual std::optional<UserProfile> currentUser() const = 0;
    [[nodiscard]] virtual QList<Workspace> workspaces() const = 0;
    [[nodiscard]] virtual std::optional<QUuid> selectedWorkspaceID() const = 0;
    [[nodiscard]] virtual bool isSigningOut() const = 0;
    [[nodiscard]] virtual bool canSignOut() const = 0;
    [[nodiscard]] virtual bool canSwitchToPreviewFallback() const = 0;
    [[nodiscard]] virtual bool supportsNotifications() const = 0;
    [[nodiscard]] virtual bool canManagePushNotifications() const = 0;
    [[nodiscard]] virtual bool pushNotificationsEnabled() const = 0;
    [[nodiscard]] virtual bool compactSidebarEnabled() const = 0;

    virtual void setCompactSidebarEnabled(bool enabled) = 0;
    virtual void setPushNotificationsEnabled(bool enabled) = 0;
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
    //! Something the page shows changed that the parts do not report: the signed-in user, the
    //! workspaces, the selection or the memberships, the mode, phase, sign-out or a window setting.
    void changed();
    void presentedSheetChanged();

private:
    SettingsScreenParts m_parts;
    QString m_presentedSheet;
};

} // namespace kavlo
