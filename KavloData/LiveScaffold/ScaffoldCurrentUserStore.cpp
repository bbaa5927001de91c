/*
 * Holds the scaffold's single user profile in memory and applies edits to it, handing back a copy
 * of the result.
 */
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Input/UserProfileHandleFormatter.h"

namespace kavlo {

ScaffoldCurrentUserStore::ScaffoldCurrentUserStore(UserProfile user)
    : m_user(std::move(user))
{
}

UserProfile ScaffoldCurrentUserStore::updateCurrentUserProfile(const ProfileUpdateDraft &draft)
{
    m_user.displayName = draft.displayName.trimmed();
    // A handle that normalizes to nothing leaves the old one in place, whereas an empty role or
    // status is replaced by a default.
    if (QString handle = UserProfileHandleFormatter::normalize(draft.handle); !handle.isEmpty())
        m_user.handle = std::move(handle);
    m_user.roleTitle = nonEmpty(draft.roleTitle).value_or(QStringLiteral("Member"));
    m_user.statusLine = nonEmpty(draft.statusLine).value_or(QStringLiteral("Connected"));
    m_user.avatarImageData = draft.avatarImageData;
    // Any update completes the profile, whatever the draft contained.
    m_user.isProfileComplete = true;
    return m_user;
}

} // namespace kavlo
