#pragma once
//! The live scaffold's profile editing, forwarded to the scaffold user store.

#include "KavloCore/Services/ProfileRepository.h"
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"

#include <memory>

namespace kavlo {

class ScaffoldProfileRepository final : public ProfileRepository {
public:
    explicit ScaffoldProfileRepository(std::shared_ptr<ScaffoldCurrentUserStore> userStore);

    //! The user store's edit; never fails.
    QCoro::Task<UserProfile> updateCurrentUserProfile(ProfileUpdateDraft draft) override;

private:
    std::shared_ptr<ScaffoldCurrentUserStore> m_userStore;
};

} // namespace kavlo
