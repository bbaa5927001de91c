#pragma once
//! Saving the signed-in user's profile on the live backend.

#include "KavloCore/Services/ProfileRepository.h"

#include <memory>

namespace kavlo {

class SupabaseWorkspaceClient;

// Holds the one shared client and nothing else; errors are the client's, passed on unchanged.
class SupabaseProfileRepository final : public ProfileRepository {
public:
    explicit SupabaseProfileRepository(std::shared_ptr<SupabaseWorkspaceClient> client);

    [[nodiscard]] const std::shared_ptr<SupabaseWorkspaceClient> &client() const noexcept { return m_client; }

    QCoro::Task<UserProfile> updateCurrentUserProfile(ProfileUpdateDraft draft) override;

private:
    std::shared_ptr<SupabaseWorkspaceClient> m_client;
};

} // namespace kavlo
