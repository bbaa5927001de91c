#pragma once
//! The preview channels, direct messages, messages, read state and typing, forwarded to the
//! preview store.

#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/StoreCore/StoreRepositories.h"

namespace kavlo {

// Errors are the store's, unchanged (MockConversationRepositoryError, MockAccessError,
// WorkspaceSetupRepositoryError).
class MockConversationRepository final : public StoreConversationRepository<KavloMockStore> {
public:
    using StoreConversationRepository::StoreConversationRepository;
};

} // namespace kavlo
