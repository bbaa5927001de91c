/*
 * Hands a profile update to the shared client and returns its answer.
 */
#include "KavloData/Supabase/Account/SupabaseProfileRepository.h"

#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"

#include <utility>

namespace kavlo {

SupabaseProfileRepository::SupabaseProfileRepository(std::shared_ptr<SupabaseWorkspaceClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<UserProfile> SupabaseProfileRepository::updateCurrentUserProfile(ProfileUpdateDraft draft)
{
    // The coroutine's own reference keeps the client alive should this repository go during the
    // wait.
    const std::shared_ptr<SupabaseWorkspaceClient> client = m_client;
    co_return co_await client->updateCurrentUserProfile(std::move(draft));
}

} // namespace kavlo
