/*
 * Converts a member to and from JSON with the whole profile nested inside, so the profile's own
 * identifier is written as well.
 */
#include "KavloCore/Domain/WorkspaceMember.h"

namespace kavlo {

Json toJson(const WorkspaceMember &member)
{
    return JsonObjectWriter()
        .field("id", member.id())
        .field("profile", member.profile)
        .field("role", member.role)
        .take();
}

template <> WorkspaceMember fromJson<WorkspaceMember>(const Json &json)
{
    const JsonObjectReader reader(json);
    const auto id = reader.required<QUuid>("id");
    auto profile = reader.required<UserProfile>("profile");
    const auto role = reader.required<WorkspaceRole>("role");
    // Uses the private constructor, open here through friendship; the public one would replace the
    // stored id with the profile's.
    return WorkspaceMember(id, std::move(profile), role);
}

} // namespace kavlo
