/*
 * Mirrors the application model into four maps for QML and passes the user's actions back to it.
 * Signals from the model, its profile draft form and its conversation list lead to refresh, which
 * rebuilds all the maps and emits changed only if one differs. Actions do not touch the maps: they
 * call the model, whose signals bring the result back through refresh. The presented sheet lives
 * in a SettingsSheetChoice owned by the model, so several states over one model share it. The page
 * is expected to call appeared and disappeared in pairs, since they decide when drafts are reset.
 */
#include "KavloFeatures/Settings/View/SettingsScreenState.h"

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Account/Model/ProfileDraftForm.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Settings/Model/ProfileAvatarImport.h"
#include "KavloFeatures/Settings/View/SettingsPresenter.h"

namespace kavlo {

namespace {

QVariantList infoRows(const QList<SettingsInfoRow> &rows)
{
    // The order of the rows is kept, so the view shows them as the presenter listed them.
    QVariantList list;
    for (const SettingsInfoRow &row : rows)
        list.append(QVariantMap { { QStringLiteral("label"), row.label }, { QStringLiteral("value"), row.value } });
    return list;
}

// Counts only conversations of the channel kind; any other kind in the same list is passed over.
// The list is walked anew on each call, so the number cannot lag behind the model.
qsizetype channelCount(const KavloAppModel &model)
{
    qsizetype count = 0;
    for (const Conversation &conversation : model.conversations()->conversations()) {
        if (conversation.kind == ConversationKind::channel)
            ++count;
    }
    return count;
}

} // namespace

SettingsSheetChoice::SettingsSheetChoice(QObject *parent)
    : QObject(parent)
{
    // The lookup in of() finds the object by this name. If the two strings differed, each call
    // would create another choice and the views would stop sharing one.
    setObjectName(QStringLiteral("settingsSheetChoice"));
}

SettingsSheetChoice &SettingsSheetChoice::of(KavloAppModel &model)
{
    // Only direct children are searched, so an object of the same name deeper in the tree is not
    // picked up. A new choice gets the model as its parent, which deletes it; the returned
    // reference is therefore valid no longer than the model.
    auto *existing
        = model.findChild<SettingsSheetChoice *>(QStringLiteral("settingsSheetChoice"), Qt::FindDirectChildrenOnly);
    return existing ? *existing : *new SettingsSheetChoice(&model);
}

void SettingsSheetChoice::setSheet(const QString &sheet)
{
    // Setting the sheet already shown emits nothing, so a binding that writes back what it has
    // just read does not loop.
    if (sheet == m_sheet)
        return;
    m_sheet = sheet;
    emit sheetChanged();
}

SettingsScreenState::SettingsScreenState(KavloAppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_sheetChoice(&SettingsSheetChoice::of(model))
{
    // The choice's signal is forwarded as this object's own, so a sheet set through another state
    // over the same model also updates QML here.
    connect(m_sheetChoice, &SettingsSheetChoice::sheetChanged, this, &SettingsScreenState::presentedSheetChanged);
    // The braced list needs signals of one class with one signature, because its element type is
    // deduced from them. A signal with other parameters needs a connect call of its own.
    for (const auto signal : { &ProfileDraftForm::profileDisplayNameChanged, &ProfileDraftForm::profileHandleChanged,
             &ProfileDraftForm::profileRoleTitleChanged, &ProfileDraftForm::profileStatusLineChanged,
             &ProfileDraftForm::profileEmailChanged, &ProfileDraftForm::profileAvatarImageDataChanged,
             &ProfileDraftForm::profileSaveErrorMessageChanged, &ProfileDraftForm::isSavingProfileChanged })
        connect(model.profileDraftForm(), signal, this, &SettingsScreenState::refresh);
    for (const auto signal : { &KavloAppModel::isSigningOutChanged, &KavloAppModel::appPhaseChanged,
             &KavloAppModel::serviceModeChanged, &KavloAppModel::liveConfigurationChanged,
             &KavloAppModel::workspacesChanged, &KavloAppModel::selectedWorkspaceIDChanged,
             &KavloAppModel::membershipsChanged, &KavloAppModel::membersChanged, &KavloAppModel::projectsChanged,
             &KavloAppModel::pushNotificationsEnabledChanged })
        connect(&model, signal, this, &SettingsScreenState::refresh);
    // This setting is in none of the four maps, so it is forwarded directly; refresh would see no
    // difference and stay silent.
    connect(
        &model, &KavloAppModel::compactSidebarEnabledChanged, this, &SettingsScreenState::compactSidebarEnabledChanged);
    // A change of user gets its own slot instead of refresh, because it may have to reset the
    // drafts first.
    connect(&model, &KavloAppModel::currentUserChanged, this, &SettingsScreenState::currentUserChanged);
    connect(model.conversations(), &ConversationListModel::conversationsChanged, this, &SettingsScreenState::refresh);
    // Recorded at the start, so that a later change signal for the same user is not taken for a
    // switch to another person.
    m_shownUserID = model.currentUser() ? uppercaseUUIDString(model.currentUser()->id()) : QString();
    refresh();
}

SettingsScreenState::~SettingsScreenState() = default;

void SettingsScreenState::refresh()
{
    // The pointer clears itself when the model is destroyed. The maps then keep their last
    // content.
    if (!m_model)
        return;
    const KavloAppModel &model = *m_model;
    const std::optional<UserProfile> &user = model.currentUser();
    const std::optional<QUuid> userID = user ? std::optional<QUuid>(user->id()) : std::nullopt;
    const std::optional<QByteArray> &picture = model.profileDraftForm()->profileAvatarImageData();
    // A picture counts as present when the optional holds a value, even if its bytes are empty.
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
    // With no selected id, or one that matches no workspace in the list, this stays empty: the
    // card then reads "Unavailable" and the admin action is disabled.
    for (const Workspace &workspace : model.workspaces()) {
        if (model.selectedWorkspaceID() && workspace.id() == *model.selectedWorkspaceID())
            selected = workspace;
    }
    const std::optional<WorkspaceMembership> membership = model.selectedMembership();
    const std::optional<WorkspaceRole> role
        = membership ? std::optional<WorkspaceRole>(membership->role) : std::nullopt;
    const SettingsPresenter::ActionState admin = SettingsPresenter::workspaceAdminAction(selected.has_value());
    // Counted once and used for both the workspace card and the onboarding map, so the two show
    // the same number.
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
    // Asking for three from a shorter list is fine: mid returns what there is, so two members give
    // two entries and none gives an empty list.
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
    // Calling first() on an empty list is not allowed, hence the test. Without a project the two
    // keys are absent, so QML should look at hasProject before reading them.
    if (!model.projects().isEmpty()) {
        onboarding.insert(QStringLiteral("projectName"), model.projects().first().name);
        onboarding.insert(QStringLiteral("projectSummary"), model.projects().first().summary);
    }

    // Maps compare by value, so a model signal that alters nothing shown here causes no update in
    // QML.
    if (profile == m_profile && workspace == m_workspace && notifications == m_notifications
        && onboarding == m_onboarding)
        return;
    // All four are stored before the single signal, so a handler that reads several of them sees
    // one consistent set.
    m_profile = profile;
    m_workspace = workspace;
    m_notifications = notifications;
    m_onboarding = onboarding;
    emit changed();
}

void SettingsScreenState::currentUserChanged()
{
    if (!m_model)
        return;
    // Only the id is compared: when the same user's profile changes, the drafts being edited are
    // left alone. An empty string stands for nobody signed in.
    const QString userID = m_model->currentUser() ? uppercaseUUIDString(m_model->currentUser()->id()) : QString();
    // Another person (or nobody) while the page is shown: start again from that profile.
    if (userID != m_shownUserID) {
        // Stored before the reset and also while the page is hidden. A hidden page needs no reset
        // here, because appeared() does one.
        m_shownUserID = userID;
        if (m_isShown)
            m_model->resetProfileDrafts();
    }
    // Needed even when no draft changed, since the suggested handle can depend on the user id.
    refresh();
}

bool SettingsScreenState::compactSidebarEnabled() const
{
    return m_model && m_model->compactSidebarEnabled();
}

void SettingsScreenState::setCompactSidebarEnabled(bool enabled)
{
    if (m_model)
        m_model->setCompactSidebarEnabled(enabled);
}

void SettingsScreenState::setPresentedSheet(const QString &sheet)
{
    // No signal is emitted here; it arrives through the connection to the choice. The choice dies
    // with the model, so its pointer is checked as well.
    if (m_sheetChoice)
        m_sheetChoice->setSheet(sheet);
}

int SettingsScreenState::cardGridColumnCount(qreal availableWidth) const
{
    return SettingsPresenter::cardGridColumnCount(availableWidth);
}

void SettingsScreenState::appeared()
{
    m_isShown = true;
    if (m_model)
        m_model->resetProfileDrafts();
}

void SettingsScreenState::disappeared()
{
    m_isShown = false;
    // The page's sheets leave with it.
    setPresentedSheet(QString());
    if (m_model && SettingsPresenter::resetsDraftsOnLeave(m_model->profileDraftForm()->isSavingProfile()))
        m_model->resetProfileDrafts();
}

void SettingsScreenState::updateDisplayName(const QString &text)
{
    // Text equal to the draft stops here, so a field that reports the value it was just given does
    // not reach the model as an edit. The other text drafts follow the same rule.
    if (m_model && text != m_model->profileDraftForm()->profileDisplayName())
        m_model->updateProfileDisplayName(text);
}

void SettingsScreenState::updateHandle(const QString &text)
{
    if (m_model && text != m_model->profileDraftForm()->profileHandle())
        m_model->updateProfileHandle(text);
}

void SettingsScreenState::updateRoleTitle(const QString &text)
{
    if (m_model && text != m_model->profileDraftForm()->profileRoleTitle())
        m_model->updateProfileRoleTitle(text);
}

void SettingsScreenState::updateStatusLine(const QString &text)
{
    if (m_model && text != m_model->profileDraftForm()->profileStatusLine())
        m_model->updateProfileStatusLine(text);
}

void SettingsScreenState::removePhoto()
{
    if (m_model)
        m_model->updateProfileAvatarImageData(std::nullopt);
}

void SettingsScreenState::importPhoto(const QList<QUrl> &urls)
{
    if (!m_model)
        return;
    // The callbacks hold their own guarded pointer to the model and not this object. They can run
    // after this state is gone, and do nothing once the model is gone.
    QPointer<KavloAppModel> model = m_model;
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

void SettingsScreenState::reportPhotoPickerFailure(const QString &description)
{
    // Takes the same route as a failed import, so both kinds of failure are reported through one
    // model call.
    if (m_model)
        m_model->rejectProfileAvatarImage(description);
}

void SettingsScreenState::saveProfile()
{
    // Return reaches here too; it does nothing while Save is disabled.
    if (m_model && m_profile.value(QStringLiteral("canSave")).toBool())
        m_model->saveProfile();
}

void SettingsScreenState::submitProfile()
{
    // Asks the model directly and, unlike saveProfile(), does not require unsaved changes, so a
    // profile that is already valid can be submitted unedited.
    if (m_model && m_model->canSubmitProfile())
        m_model->saveProfile();
}

void SettingsScreenState::cancelProfileEdits()
{
    if (m_model)
        m_model->resetProfileDrafts();
}

void SettingsScreenState::signOut()
{
    if (m_model)
        m_model->signOut();
}

void SettingsScreenState::usePreviewFallback()
{
    if (m_model)
        m_model->usePreviewFallback();
}

void SettingsScreenState::setPushNotificationsEnabled(bool enabled)
{
    if (!m_model)
        return;
    // The condition tests whether a value is present, not what it is: false passes and turns push
    // off, while no value leaves the model untouched.
    if (const std::optional<bool> write
        = SettingsPresenter::pushNotificationsWrite(m_model->canManagePushNotifications(), enabled))
        m_model->setPushNotificationsEnabled(*write);
}

} // namespace kavlo
