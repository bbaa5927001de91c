#include "KavloFeatures/Account/Model/ProfileDraftForm.h"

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

} // namespace kavlo
