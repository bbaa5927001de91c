#pragma once
//! The live scaffold's channels, direct messages, messages, read state and typing, forwarded to
//! the scaffold store.

#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/StoreCore/StoreRepositories.h"

namespace kavlo {

// Errors are the store's, unchanged (LiveScaffoldError, WorkspaceSetupRepositoryError).
class ScaffoldConversationRepository final : public StoreConversationRepository<LiveScaffoldWorkspaceStore> {
public:
    using StoreConversationRepository::StoreConversationRepository;
};

} // namespace kavlo
