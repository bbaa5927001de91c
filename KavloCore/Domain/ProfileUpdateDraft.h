#pragma once
//! What the profile editor submits for the signed-in user.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavlo {

// Each backend decides what an absent field means when it applies the draft; the draft only
// carries what the user entered.
struct ProfileUpdateDraft final {
    ProfileUpdateDraft(QString displayName, QString handle, std::optional<QString> roleTitle = std::nullopt,
        std::optional<QString> statusLine = std::nullopt, std::optional<QByteArray> avatarImageData = std::nullopt)
        : displayName(std::move(displayName))
        , handle(std::move(handle))
        , roleTitle(std::move(roleTitle))
        , statusLine(std::move(statusLine))
        , avatarImageData(std::move(avatarImageData))
    {
    }

    QString displayName;
    QString handle;
    std::optional<QString> roleTitle;
    std::optional<QString> statusLine;
    std::optional<QByteArray> avatarImageData;

    friend bool operator==(const ProfileUpdateDraft &a, const ProfileUpdateDraft &b)
    {
        return fieldsEqual(a.displayName, b.displayName, a.handle, b.handle, a.roleTitle, b.roleTitle, a.statusLine,
            b.statusLine, a.avatarImageData, b.avatarImageData);
    }
};

inline size_t qHash(const ProfileUpdateDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.displayName, v.handle, v.roleTitle, v.statusLine, v.avatarImageData);
}

[[nodiscard]] Json toJson(const ProfileUpdateDraft &draft);
template <> ProfileUpdateDraft fromJson<ProfileUpdateDraft>(const Json &json);

} // namespace kavlo
