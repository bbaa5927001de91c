#pragma once
//! The live scaffold's profile editing, forwarded to the scaffold user store.

#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"
#include "KavloData/StoreCore/StoreRepositories.h"

namespace kavlo {

// The user store's edit; never fails.
class ScaffoldProfileRepository final : public StoreProfileRepository<ScaffoldCurrentUserStore> {
public:
    using StoreProfileRepository::StoreProfileRepository;
};

} // namespace kavlo
