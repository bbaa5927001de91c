#pragma once
//! One person as the system knows them: the signed-in user or a workspace member.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

// The value holds what its producer gave it: handles are normalised by UserProfileHandleFormatter
// before they get here, never by this type.
class UserProfile final {
public:
    UserProfile(QUuid id, QString displayName, QString handle, QString email, QString roleTitle, QString avatarSymbol,
        std::optional<QByteArray> avatarImageData, QString statusLine, bool isProfileComplete);
    //! Without an avatar image.
    UserProfile(QUuid id, QString displayName, QString handle, QString email, QString roleTitle, QString avatarSymbol,
        QString statusLine, bool isProfileComplete);

    //! The user; fixed for the life of the value.
    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }

    QString displayName;
    //! "@" and lower-case ASCII when made by the handle rules.
    QString handle;
    QString email;
    //! Free text, not the workspace role.
    QString roleTitle;
    //! The symbol image drawn when there is no avatar image.
    QString avatarSymbol;
    //! Encoded image bytes. Absent and empty are different values.
    std::optional<QByteArray> avatarImageData;
    QString statusLine;
    bool isProfileComplete;

    friend bool operator==(const UserProfile &a, const UserProfile &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.displayName, b.displayName, a.handle, b.handle, a.email, b.email,
            a.roleTitle, b.roleTitle, a.avatarSymbol, b.avatarSymbol, a.avatarImageData, b.avatarImageData,
            a.statusLine, b.statusLine, a.isProfileComplete, b.isProfileComplete);
    }

private:
    QUuid m_id;
};

inline size_t qHash(const UserProfile &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.displayName, v.handle, v.email, v.roleTitle, v.avatarSymbol, v.avatarImageData,
        v.statusLine, v.isProfileComplete);
}

[[nodiscard]] Json toJson(const UserProfile &profile);
template <> UserProfile fromJson<UserProfile>(const Json &json);

} // namespace kavlo
