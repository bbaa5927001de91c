#pragma once
//! The preview workspaces, memberships and member administration, forwarded to the preview store.

#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/StoreCore/StoreRepositories.h"

namespace kavlo {

// Errors are the store's, unchanged (WorkspaceSetupRepositoryError, MockAccessError).
class MockWorkspaceRepository final : public StoreWorkspaceRepository<KavloMockStore> {
public:
    using StoreWorkspaceRepository::StoreWorkspaceRepository;
};

} // namespace kavlo
