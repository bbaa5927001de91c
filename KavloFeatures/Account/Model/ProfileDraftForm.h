#pragma once
//! The profile forms' drafts: the fields the profile gate and settings edit, their error line and
//! the saving flag, the checks against the signed-in user's stored profile, the edits and the save.

#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloFeatures/Account/Model/AccountFormRules.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

class ProfileRepository;

// State with change signals (each only on a real change), the rules over it, the edits the screens
// make (each clears the error line; the display name moves the handle and the setup form's
// workspace name along while they show its suggestion) and the save. The model gives it the
// signed-in user whenever that changes, fills or clears the drafts when someone signs in or out,
// and takes the saved profile back.
class ProfileDraftForm final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString profileDisplayName READ profileDisplayName NOTIFY profileDisplayNameChanged)
    Q_PROPERTY(QString profileHandle READ profileHandle NOTIFY profileHandleChanged)
    Q_PROPERTY(QString profileRoleTitle READ profileRoleTitle NOTIFY profileRoleTitleChanged)
    Q_PROPERTY(QString profileStatusLine READ profileStatusLine NOTIFY profileStatusLineChanged)
    Q_PROPERTY(QString profileEmail READ profileEmail NOTIFY profileEmailChanged)
    Q_PROPERTY(std::optional<QByteArray> profileAvatarImageData READ profileAvatarImageData NOTIFY
            profileAvatarImageDataChanged)
    Q_PROPERTY(std::optional<QString> profileSaveErrorMessage READ profileSaveErrorMessage NOTIFY
            profileSaveErrorMessageChanged)
    Q_PROPERTY(bool isSavingProfile READ isSavingProfile NOTIFY isSavingProfileChanged)

public:
    //! What the form reads and runs of the model around it, asked afresh at each use.
    struct Host {
        std::function<std::shared_ptr<ProfileRepository>()> profileRepository;
        //! A save that starts clears the failure gate's text and the toast.
        std::function<void()> clearBootstrapErrorAndToast;
        //! Takes the saved profile as the signed-in user and settles the phase it allows; the saving
        //! flag outlasts it.
        std::function<QCoro::Task<void>(UserProfile)> applySaved;
        //! Starts a task that ends with the model at the latest.
        std::function<void(TaskHandle::Body)> startTask;
        //! The setup form's workspace name, which follows the display name while it is empty or
        //! still the name suggested for the previous one.
        std::function<QString()> workspaceSetupName;
        std::function<void(const QString &)> updateWorkspaceSetupName;
    };

    explicit ProfileDraftForm(Host host, QObject *parent = nullptr);

    [[nodiscard]] const QString &profileDisplayName() const noexcept { return m_profileDisplayName; }
    [[nodiscard]] const QString &profileHandle() const noexcept { return m_profileHandle; }
    [[nodiscard]] const QString &profileRoleTitle() const noexcept { return m_profileRoleTitle; }
    [[nodiscard]] const QString &profileStatusLine() const noexcept { return m_profileStatusLine; }
    [[nodiscard]] const QString &profileEmail() const noexcept { return m_profileEmail; }
    [[nodiscard]] const std::optional<QByteArray> &profileAvatarImageData() const noexcept
    {
        return m_profileAvatarImageData;
    }
    [[nodiscard]] const std::optional<QString> &profileSaveErrorMessage() const noexcept
    {
        return m_profileSaveErrorMessage;
    }
    [[nodiscard]] bool isSavingProfile() const noexcept { return m_isSavingProfile; }
    //! The signed-in user whose stored profile the drafts edit (none while nobody is signed in).
    [[nodiscard]] const std::optional<UserProfile> &currentUser() const noexcept { return m_currentUser; }
    //! The model's signed-in user, given on every change before anyone hears of it; the drafts stay.
    void setCurrentUser(const std::optional<UserProfile> &user) { m_currentUser = user; }

    void setProfileDisplayName(const QString &value);
    void setProfileHandle(const QString &value);
    void setProfileRoleTitle(const QString &value);
    void setProfileStatusLine(const QString &value);
    void setProfileEmail(const QString &value);
    void setProfileAvatarImageData(const std::optional<QByteArray> &value);
    void setProfileSaveErrorMessage(const std::optional<QString> &value);
    void setIsSavingProfile(bool value);

    //! The drafts as the rules read them.
    [[nodiscard]] AccountFormRules::ProfileDrafts drafts() const;
    //! The first failing rule's message, or none.
    [[nodiscard]] std::optional<QString> validate() const { return AccountFormRules::validateProfileDraft(drafts()); }
    //! Someone is signed in, the drafts pass the rules and no save runs.
    [[nodiscard]] bool canSubmit() const;
    //! The drafts differ from the signed-in user's stored profile (trimmed texts, the normalised
    //! handle, the avatar bytes); never while nobody is signed in.
    [[nodiscard]] bool hasUnsavedChanges() const;
    //! Copies the stored profile into the six drafts; the error line stays.
    void fill(const UserProfile &user);
    //! Empties the drafts and the error line (nobody is signed in).
    void clear();
    //! The session around the form changed (a new start-up run, a sign-out): no save shows as
    //! running and the error line goes; the drafts stay.
    void resetSaveState();

    // The screens' edits; each clears the error line.
    //! Moves the handle and the setup form's workspace name along while each is empty or still the
    //! one suggested for the previous name.
    void updateDisplayName(const QString &displayName);
    void updateHandle(const QString &handle);
    void updateRoleTitle(const QString &roleTitle);
    void updateStatusLine(const QString &statusLine);
    void updateAvatarImageData(const std::optional<QByteArray> &imageData);
    //! A picture that could not be used: its message is the error line; the drafts stay.
    void rejectAvatarImage(const QString &message);
    //! The drafts again from the stored profile (emptied while nobody is signed in), without the
    //! error line.
    void resetDrafts();
    //! Saves the drafts as the signed-in user's profile (nothing while nobody is signed in): a
    //! failing rule is the error line and nothing starts. Otherwise the saving flag is set, the
    //! error line, the failure gate's text and the toast are cleared at once; a failed save is the
    //! error line and keeps the drafts, and the saved profile goes to the host's `applySaved`.
    void save();

signals:
    void profileDisplayNameChanged();
    void profileHandleChanged();
    void profileRoleTitleChanged();
    void profileStatusLineChanged();
    void profileEmailChanged();
    void profileAvatarImageDataChanged();
    void profileSaveErrorMessageChanged();
    void isSavingProfileChanged();

private:
    Host m_host;
    std::optional<UserProfile> m_currentUser;
    QString m_profileDisplayName;
    QString m_profileHandle;
    QString m_profileRoleTitle;
    QString m_profileStatusLine;
    QString m_profileEmail;
    std::optional<QByteArray> m_profileAvatarImageData;
    std::optional<QString> m_profileSaveErrorMessage;
    bool m_isSavingProfile = false;
};

} // namespace kavlo
