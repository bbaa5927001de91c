/*
 * Hands a profile draft to the shared preview store and returns the profile that the store's
 * update produces.
 */
#include "KavloData/Mock/MockProfileRepository.h"

namespace kavlo {

MockProfileRepository::MockProfileRepository(std::shared_ptr<KavloMockStore> store)
    : m_store(std::move(store))
{
    Q_ASSERT(m_store);
}

QCoro::Task<UserProfile> MockProfileRepository::updateCurrentUserProfile(ProfileUpdateDraft draft)
{
    co_return m_store->updateCurrentUserProfile(draft);
}

} // namespace kavlo
