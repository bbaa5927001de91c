#pragma once
//! The texts of the workspace setup gate that follow from the model's values.

#include "KavloCore/Domain/UserProfile.h"

#include <QString>

#include <optional>

namespace kavlo::WorkspaceSetupPresenter {

//! The sentence under the account box. It names the e-mail of the signed-in user, which can
//! differ from the profile e-mail shown in the box above it.
[[nodiscard]] QString accountHelperText(const std::optional<UserProfile> &currentUser);

//! A read-only preview line: `prefix`, then `value`, or `placeholder` while `value` is empty.
//! The value is shown exactly as given (no trimming), so the line always matches what is submitted.
[[nodiscard]] QString previewText(const QString &prefix, const QString &value, const QString &placeholder);

//! The workspace path a create would use ("/your-workspace" until a slug resolves).
[[nodiscard]] QString workspacePathPreview(const QString &resolvedSlug);

//! The token a join would send ("invite-token" until the input resolves to one).
[[nodiscard]] QString inviteTokenPreview(const QString &resolvedJoinToken);

} // namespace kavlo::WorkspaceSetupPresenter
