/*
 * Writes a profile draft to JSON and reads it back under the same five keys.
 */
#include "KavloCore/Domain/ProfileUpdateDraft.h"

namespace kavlo {

Json toJson(const ProfileUpdateDraft &draft)
{
    return JsonObjectWriter()
        .field("displayName", draft.displayName)
        .field("handle", draft.handle)
        .field("roleTitle", draft.roleTitle)
        .field("statusLine", draft.statusLine)
        .field("avatarImageData", draft.avatarImageData)
        .take();
}

template <> ProfileUpdateDraft fromJson<ProfileUpdateDraft>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Reading into locals fixes the order, so a bad displayName is reported before a bad handle.
    auto displayName = reader.required<QString>("displayName");
    auto handle = reader.required<QString>("handle");
    // From here on a missing key is no error: the field stays nullopt, which remains distinct from
    // an empty text.
    auto roleTitle = reader.optional<QString>("roleTitle");
    auto statusLine = reader.optional<QString>("statusLine");
    auto avatarImageData = reader.optional<QByteArray>("avatarImageData");
    return ProfileUpdateDraft(std::move(displayName), std::move(handle), std::move(roleTitle), std::move(statusLine),
        std::move(avatarImageData));
}

} // namespace kavlo
