#pragma once
//! Which of the signed-in user's workspaces start-up opens.

#include "KavloCore/Domain/Workspace.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace kavlo {

//! The workspace that was open, while the user still belongs to it; else the first listed one;
//! none when the list is empty.
[[nodiscard]] std::optional<QUuid> resolvedSelectedWorkspaceID(
    const QList<Workspace> &workspaces, const std::optional<QUuid> &selectedWorkspaceID);

} // namespace kavlo
