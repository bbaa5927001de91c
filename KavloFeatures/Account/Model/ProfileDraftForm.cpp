#include "KavloFeatures/Account/Model/ProfileDraftForm.h"

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Services/ProfileRepository.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"

namespace kavlo {

ProfileDraftForm::ProfileDraftForm(QObject *parent)
    : QObject(parent)
{
}

void ProfileDraftForm::setProfileDisplayName(const QString &value)
{
    updateProperty(*this, m_profileDisplayName, value, &ProfileDraftForm::profileDisplayNameChanged);
}

void ProfileDraftForm::setProfileHandle(const QString &value)
{
    updateProperty(*this, m_profileHandle, value, &ProfileDraftForm::profileHandleChanged);
}

void ProfileDraftForm::setProfileRoleTitle(const QString &value)
{
    updateProperty(*this, m_profileRoleTitle, value, &ProfileDraftForm::profileRoleTitleChanged);
}

void ProfileDraftForm::setProfileStatusLine(const QString &value)
{
    updateProperty(*this, m_profileStatusLine, value, &ProfileDraftForm::profileStatusLineChanged);
}

void ProfileDraftForm::setProfileEmail(const QString &value)
{
    updateProperty(*this, m_profileEmail, value, &ProfileDraftForm::profileEmailChanged);
}

void ProfileDraftForm::setProfileAvatarImageData(const std::optional<QByteArray> &value)
{
    updateProperty(*this, m_profileAvatarImageData, value, &ProfileDraftForm::profileAvatarImageDataChanged);
}

void ProfileDraftForm::setProfileSaveErrorMessage(const std::optional<QString> &value)
{
    updateProperty(*this, m_profileSaveErrorMessage, value, &ProfileDraftForm::profileSaveErrorMessageChanged);
}

void ProfileDraftForm::setIsSavingProfile(bool value)
{
    updateProperty(*this, m_isSavingProfile, value, &ProfileDraftForm::isSavingProfileChanged);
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
