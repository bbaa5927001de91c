#include "KavloFeatures/Account/Model/ProfileDraftForm.h"

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Services/ProfileRepository.h"

namespace kavlo {

ProfileDraftForm::ProfileDraftForm(QObject *parent)
    : QObject(parent)
{
}

void ProfileDraftForm::setProfileDisplayName(const QString &value)
{
    if (m_profileDisplayName == value)
        return;
    m_profileDisplayName = value;
    emit profileDisplayNameChanged();
}

void ProfileDraftForm::setProfileHandle(const QString &value)
{
    if (m_profileHandle == value)
        return;
    m_profileHandle = value;
    emit profileHandleChanged();
}

void ProfileDraftForm::setProfileRoleTitle(const QString &value)
{
    if (m_profileRoleTitle == value)
        return;
    m_profileRoleTitle = value;
    emit profileRoleTitleChanged();
}

void ProfileDraftForm::setProfileStatusLine(const QString &value)
{
    if (m_profileStatusLine == value)
        return;
    m_profileStatusLine = value;
    emit profileStatusLineChanged();
}

void ProfileDraftForm::setProfileEmail(const QString &value)
{
    if (m_profileEmail == value)
        return;
    m_profileEmail = value;
    emit profileEmailChanged();
}

void ProfileDraftForm::setProfileAvatarImageData(const std::optional<QByteArray> &value)
{
    if (m_profileAvatarImageData == value)
        return;
    m_profileAvatarImageData = value;
    emit profileAvatarImageDataChanged();
}

void ProfileDraftForm::setProfileSaveErrorMessage(const std::optional<QString> &value)
{
    if (m_profileSaveErrorMessage == value)
        return;
    m_profileSaveErrorMessage = value;
    emit profileSaveErrorMessageChanged();
}

void ProfileDraftForm::setIsSavingProfile(bool value)
{
    if (m_isSavingProfile == value)
        return;
    m_isSavingProfile = value;
    emit isSavingProfileChanged();
}

AccountFormRules::ProfileDrafts ProfileDraftForm::drafts() const
{
    return { m_profileDisplayName, m_profileHandle, m_profileRoleTitle, m_profileStatusLine, m_profileAvatarImageData };
}

void ProfileDraftForm::fill(const UserProfile &user)
{
    setProfileDisplayName(user.displayName);
    setProfileHandle(user.handle);
    setProfileRoleTitle(user.roleTitle);
    setProfileStatusLine(user.statusLine);
    setProfileEmail(user.email);
    setProfileAvatarImageData(user.avatarImageData);
}

void ProfileDraftForm::clear()
{
    setProfileDisplayName(QString());
    setProfileHandle(QString());
    setProfileRoleTitle(QString());
    setProfileStatusLine(QString());
    setProfileEmail(QString());
    setProfileAvatarImageData(std::nullopt);
    setProfileSaveErrorMessage(std::nullopt);
}

bool ProfileDraftForm::save(TaskScope &tasks, std::shared_ptr<ProfileRepository> repository,
    std::function<QCoro::Task<void>(UserProfile)> applySaved)
{
    if (const std::optional<QString> message = validate()) {
        setProfileSaveErrorMessage(*message);
        return false;
    }
    const ProfileUpdateDraft draft = AccountFormRules::profileUpdateDraft(drafts());
    startGuardedMutation(
        tasks, *this, { &ProfileDraftForm::setIsSavingProfile },
        [repository = std::move(repository), draft] { return repository->updateCurrentUserProfile(draft); },
        [applySaved = std::move(applySaved)](QPointer<ProfileDraftForm>, UserProfile saved) -> QCoro::Task<void> {
            // Named first: g++ 12 can destroy a temporary inside a co_await expression twice.
            QCoro::Task<void> applied = applySaved(std::move(saved));
            co_await std::move(applied);
        },
        [](ProfileDraftForm &form, const QString &failure) { form.setProfileSaveErrorMessage(failure); });
    setProfileSaveErrorMessage(std::nullopt);
    return true;
}

} // namespace kavlo
