#pragma once
//! The preview profile editing, forwarded to the preview store.

#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/StoreCore/StoreRepositories.h"

namespace kavlo {

// Never fails.
class MockProfileRepository final : public StoreProfileRepository<KavloMockStore> {
public:
    using StoreProfileRepository::StoreProfileRepository;
};

} // namespace kavlo
