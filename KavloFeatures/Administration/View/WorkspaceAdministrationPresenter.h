#pragma once
//! The rules the workspace administration sheet shows: invite values, member lines and role controls.

#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloCore/Domain/WorkspaceRole.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavlo {

//! A member's role control: a picker over `options`, or a fixed pill reading `title`.
struct MemberRoleControl {
    bool isPicker = false;
    QList<WorkspaceRole> options;
    //! The member's current role as "Owner", "Admin" or "Member".
    QString title;
    //! "Role for <name>", read by assistive technology for the picker.
    QString accessibilityLabel;

    friend bool operator==(const MemberRoleControl &, const MemberRoleControl &) = default;
};

namespace WorkspaceAdministrationPresenter {

//! An invite link or token fit to copy: trimmed of white space and line breaks; none when nothing
//! is left. The copy buttons are enabled exactly when this is present.
[[nodiscard]] std::optional<QString> normalizedInviteValue(const std::optional<QString> &value);

//! A member's second line: the trimmed handle, then " • " and the trimmed e-mail when there is one.
[[nodiscard]] QString secondaryMetadata(const UserProfile &profile);

//! The member's role as the sheet knows it: the entry of `members` with the member's id, else the
//! role carried by the row's own copy.
[[nodiscard]] WorkspaceRole currentRole(const WorkspaceMember &member, const QList<WorkspaceMember> &members);

//! A picker over the roles `viewerRole` may give `member` (`WorkspacePermissionRules::roleOptions`,
//! read with the member's role and the owners in `members`) for owner and admin viewers when there
//! are at least two to choose from; the fixed role title otherwise.
[[nodiscard]] MemberRoleControl memberRoleControl(const std::optional<WorkspaceRole> &viewerRole,
    const WorkspaceMember &member, const QList<WorkspaceMember> &members);

//! The role change to ask the model for when the picker is set to `chosen`; none when the member
//! already has that role.
[[nodiscard]] std::optional<WorkspaceRole> roleChangeRequest(
    const WorkspaceMember &member, const QList<WorkspaceMember> &members, WorkspaceRole chosen);

//! Whether opening the sheet (or selecting another workspace) asks for the invite token: only for
//! owners and admins, and only when no token is loaded or the last request failed.
[[nodiscard]] bool shouldRequestInviteToken(
    const std::optional<WorkspaceRole> &viewerRole, bool hasInviteToken, bool hasInviteTokenError);

} // namespace WorkspaceAdministrationPresenter

} // namespace kavlo
