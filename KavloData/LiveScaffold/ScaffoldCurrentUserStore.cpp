#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"

#include "KavloCore/Input/UserProfileHandleFormatter.h"
#include "KavloData/Mock/MockText.h"

namespace kavlo {

using detail::nonEmpty;

ScaffoldCurrentUserStore::ScaffoldCurrentUserStore(UserProfile user)
    : m_user(std::move(user))
{
}

UserProfile ScaffoldCurrentUserStore::updateCurrentUserProfile(const ProfileUpdateDraft &draft)
{
    m_user.displayName = draft.displayName.trimmed();
    if (QString handle = UserProfileHandleFormatter::normalize(draft.handle); !handle.isEmpty())
        m_user.handle = std::move(handle);
    m_user.roleTitle = (draft.roleTitle ? nonEmpty(*draft.roleTitle) : std::nullopt).value_or(QStringLiteral("Member"));
    m_user.statusLine
        = (draft.statusLine ? nonEmpty(*draft.statusLine) : std::nullopt).value_or(QStringLiteral("Connected"));
    m_user.avatarImageData = draft.avatarImageData;
    m_user.isProfileComplete = true;
    return m_user;
}

} // namespace kavlo
