/*
 * Keeps an editable copy of a profile and moves it between the screens, the rules and the
 * repository. Edits go through setters that pair a field with its change signal, and the rules
 * read the fields as one `drafts()` value. `save` validates that value, turns it into an update
 * and hands it to a task the host starts; the outcome comes back through `applySaved` or as the
 * error line. `m_currentUser` decides whether there is anything to submit, compare or save.
 */
#include "KavloFeatures/Account/Model/ProfileDraftForm.h"

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Input/UserProfileHandleFormatter.h"
#include "KavloCore/Services/ProfileRepository.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"

namespace kavlo {

ProfileDraftForm::ProfileDraftForm(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

// The plain setter leaves the handle, the workspace name and the error line alone, so `fill` and
// `clear` can use it without setting off the suggestions of `updateDisplayName`.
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
    // The values are matched by position and the first four are all strings, so swapping two would
    // go unnoticed. The email is left out: a differing email is no unsaved change and is not part
    // of the saved update.
    return { m_profileDisplayName, m_profileHandle, m_profileRoleTitle, m_profileStatusLine, m_profileAvatarImageData };
}

// The setters run one after another, so a listener to an early signal can still read old values in
// the later fields.
void ProfileDraftForm::fill(const UserProfile &user)
{
    setProfileDisplayName(user.displayName);
    setProfileHandle(user.handle);
    setProfileRoleTitle(user.roleTitle);
    setProfileStatusLine(user.statusLine);
    setProfileEmail(user.email);
    setProfileAvatarImageData(user.avatarImageData);
}

void ProfileDraftForm::resetSaveState()
{
    setIsSavingProfile(false);
    setProfileSaveErrorMessage(std::nullopt);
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

bool ProfileDraftForm::canSubmit() const
{
    // `validate()` yields a message only for a failing rule, so its negation means valid drafts.
    // Without a user the rules are not run.
    return m_currentUser && !validate() && !m_isSavingProfile;
}

bool ProfileDraftForm::hasUnsavedChanges() const
{
    return m_currentUser && AccountFormRules::hasUnsavedProfileChanges(drafts(), *m_currentUser);
}

void ProfileDraftForm::updateDisplayName(const QString &displayName)
{
    const std::optional<QUuid> userID = m_currentUser ? std::optional(m_currentUser->id()) : std::nullopt;
    // Both old suggestions are worked out before the name changes, because they read
    // `m_profileDisplayName`. Taken later they would match the new name, and texts that still show
    // the old suggestion would not be recognised.
    const QString previousHandle
        = AccountFormRules::suggestedProfileHandle(m_profileDisplayName, m_profileEmail, userID);
    const QString previousSetupName
        = AccountFormRules::suggestedWorkspaceSetupName(m_profileDisplayName, m_profileEmail);
    setProfileDisplayName(displayName);
    setProfileSaveErrorMessage(std::nullopt);
    const QString nextHandle = AccountFormRules::suggestedProfileHandle(displayName, m_profileEmail, userID);
    // The handle is normalised before it is compared, so a difference the formatter removes does
    // not count as the user's own choice.
    if (m_profileHandle.trimmed().isEmpty() || UserProfileHandleFormatter::normalize(m_profileHandle) == previousHandle)
        setProfileHandle(nextHandle);
    const QString nextSetupName = AccountFormRules::suggestedWorkspaceSetupName(displayName, m_profileEmail);
    const QString setupName = m_host.workspaceSetupName();
    // This comparison is exact. If the old suggestion was "Ada Team", a form still reading "Ada
    // Team" gets the new one, while "Ada Team 2" stays as typed.
    if (setupName.trimmed().isEmpty() || setupName == previousSetupName)
        m_host.updateWorkspaceSetupName(nextSetupName);
}

void ProfileDraftForm::updateHandle(const QString &handle)
{
    setProfileHandle(handle);
    setProfileSaveErrorMessage(std::nullopt);
}

void ProfileDraftForm::updateRoleTitle(const QString &roleTitle)
{
    setProfileRoleTitle(roleTitle);
    setProfileSaveErrorMessage(std::nullopt);
}

void ProfileDraftForm::updateStatusLine(const QString &statusLine)
{
    setProfileStatusLine(statusLine);
    setProfileSaveErrorMessage(std::nullopt);
}

void ProfileDraftForm::updateAvatarImageData(const std::optional<QByteArray> &imageData)
{
    setProfileAvatarImageData(imageData);
    setProfileSaveErrorMessage(std::nullopt);
}

void ProfileDraftForm::rejectAvatarImage(const QString &message)
{
    setProfileSaveErrorMessage(message);
}

void ProfileDraftForm::resetDrafts()
{
    // `fill` leaves the error line as it is, so it has to be cleared here for the signed-in case.
    setProfileSaveErrorMessage(std::nullopt);
    if (m_currentUser)
        fill(*m_currentUser);
    else
        clear();
}

void ProfileDraftForm::save()
{
    if (!m_currentUser)
        return;
    if (const std::optional<QString> message = validate()) {
        setProfileSaveErrorMessage(*message);
        return;
    }
    // The update is built from the drafts as they are now, so typing during the save does not
    // alter what is sent.
    const ProfileUpdateDraft draft = AccountFormRules::profileUpdateDraft(drafts());
    m_host.startTask(guardedMutation(
        *this, { &ProfileDraftForm::setIsSavingProfile },
        [repository = m_host.profileRepository(), draft] { return repository->updateCurrentUserProfile(draft); },
        [applySaved = m_host.applySaved](QPointer<ProfileDraftForm>, UserProfile saved) -> QCoro::Task<void> {
            // Named first: g++ 12 can destroy a temporary inside a co_await expression twice.
            QCoro::Task<void> applied = applySaved(std::move(saved));
            co_await std::move(applied);
        },
        [](ProfileDraftForm &form, const QString &failure) { form.setProfileSaveErrorMessage(failure); }));
    setProfileSaveErrorMessage(std::nullopt);
    m_host.clearBootstrapErrorAndToast();
}

} // namespace kavlo
