#pragma once
//! The profile forms' drafts: the fields the profile gate and settings edit, their error line and
//! the saving flag, with the checks against the stored profile.

#include "KavloCore/Async/TaskScope.h"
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

// Plain state with change signals (each only on a real change), read by the screens, and the save.
// The operations that move the handle and the workspace name along with the display name are the
// model's (they write the setup form too): screens change the drafts only through the model.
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
    explicit ProfileDraftForm(QObject *parent = nullptr);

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
    //! The drafts differ from `stored` (trimmed texts, the normalised handle, the avatar bytes).
    [[nodiscard]] bool hasUnsavedChanges(const UserProfile &stored) const
    {
        return AccountFormRules::hasUnsavedProfileChanges(drafts(), stored);
    }
    //! Copies the stored profile into the six drafts; the error line stays.
    void fill(const UserProfile &user);
    //! Empties the drafts and the error line (nobody is signed in).
    void clear();
    //! Saves the drafts as the signed-in user's profile, in a task of `tasks`: a failing rule is
    //! the error line and nothing starts (false). Otherwise the saving flag is set and the error
    //! line cleared at once; a failed save is the error line, and the saved profile goes to
    //! `applySaved`, which the flag outlasts.
    bool save(TaskScope &tasks, std::shared_ptr<ProfileRepository> repository,
        std::function<QCoro::Task<void>(UserProfile)> applySaved);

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
