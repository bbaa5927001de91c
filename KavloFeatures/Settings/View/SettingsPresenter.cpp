/*
 * Turns plain values into the wording and the yes-or-no decisions of the settings views. The
 * functions keep no state and call no model, so the same arguments give the same answer.
 * SettingsScreenState calls them on each refresh to fill its maps, and again when the page is left
 * or the push switch is flipped.
 */
#include "KavloFeatures/Settings/View/SettingsPresenter.h"

#include "KavloCore/Input/UserProfileHandleFormatter.h"

#include <cmath>

namespace kavlo {

QString SettingsPresenter::handleHelperText(
    const QString &displayName, const QString &handle, const QString &email, const std::optional<QUuid> &currentUserID)
{
    // Emptiness is tested after normalising, so a typed handle that normalises to nothing also
    // falls back to the suggestion.
    QString shown = UserProfileHandleFormatter::normalize(handle);
    if (shown.isEmpty()) {
        // QUuid() is the all-zero id, so a signed-out draft still suggests "@00000000".
        shown = UserProfileHandleFormatter::suggested(displayName, email, currentUserID.value_or(QUuid()));
    }
    return QStringLiteral("This appears as %1 in your workspace.").arg(shown);
}

QString SettingsPresenter::pushNotificationsHelpText(
    bool isPreviewMode, bool supportsNotifications, KavloAppPhase phase)
{
    // The order decides the text: in preview mode the first reason wins, even if notifications are
    // unsupported and the phase is not ready.
    if (isPreviewMode)
        return QStringLiteral("Preview Data cannot register this computer for production push notifications.");
    if (!supportsNotifications)
        return QStringLiteral("Push registration is unavailable in this temporary app state.");
    if (phase != KavloAppPhase::ready)
        return QStringLiteral("Sign in and open a workspace before changing push delivery.");
    return QStringLiteral("Register or disable this computer for workspace push delivery.");
}

bool SettingsPresenter::pushNotificationsShown(bool canManagePushNotifications, bool pushNotificationsEnabled)
{
    return canManagePushNotifications && pushNotificationsEnabled;
}

std::optional<bool> SettingsPresenter::pushNotificationsWrite(bool canManagePushNotifications, bool newValue)
{
    // No value differs from false: the caller tests whether a value is present, so switching off
    // is still written.
    if (!canManagePushNotifications)
        return std::nullopt;
    return newValue;
}

qreal SettingsPresenter::cardGridMinimumWidth(int columnCount)
{
    // There is one gap fewer than columns: two need 2 * 300 + 16 = 616, three need 3 * 300 + 2 *
    // 16 = 932.
    return columnCount * cardColumnMinimumWidth + (columnCount - 1) * cardColumnSpacing;
}

int SettingsPresenter::cardGridColumnCount(qreal availableWidth)
{
    // Not finite (an unlaid-out item) reads as too narrow: one column.
    for (const int columns : { 3, 2 }) {
        // Widest first, so 932 gives three columns, 931 gives two and 615 falls through to one.
        // Without the finite test an infinite width would give three.
        if (std::isfinite(availableWidth) && availableWidth >= cardGridMinimumWidth(columns))
            return columns;
    }
    return 1;
}

QList<SettingsInfoRow> SettingsPresenter::workspaceRows(const std::optional<Workspace> &selectedWorkspace,
    const std::optional<WorkspaceRole> &role, qsizetype memberCount, qsizetype channelCount)
{
    // A missing role is shown as member, the same fallback showsAdminNotice uses, so the card and
    // the notice agree.
    return {
        { QStringLiteral("Workspace"), selectedWorkspace ? selectedWorkspace->name : QStringLiteral("Unavailable") },
        { QStringLiteral("Role"), title(role.value_or(WorkspaceRole::member)) },
        { QStringLiteral("Members"), QString::number(memberCount) },
        { QStringLiteral("Channels"), QString::number(channelCount) },
    };
}

bool SettingsPresenter::showsAdminNotice(bool hasSelectedWorkspace, const std::optional<WorkspaceRole> &role)
{
    return hasSelectedWorkspace && role.value_or(WorkspaceRole::member) == WorkspaceRole::member;
}

SettingsPresenter::ActionState SettingsPresenter::workspaceAdminAction(bool hasSelectedWorkspace)
{
    if (!hasSelectedWorkspace)
        return { false, QStringLiteral("Select a workspace first") };
    return { true, QStringLiteral("Open workspace admin") };
}

QString SettingsPresenter::avatarCaption(bool hasPicture)
{
    return hasPicture ? QStringLiteral("Ready to save with your profile.")
                      : QStringLiteral("Shown in your sidebar and teammate profile.");
}

QString SettingsPresenter::avatarButtonTitle(bool hasPicture)
{
    return hasPicture ? QStringLiteral("Change photo") : QStringLiteral("Choose photo");
}

bool SettingsPresenter::canSaveProfile(bool canSubmitProfile, bool hasUnsavedProfileChanges)
{
    return canSubmitProfile && hasUnsavedProfileChanges;
}

bool SettingsPresenter::canCancelProfileEdit(bool hasUnsavedProfileChanges, bool isSavingProfile)
{
    return hasUnsavedProfileChanges && !isSavingProfile;
}

bool SettingsPresenter::resetsDraftsOnLeave(bool isSavingProfile)
{
    return !isSavingProfile;
}

} // namespace kavlo
