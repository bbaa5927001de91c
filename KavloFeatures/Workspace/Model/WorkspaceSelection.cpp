/*
 * Checks a remembered workspace ID against the current list by linear search, holding no state.
 */
#include "KavloFeatures/Workspace/Model/WorkspaceSelection.h"

#include <algorithm>

namespace kavlo {

std::optional<QUuid> resolvedSelectedWorkspaceID(
    const QList<Workspace> &workspaces, const std::optional<QUuid> &selectedWorkspaceID)
{
    // Must precede the fallback below, since first() needs a non-empty list.
    if (workspaces.isEmpty())
        return std::nullopt;
    // An unset ID short-circuits here, so the lambda never dereferences an empty optional.
    const bool stillListed = selectedWorkspaceID
        && std::any_of(workspaces.cbegin(), workspaces.cend(),
            [&](const Workspace &workspace) { return workspace.id() == *selectedWorkspaceID; });
    return stillListed ? *selectedWorkspaceID : workspaces.first().id();
}

} // namespace kavlo
