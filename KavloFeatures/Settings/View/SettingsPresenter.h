#pragma once
//! The texts and rules of the settings screen and the profile gate, worked out from plain values so
//! the views only lay them out.

#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

//! One label and value of the workspace card; labels of one list are distinct.
struct SettingsInfoRow {
    QString label;
    QString value;

    friend bool operator==(const SettingsInfoRow &, const SettingsInfoRow &) = default;
};

namespace SettingsPresenter {

//! "This appears as @handle in your workspace.": the typed handle normalised, or, while that is
//! empty, the handle suggested from the name, the e-mail or the user id (all zeros without a user).
[[nodiscard]] QString handleHelperText(
    const QString &displayName, const QString &handle, const QString &email, const std::optional<QUuid> &currentUserID);

//! Why push delivery can or cannot be changed here; the first reason that applies.
[[nodiscard]] QString pushNotificationsHelpText(bool isPreviewMode, bool supportsNotifications, KavloAppPhase phase);

//! The push switch shows off whenever it cannot be used.
[[nodiscard]] bool pushNotificationsShown(bool canManagePushNotifications, bool pushNotificationsEnabled);

//! The value to store for a flip of the push switch, or none when the switch cannot be used and
//! the write is ignored.
[[nodiscard]] std::optional<bool> pushNotificationsWrite(bool canManagePushNotifications, bool newValue);

//! The preference cards stand in as many columns of at least 300 (16 apart) as fit the width,
//! three at most, one at least.
inline constexpr qreal cardColumnMinimumWidth = 300;
inline constexpr qreal cardColumnSpacing = 16;
[[nodiscard]] qreal cardGridMinimumWidth(int columnCount);
[[nodiscard]] int cardGridColumnCount(qreal availableWidth);

//! Workspace, Role, Members and Channels.
[[nodiscard]] QList<SettingsInfoRow> workspaceRows(const std::optional<Workspace> &selectedWorkspace,
    const std::optional<WorkspaceRole> &role, qsizetype memberCount, qsizetype channelCount);

//! Members of a selected workspace are told that invites and archives are for owners and admins.
[[nodiscard]] bool showsAdminNotice(bool hasSelectedWorkspace, const std::optional<WorkspaceRole> &role);

struct ActionState {
    bool isEnabled = false;
    QString help;

    friend bool operator==(const ActionState &, const ActionState &) = default;
};

//! "Workspace admin" needs a workspace, for every role: the sheet applies the role rules itself.
[[nodiscard]] ActionState workspaceAdminAction(bool hasSelectedWorkspace);

[[nodiscard]] QString avatarCaption(bool hasPicture);
[[nodiscard]] QString avatarButtonTitle(bool hasPicture);

[[nodiscard]] bool canSaveProfile(bool canSubmitProfile, bool hasUnsavedProfileChanges);
[[nodiscard]] bool canCancelProfileEdit(bool hasUnsavedProfileChanges, bool isSavingProfile);

//! Leaving settings drops unsaved edits, except the drafts of a save in progress.
[[nodiscard]] bool resetsDraftsOnLeave(bool isSavingProfile);

} // namespace SettingsPresenter

} // namespace kavlo
