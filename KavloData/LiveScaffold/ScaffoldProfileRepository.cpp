#include "KavloData/LiveScaffold/ScaffoldProfileRepository.h"

namespace kavlo {

ScaffoldProfileRepository::ScaffoldProfileRepository(std::shared_ptr<ScaffoldCurrentUserStore> userStore)
    : m_userStore(std::move(userStore))
{
    Q_ASSERT(m_userStore);
}

QCoro::Task<UserProfile> ScaffoldProfileRepository::updateCurrentUserProfile(ProfileUpdateDraft draft)
{
    co_return m_userStore->updateCurrentUserProfile(draft);
}

} // namespace kavlo
