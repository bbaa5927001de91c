/*
 * Converts a membership to and from a flat JSON object in which every field is required.
 */
#include "KavloCore/Domain/WorkspaceMembership.h"

namespace kavlo {

Json toJson(const WorkspaceMembership &membership)
{
    return JsonObjectWriter()
        .field("id", membership.id())
        .field("workspaceID", membership.workspaceID())
        .field("userID", membership.userID())
        .field("role", membership.role)
        .take();
}

template <> WorkspaceMembership fromJson<WorkspaceMembership>(const Json &json)
{
    const JsonObjectReader reader(json);
    const auto id = reader.required<QUuid>("id");
    const auto workspaceID = reader.required<QUuid>("workspaceID");
    const auto userID = reader.required<QUuid>("userID");
    const auto role = reader.required<WorkspaceRole>("role");
    // The three identifiers share one type, so the compiler would not notice two of them swapped;
    // keep the order id, workspace, user.
    return WorkspaceMembership(id, workspaceID, userID, role);
}

} // namespace kavlo
