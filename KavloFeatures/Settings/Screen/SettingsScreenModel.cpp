#include "KavloFeatures/Settings/Screen/SettingsScreenModel.h"

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Account/Model/ProfileDraftForm.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Settings/Model/ProfileAvatarImport.h"
#include "KavloFeatures/Settings/View/SettingsPresenter.h"

#include <utility>

namespace kavlo {

namespace {

QVariantList infoRows(const QList<SettingsInfoRow> &rows)
{
    QVariantList list;
    for (const SettingsInfoRow &row : rows)
        list.append(QVariantMap { { QStringLiteral("label"), row.label }, { QStringLiteral("value"), row.value } });
    return list;
}

qsizetype channelCount(const SettingsScreenContext &model)
{
    qsizetype count = 0;
    for (const Conversation &conversation : model.conversations()->conversations()) {
        if (conversation.kind == ConversationKind::channel)
            ++count;
    }
    return count;
}

} // namespace

SettingsScreenModel::SettingsScreenModel(QObject *parent)
    : QObject(parent)
{
}

SettingsScreenModel::~SettingsScreenModel() = default;

SettingsScreenContext *SettingsScreenModel::context() const
{
    return m_model.data();
}

void SettingsScreenModel::setContext(SettingsScreenContext *context)
{
    if (context == m_model)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    const QString sheetBefore = presentedSheet();
    const bool compactBefore = compactSidebarEnabled();
    m_model = context;
    m_isShown = false;
    m_shownUserID.clear();
    if (context) {
        m_connections.append(connect(
            context, &SettingsScreenContext::presentedSheetChanged, this, &SettingsScreenModel::presentedSheetChanged));
        for (const auto signal :
            { &ProfileDraftForm::profileDisplayNameChanged, &ProfileDraftForm::profileHandleChanged,
                &ProfileDraftForm::profileRoleTitleChanged, &ProfileDraftForm::profileStatusLineChanged,
                &ProfileDraftForm::profileEmailChanged, &ProfileDraftForm::profileAvatarImageDataChanged,
                &ProfileDraftForm::profileSaveErrorMessageChanged, &ProfileDraftForm::isSavingProfileChanged })
            m_connections.append(connect(context->profileDraftForm(), signal, this, &SettingsScreenModel::refresh));
        m_connections.append(connect(context, &SettingsScreenContext::changed, this, &SettingsScreenModel::refresh));
        m_connections.append(connect(context, &SettingsScreenContext::compactSidebarEnabledChanged, this,
            &SettingsScreenModel::compactSidebarEnabledChanged));
        m_connections.append(connect(
            context, &SettingsScreenContext::currentUserChanged, this, &SettingsScreenModel::currentUserChanged));
        m_shownUserID = context->currentUser() ? uppercaseUUIDString(context->currentUser()->id()) : QString();
    }
    refresh();
    emit contextChanged();
    if (presentedSheet() != sheetBefore)
        emit presentedSheetChanged();
    if (compactSidebarEnabled() != compactBefore)
        emit compactSidebarEnabledChanged();
}

void SettingsScreenModel::refresh()
{
    if (!m_model) {
        publish({}, {}, {}, {});
        return;
    }
    const SettingsScreenContext &model = *m_model;
    const std::optional<UserProfile> user = model.currentUser();
    const std::optional<QUuid> userID = user ? std::optional<QUuid>(user->id()) : std::nullopt;
    const std::optional<QByteArray> &picture = model.profileDraftForm()->profileAvatarImageData();
    const bool hasPicture = picture.has_value();
    const QVariantMap profile {
        { QStringLiteral("displayName"), model.profileDraftForm()->profileDisplayName() },
        { QStringLiteral("handle"), model.profileDraftForm()->profileHandle() },
        { QStringLiteral("roleTitle"), model.profileDraftForm()->profileRoleTitle() },
        { QStringLiteral("statusLine"), model.profileDraftForm()->profileStatusLine() },
        { QStringLiteral("email"), model.profileDraftForm()->profileEmail() },
        { QStringLiteral("avatarImageData"), hasPicture ? QVariant(*picture) : QVariant() },
        { QStringLiteral("hasAvatar"), hasPicture },
        { QStringLiteral("avatarCaption"), SettingsPresenter::avatarCaption(hasPicture) },
        { QStringLiteral("avatarButtonTitle"), SettingsPresenter::avatarButtonTitle(hasPicture) },
        { QStringLiteral("handleHelperText"),
            SettingsPresenter::handleHelperText(model.profileDraftForm()->profileDisplayName(),
                model.profileDraftForm()->profileHandle(), model.profileDraftForm()->profileEmail(), userID) },
        { QStringLiteral("saveError"), model.profileDraftForm()->profileSaveErrorMessage().value_or(QString()) },
        { QStringLiteral("hasSaveError"), model.profileDraftForm()->profileSaveErrorMessage().has_value() },
        { QStringLiteral("isSaving"), model.profileDraftForm()->isSavingProfile() },
        { QStringLiteral("isSigningOut"), model.isSigningOut() },
        { QStringLiteral("canSubmit"), model.canSubmitProfile() },
        { QStringLiteral("canSave"),
            SettingsPresenter::canSaveProfile(model.canSubmitProfile(), model.hasUnsavedProfileChanges()) },
        { QStringLiteral("canCancel"),
            SettingsPresenter::canCancelProfileEdit(
                model.hasUnsavedProfileChanges(), model.profileDraftForm()->isSavingProfile()) },
        { QStringLiteral("canSignOut"), model.canSignOut() },
        { QStringLiteral("canSwitchToPreviewFallback"), model.canSwitchToPreviewFallback() },
    };

    std::optional<Workspace> selected;
    for (const Workspace &workspace : model.workspaces()) {
        if (model.selectedWorkspaceID() && workspace.id() == *model.selectedWorkspaceID())
            selected = workspace;
    }
    const std::optional<WorkspaceMembership> membership = model.selectedMembership();
    const std::optional<WorkspaceRole> role
        = membership ? std::optional<WorkspaceRole>(membership->role) : std::nullopt;
    const SettingsPresenter::ActionState admin = SettingsPresenter::workspaceAdminAction(selected.has_value());
    const qsizetype channels = channelCount(model);
    const QVariantMap workspace {
        { QStringLiteral("rows"),
            infoRows(SettingsPresenter::workspaceRows(selected, role, model.members().size(), channels)) },
        { QStringLiteral("showsAdminNotice"), SettingsPresenter::showsAdminNotice(selected.has_value(), role) },
        { QStringLiteral("adminEnabled"), admin.isEnabled },
        { QStringLiteral("adminHelp"), admin.help },
    };

    const bool canManagePush = model.canManagePushNotifications();
    const QVariantMap notifications {
        { QStringLiteral("helpText"),
            SettingsPresenter::pushNotificationsHelpText(
                model.serviceMode() == KavloServiceMode::preview, model.supportsNotifications(), model.appPhase()) },
        { QStringLiteral("isOn"),
            SettingsPresenter::pushNotificationsShown(canManagePush, model.pushNotificationsEnabled()) },
        { QStringLiteral("isDisabled"), !canManagePush },
    };

    QVariantList firstMembers;
    for (const UserProfile &member : model.members().mid(0, 3))
        firstMembers.append(QVariantMap {
            { QStringLiteral("id"), uppercaseUUIDString(member.id()) },
            { QStringLiteral("displayName"), member.displayName },
            { QStringLiteral("statusLine"), member.statusLine },
            { QStringLiteral("avatarSymbol"), member.avatarSymbol },
            { QStringLiteral("avatarImageData"),
                member.avatarImageData ? QVariant(*member.avatarImageData) : QVariant() },
        });
    QVariantMap onboarding {
        { QStringLiteral("hasSelectedWorkspace"), selected.has_value() },
        { QStringLiteral("workspaceName"), selected ? selected->name : QString() },
        { QStringLiteral("workspaceSlug"), selected ? selected->slug : QString() },
        { QStringLiteral("memberCount"), int(model.members().size()) },
        { QStringLiteral("channelCount"), int(channels) },
        { QStringLiteral("workspaceCount"), int(model.workspaces().size()) },
        { QStringLiteral("firstMembers"), firstMembers },
        { QStringLiteral("hasProject"), !model.projects().isEmpty() },
    };
    if (!model.projects().isEmpty()) {
        onboarding.insert(QStringLiteral("projectName"), model.projects().first().name);
        onboarding.insert(QStringLiteral("projectSummary"), model.projects().first().summary);
    }

    publish(profile, workspace, notifications, onboarding);
}

void SettingsScreenModel::publish(const QVariantMap &profile, const QVariantMap &workspace,
    const QVariantMap &notifications, const QVariantMap &onboarding)
{
    // All four are stored before any is announced, so a handler of one reads the others current.
    const bool profileDiffers = std::exchange(m_profile, profile) != profile;
    const bool workspaceDiffers = std::exchange(m_workspace, workspace) != workspace;
    const bool notificationsDiffer = std::exchange(m_notifications, notifications) != notifications;
    const bool onboardingDiffers = std::exchange(m_onboarding, onboarding) != onboarding;
    if (profileDiffers)
        emit profileChanged();
    if (workspaceDiffers)
        emit workspaceChanged();
    if (notificationsDiffer)
        emit notificationsChanged();
    if (onboardingDiffers)
        emit onboardingChanged();
}

void SettingsScreenModel::currentUserChanged()
{
    if (!m_model)
        return;
    const QString userID = m_model->currentUser() ? uppercaseUUIDString(m_model->currentUser()->id()) : QString();
    // Another person (or nobody) while the page is shown: start again from that profile.
    if (userID != m_shownUserID) {
        m_shownUserID = userID;
        if (m_isShown)
            m_model->resetProfileDrafts();
    }
    refresh();
}

bool SettingsScreenModel::compactSidebarEnabled() const
{
    return m_model && m_model->compactSidebarEnabled();
}

void SettingsScreenModel::setCompactSidebarEnabled(bool enabled)
{
    if (m_model)
        m_model->setCompactSidebarEnabled(enabled);
}

void SettingsScreenModel::setPresentedSheet(const QString &sheet)
{
    if (m_model)
        m_model->setPresentedSheet(sheet);
}

int SettingsScreenModel::cardGridColumnCount(qreal availableWidth) const
{
    return SettingsPresenter::cardGridColumnCount(availableWidth);
}

void SettingsScreenModel::appeared()
{
    m_isShown = true;
    if (m_model)
        m_model->resetProfileDrafts();
}

void SettingsScreenModel::disappeared()
{
    m_isShown = false;
    // The page's sheets leave with it.
    setPresentedSheet(QString());
    if (m_model && SettingsPresenter::resetsDraftsOnLeave(m_model->profileDraftForm()->isSavingProfile()))
        m_model->resetProfileDrafts();
}

void SettingsScreenModel::updateDisplayName(const QString &text)
{
    if (m_model && text != m_model->profileDraftForm()->profileDisplayName())
        m_model->updateProfileDisplayName(text);
}

void SettingsScreenModel::updateHandle(const QString &text)
{
    if (m_model && text != m_model->profileDraftForm()->profileHandle())
        m_model->updateProfileHandle(text);
}

void SettingsScreenModel::updateRoleTitle(const QString &text)
{
    if (m_model && text != m_model->profileDraftForm()->profileRoleTitle())
        m_model->updateProfileRoleTitle(text);
}

void SettingsScreenModel::updateStatusLine(const QString &text)
{
    if (m_model && text != m_model->profileDraftForm()->profileStatusLine())
        m_model->updateProfileStatusLine(text);
}

void SettingsScreenModel::removePhoto()
{
    if (m_model)
        m_model->updateProfileAvatarImageData(std::nullopt);
}

void SettingsScreenModel::importPhoto(const QList<QUrl> &urls)
{
    if (!m_model)
        return;
    QPointer<SettingsScreenContext> model = m_model;
    ProfileAvatarImport::handleProfileImageImport(
        ProfileImagePickResult { urls, std::nullopt },
        [model](QByteArray bytes) {
            if (model)
                model->updateProfileAvatarImageData(std::move(bytes));
        },
        [model](QString message) {
            if (model)
                model->rejectProfileAvatarImage(message);
        });
}

void SettingsScreenModel::reportPhotoPickerFailure(const QString &description)
{
    if (m_model)
        m_model->rejectProfileAvatarImage(description);
}

void SettingsScreenModel::saveProfile()
{
    // Return reaches here too; it does nothing while Save is disabled.
    if (m_model && m_profile.value(QStringLiteral("canSave")).toBool())
        m_model->saveProfile();
}

void SettingsScreenModel::submitProfile()
{
    if (m_model && m_model->canSubmitProfile())
        m_model->saveProfile();
}

void SettingsScreenModel::cancelProfileEdits()
{
    if (m_model)
        m_model->resetProfileDrafts();
}

void SettingsScreenModel::signOut()
{
    if (m_model)
        m_model->signOut();
}

void SettingsScreenModel::usePreviewFallback()
{
    if (m_model)
        m_model->usePreviewFallback();
}

void SettingsScreenModel::setPushNotificationsEnabled(bool enabled)
{
    if (!m_model)
        return;
    if (const std::optional<bool> write
        = SettingsPresenter::pushNotificationsWrite(m_model->canManagePushNotifications(), enabled))
        m_model->setPushNotificationsEnabled(*write);
}

} // namespace kavlo

// The type of the model property is complete only here.
#include "moc_SettingsScreenModel.cpp"
