#pragma once
//! The live scaffold's workspaces, memberships and member administration, forwarded to the
//! scaffold store.

#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/StoreCore/StoreRepositories.h"

namespace kavlo {

// Errors are the store's, unchanged (WorkspaceSetupRepositoryError).
class ScaffoldWorkspaceRepository final : public StoreWorkspaceRepository<LiveScaffoldWorkspaceStore> {
public:
    using StoreWorkspaceRepository::StoreWorkspaceRepository;
};

} // namespace kavlo
