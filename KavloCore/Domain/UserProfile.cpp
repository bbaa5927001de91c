/*
 * Builds user profiles and converts them to and from JSON. Decoding reads each key into a local
 * and then calls the full constructor, which the shorter constructor also ends in, so there is one
 * place where the fields are set. The JSON keys match the member names; renaming a key on one side
 * only breaks the round trip.
 */
#include "KavloCore/Domain/UserProfile.h"

namespace kavlo {

// The identifier comes last in this list because m_id is declared after the public fields, and C++
// initialises members in declaration order whatever the list says.
UserProfile::UserProfile(QUuid id, QString displayName, QString handle, QString email, QString roleTitle,
    QString avatarSymbol, std::optional<QByteArray> avatarImageData, QString statusLine, bool isProfileComplete)
    : displayName(std::move(displayName))
    , handle(std::move(handle))
    , email(std::move(email))
    , roleTitle(std::move(roleTitle))
    , avatarSymbol(std::move(avatarSymbol))
    , avatarImageData(std::move(avatarImageData))
    , statusLine(std::move(statusLine))
    , isProfileComplete(isProfileComplete)
    , m_id(id)
{
}

// Delegates with std::nullopt, so a profile made this way has no image at all, which does not
// compare equal to one with empty image bytes.
UserProfile::UserProfile(QUuid id, QString displayName, QString handle, QString email, QString roleTitle,
    QString avatarSymbol, QString statusLine, bool isProfileComplete)
    : UserProfile(id, std::move(displayName), std::move(handle), std::move(email), std::move(roleTitle),
        std::move(avatarSymbol), std::nullopt, std::move(statusLine), isProfileComplete)
{
}

Json toJson(const UserProfile &profile)
{
    return JsonObjectWriter()
        .field("id", profile.id())
        .field("displayName", profile.displayName)
        .field("handle", profile.handle)
        .field("email", profile.email)
        .field("roleTitle", profile.roleTitle)
        .field("avatarSymbol", profile.avatarSymbol)
        .field("avatarImageData", profile.avatarImageData)
        .field("statusLine", profile.statusLine)
        .field("isProfileComplete", profile.isProfileComplete)
        .take();
}

template <> UserProfile fromJson<UserProfile>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Read in field order so the first failure reported is the first bad field.
    auto id = reader.required<QUuid>("id");
    auto displayName = reader.required<QString>("displayName");
    auto handle = reader.required<QString>("handle");
    auto email = reader.required<QString>("email");
    auto roleTitle = reader.required<QString>("roleTitle");
    auto avatarSymbol = reader.required<QString>("avatarSymbol");
    // The one field read as optional; the bytes travel as base-64 text.
    auto avatarImageData = reader.optional<QByteArray>("avatarImageData");
    auto statusLine = reader.required<QString>("statusLine");
    auto isProfileComplete = reader.required<bool>("isProfileComplete");
    // Reading inside this call would lose the field order, because C++ does not fix the order in
    // which call arguments are evaluated.
    return UserProfile(id, std::move(displayName), std::move(handle), std::move(email), std::move(roleTitle),
        std::move(avatarSymbol), std::move(avatarImageData), std::move(statusLine), isProfileComplete);
}

} // namespace kavlo
