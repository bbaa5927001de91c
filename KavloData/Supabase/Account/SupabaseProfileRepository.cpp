#include "KavloData/Supabase/Account/SupabaseProfileRepository.h"

#include "KavloData/Supabase/Client/SupabaseLiveClient.h"

#include <utility>

namespace kavlo {

SupabaseProfileRepository::SupabaseProfileRepository(std::shared_ptr<SupabaseLiveClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<UserProfile> SupabaseProfileRepository::updateCurrentUserProfile(ProfileUpdateDraft draft)
{
    const std::shared_ptr<SupabaseLiveClient> client = m_client;
    co_return co_await client->updateCurrentUserProfile(std::move(draft));
}

} // namespace kavlo
