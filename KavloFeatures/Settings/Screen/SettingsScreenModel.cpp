/*
 * Turns the settings context and its parts into four maps for QML, and passes the page's actions
 * back to the profile form or the context. setContext connects the change signals, most of which
 * end in refresh; that rebuilds all four maps, and publish stores them and announces the ones that
 * differ. Edits do not touch the maps: they go to the form, whose own signals bring the new values
 * back through refresh. The shown flag and the last user id decide when a change of user restarts
 * the drafts.
 */
#include "KavloFeatures/Settings/Screen/SettingsScreenModel.h"

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Account/Model/ProfileDraftForm.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Settings/Model/ProfileAvatarImport.h"
#include "KavloFeatures/Settings/View/SettingsPresenter.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"

#include <utility>

namespace kavlo {

namespace {

// QML reads each row as a map with the keys label and value, in the order the presenter gave them.
QVariantList infoRows(const QList<SettingsInfoRow> &rows)
{
    QVariantList list;
    for (const SettingsInfoRow &row : rows)
        list.append(QVariantMap { { QStringLiteral("label"), row.label }, { QStringLiteral("value"), row.value } });
    return list;
}

// The list also holds conversations of other kinds, so its size cannot stand in for this count.
qsizetype channelCount(const ConversationListModel &conversations)
{
    qsizetype count = 0;
    for (const Conversation &conversation : conversations.conversations()) {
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
    // Setting the same context again must not get past here, as the code below would mark the page
    // as not shown.
    if (context == m_model)
        return;
    // The old context and its parts can live on after the switch, so their connections are cut one
    // by one; otherwise their signals would still run refresh here.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Both values are read while m_model still names the old context; the end of this method
    // compares them with the new one.
    const QString sheetBefore = presentedSheet();
    const bool compactBefore = compactSidebarEnabled();
    m_model = context;
    // A new context starts as not shown: until appeared() runs again, a change of user does not
    // reset its drafts.
    m_isShown = false;
    m_shownUserID.clear();
    if (context) {
        const SettingsScreenParts &parts = context->parts();
        m_connections.append(connect(
            context, &SettingsScreenContext::presentedSheetChanged, this, &SettingsScreenModel::presentedSheetChanged));
        // The loop compiles only while all the listed signals have the same parameter types; a
        // signal with other parameters needs a connect of its own.
        for (const auto signal :
            { &ProfileDraftForm::profileDisplayNameChanged, &ProfileDraftForm::profileHandleChanged,
                &ProfileDraftForm::profileRoleTitleChanged, &ProfileDraftForm::profileStatusLineChanged,
                &ProfileDraftForm::profileEmailChanged, &ProfileDraftForm::profileAvatarImageDataChanged,
                &ProfileDraftForm::profileSaveErrorMessageChanged, &ProfileDraftForm::isSavingProfileChanged })
            m_connections.append(connect(parts.profileForm, signal, this, &SettingsScreenModel::refresh));
        m_connections.append(connect(
            parts.conversations, &ConversationListModel::conversationsChanged, this, &SettingsScreenModel::refresh));
        m_connections.append(connect(parts.administration, &WorkspaceAdministration::memberDirectoryChanged, this,
            &SettingsScreenModel::refresh));
        m_connections.append(
            connect(parts.tasks, &TasksController::projectsChanged, this, &SettingsScreenModel::refresh));
        // This signal has its own handler because it can also mean a new user or another sidebar
        // setting, which refresh does not look at.
        m_connections.append(
            connect(context, &SettingsScreenContext::changed, this, &SettingsScreenModel::contextValuesChanged));
        // Recorded now, so the first notice from the context is not mistaken for a change of user.
        m_shownUserID = context->currentUser() ? uppercaseUUIDString(context->currentUser()->id()) : QString();
    }
    m_compactSidebarEnabled = compactSidebarEnabled();
    // The maps are filled before contextChanged goes out, so a handler that sees isReady turn true
    // already finds the new values.
    refresh();
    emit contextChanged();
    // Going from a context showing "inviteManagement" to one with no sheet emits here; going
    // between two contexts with no sheet does not.
    if (presentedSheet() != sheetBefore)
        emit presentedSheetChanged();
    if (m_compactSidebarEnabled != compactBefore)
        emit compactSidebarEnabledChanged();
}

// Rebuilds everything on any change and leaves it to publish to find out what really differs. The
// parts are dereferenced without a check, so a context has to supply all of them.
void SettingsScreenModel::refresh()
{
    if (!m_model) {
        // Clearing goes through publish too, so a map that held something is announced and one
        // already empty is not.
        publish({}, {}, {}, {});
        return;
    }
    const SettingsScreenContext &model = *m_model;
    const ProfileDraftForm &form = *model.parts().profileForm;
    const QList<UserProfile> &members = model.parts().administration->members();
    const QList<Project> &projects = model.parts().tasks->projects();
    const std::optional<UserProfile> user = model.currentUser();
    const std::optional<QUuid> userID = user ? std::optional<QUuid>(user->id()) : std::nullopt;
    const std::optional<QByteArray> &picture = form.profileAvatarImageData();
    const bool hasPicture = picture.has_value();
    // saveProfile reads canSave back from this map, so renaming or dropping that key would stop
    // saving. Without a picture avatarImageData is an invalid QVariant, which QML sees as
    // undefined; hasAvatar gives a plain bool to test instead.
    const QVariantMap profile {
        { QStringLiteral("displayName"), form.profileDisplayName() },
        { QStringLiteral("handle"), form.profileHandle() },
        { QStringLiteral("roleTitle"), form.profileRoleTitle() },
        { QStringLiteral("statusLine"), form.profileStatusLine() },
        { QStringLiteral("email"), form.profileEmail() },
        { QStringLiteral("avatarImageData"), hasPicture ? QVariant(*picture) : QVariant() },
        { QStringLiteral("hasAvatar"), hasPicture },
        { QStringLiteral("avatarCaption"), SettingsPresenter::avatarCaption(hasPicture) },
        { QStringLiteral("avatarButtonTitle"), SettingsPresenter::avatarButtonTitle(hasPicture) },
        { QStringLiteral("handleHelperText"),
            SettingsPresenter::handleHelperText(
                form.profileDisplayName(), form.profileHandle(), form.profileEmail(), userID) },
        { QStringLiteral("saveError"), form.profileSaveErrorMessage().value_or(QString()) },
        { QStringLiteral("hasSaveError"), form.profileSaveErrorMessage().has_value() },
        { QStringLiteral("isSaving"), form.isSavingProfile() },
        { QStringLiteral("isSigningOut"), model.isSigningOut() },
        { QStringLiteral("canSubmit"), form.canSubmit() },
        { QStringLiteral("canSave"), SettingsPresenter::canSaveProfile(form.canSubmit(), form.hasUnsavedChanges()) },
        { QStringLiteral("canCancel"),
            SettingsPresenter::canCancelProfileEdit(form.hasUnsavedChanges(), form.isSavingProfile()) },
        { QStringLiteral("canSignOut"), model.canSignOut() },
        { QStringLiteral("canSwitchToPreviewFallback"), model.canSwitchToPreviewFallback() },
    };

    // Stays empty when no workspace is selected and also when the selected id is not in the list,
    // so has_value() below means "selected and found".
    std::optional<Workspace> selected;
    for (const Workspace &workspace : model.workspaces()) {
        if (model.selectedWorkspaceID() && workspace.id() == *model.selectedWorkspaceID())
            selected = workspace;
    }
    // The membership comes from the administration part, not from the workspace found above, so
    // the role can be missing while a workspace is selected; the presenter gets both as optionals.
    const std::optional<WorkspaceMembership> membership = model.parts().administration->selectedMembership();
    const std::optional<WorkspaceRole> role
        = membership ? std::optional<WorkspaceRole>(membership->role) : std::nullopt;
    const SettingsPresenter::ActionState admin = SettingsPresenter::workspaceAdminAction(selected.has_value());
    const qsizetype channels = channelCount(*model.parts().conversations);
    const QVariantMap workspace {
        { QStringLiteral("rows"),
            infoRows(SettingsPresenter::workspaceRows(selected, role, members.size(), channels)) },
        { QStringLiteral("showsAdminNotice"), SettingsPresenter::showsAdminNotice(selected.has_value(), role) },
        { QStringLiteral("adminEnabled"), admin.isEnabled },
        { QStringLiteral("adminHelp"), admin.help },
    };

    // Read once, so the switch position and its disabled state rest on the same answer.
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
    // mid() copes with a short list: one member gives one entry, and seven give the first three
    // while memberCount still says 7.
    for (const UserProfile &member : members.mid(0, 3))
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
        { QStringLiteral("memberCount"), int(members.size()) },
        { QStringLiteral("channelCount"), int(channels) },
        { QStringLiteral("workspaceCount"), int(model.workspaces().size()) },
        { QStringLiteral("firstMembers"), firstMembers },
        { QStringLiteral("hasProject"), !projects.isEmpty() },
    };
    // The two project keys exist only when hasProject is true, so QML has to test that first. Only
    // the first project is previewed.
    if (!projects.isEmpty()) {
        onboarding.insert(QStringLiteral("projectName"), projects.first().name);
        onboarding.insert(QStringLiteral("projectSummary"), projects.first().summary);
    }

    publish(profile, workspace, notifications, onboarding);
}

// std::exchange stores the new map and returns the old one for the comparison. When the user types
// a handle, refresh rebuilds four maps, but only the profile map reads the form, so only
// profileChanged is emitted.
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

void SettingsScreenModel::contextValuesChanged()
{
    if (!m_model)
        return;
    // Nobody signed in is the empty string, so signing out counts as a change of user just as
    // switching accounts does.
    const QString userID = m_model->currentUser() ? uppercaseUUIDString(m_model->currentUser()->id()) : QString();
    // Another person (or nobody) while the page is shown: start again from that profile.
    if (userID != m_shownUserID) {
        // The id is recorded even while the page is hidden; no reset is needed then, because
        // appeared() does one when the page comes back.
        m_shownUserID = userID;
        if (m_isShown)
            m_model->parts().profileForm->resetDrafts();
    }
    // Runs after the reset, so the published profile is built from the restarted drafts.
    refresh();
    const bool compact = m_model->compactSidebarEnabled();
    // The context's notice does not say what changed, so the last announced value decides: false
    // stored and true now emits once, and the next notice with true stays silent.
    if (std::exchange(m_compactSidebarEnabled, compact) != compact)
        emit compactSidebarEnabledChanged();
}

bool SettingsScreenModel::compactSidebarEnabled() const
{
    return m_model && m_model->compactSidebarEnabled();
}

// Only the context is written. m_compactSidebarEnabled must stay as it is here, or
// contextValuesChanged would find no difference and not announce the change.
void SettingsScreenModel::setCompactSidebarEnabled(bool enabled)
{
    if (m_model)
        m_model->setCompactSidebarEnabled(enabled);
}

// No signal is emitted here: the context's own presentedSheetChanged is connected to this object's
// signal in setContext.
void SettingsScreenModel::setPresentedSheet(const QString &sheet)
{
    if (m_model)
        m_model->setPresentedSheet(sheet);
}

int SettingsScreenModel::cardGridColumnCount(qreal availableWidth) const
{
    return SettingsPresenter::cardGridColumnCount(availableWidth);
}

// From here until disappeared(), a change of user resets the drafts at once.
void SettingsScreenModel::appeared()
{
    m_isShown = true;
    if (m_model)
        m_model->parts().profileForm->resetDrafts();
}

void SettingsScreenModel::disappeared()
{
    // Cleared before the sheet closes, so a notice from the context during that step already finds
    // the page hidden.
    m_isShown = false;
    // The page's sheets leave with it.
    setPresentedSheet(QString());
    // The saving state is read at the moment of leaving, since a reset during a save would replace
    // the drafts being saved.
    if (m_model && SettingsPresenter::resetsDraftsOnLeave(m_model->parts().profileForm->isSavingProfile()))
        m_model->parts().profileForm->resetDrafts();
}

// The profile operations fetch the form through here, so their one null check also covers having
// no context.
ProfileDraftForm *SettingsScreenModel::profileForm() const
{
    return m_model ? m_model->parts().profileForm : nullptr;
}

// Text equal to the draft stops here. After an edit the profile map is published again, and a
// field bound to it may report the same text back; without the check that echo would reach the
// form as another edit. The three methods below keep the same guard.
void SettingsScreenModel::updateDisplayName(const QString &text)
{
    if (ProfileDraftForm *form = profileForm(); form && text != form->profileDisplayName())
        form->updateDisplayName(text);
}

void SettingsScreenModel::updateHandle(const QString &text)
{
    if (ProfileDraftForm *form = profileForm(); form && text != form->profileHandle())
        form->updateHandle(text);
}

void SettingsScreenModel::updateRoleTitle(const QString &text)
{
    if (ProfileDraftForm *form = profileForm(); form && text != form->profileRoleTitle())
        form->updateRoleTitle(text);
}

void SettingsScreenModel::updateStatusLine(const QString &text)
{
    if (ProfileDraftForm *form = profileForm(); form && text != form->profileStatusLine())
        form->updateStatusLine(text);
}

// nullopt means no picture. An empty byte array would not do, because refresh takes any present
// value as a picture and would set hasAvatar to true.
void SettingsScreenModel::removePhoto()
{
    if (ProfileDraftForm *form = profileForm())
        form->updateAvatarImageData(std::nullopt);
}

// The import runs before this returns and calls at most one of the two callbacks: the first for
// usable bytes, the second with the text of a refusal. An empty list calls neither, so a cancelled
// pick leaves the draft alone.
void SettingsScreenModel::importPhoto(const QList<QUrl> &urls)
{
    QPointer<ProfileDraftForm> form = profileForm();
    if (!form)
        return;
    // The error field stays empty because a failure of the picker itself arrives through
    // reportPhotoPickerFailure.
    ProfileAvatarImport::handleProfileImageImport(
        ProfileImagePickResult { urls, std::nullopt },
        [form](QByteArray bytes) {
            if (form)
                form->updateAvatarImageData(std::move(bytes));
        },
        [form](QString message) {
            if (form)
                form->rejectAvatarImage(message);
        });
}

// Ends in the same form call as a refused image in importPhoto, so both kinds of failure are
// reported in one way.
void SettingsScreenModel::reportPhotoPickerFailure(const QString &description)
{
    if (ProfileDraftForm *form = profileForm())
        form->rejectAvatarImage(description);
}

// Tests the canSave value last published, the same one QML reads, instead of working it out again.
// Without a context the map is empty and the missing key reads as false.
void SettingsScreenModel::saveProfile()
{
    // Return reaches here too; it does nothing while Save is disabled.
    if (ProfileDraftForm *form = profileForm(); form && m_profile.value(QStringLiteral("canSave")).toBool())
        form->save();
}

// Asks canSubmit alone, whereas canSave also takes unsaved changes into account, so valid drafts
// nobody has edited can still be submitted here.
void SettingsScreenModel::submitProfile()
{
    if (ProfileDraftForm *form = profileForm(); form && form->canSubmit())
        form->save();
}

void SettingsScreenModel::cancelProfileEdits()
{
    if (ProfileDraftForm *form = profileForm())
        form->resetDrafts();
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
    // The condition tests whether the presenter returned a value, not whether that value is true:
    // an answer of false is still written and switches notifications off, while an empty one
    // writes nothing.
    if (const std::optional<bool> write
        = SettingsPresenter::pushNotificationsWrite(m_model->canManagePushNotifications(), enabled))
        m_model->setPushNotificationsEnabled(*write);
}

} // namespace kavlo

// The type of the model property is complete only here.
#include "moc_SettingsScreenModel.cpp"
