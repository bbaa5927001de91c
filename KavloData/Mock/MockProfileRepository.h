#pragma once
//! The preview profile editing, forwarded to the preview store.

#include "KavloCore/Services/ProfileRepository.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <memory>

namespace kavlo {

class MockProfileRepository final : public ProfileRepository {
public:
    explicit MockProfileRepository(std::shared_ptr<KavloMockStore> store);

    //! Never fails.
    QCoro::Task<UserProfile> updateCurrentUserProfile(ProfileUpdateDraft draft) override;

private:
    std::shared_ptr<KavloMockStore> m_store;
};

} // namespace kavlo
