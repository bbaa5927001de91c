#pragma once
//! The production secret store of the saved session: QtKeychain (the Secret Service on Linux).

#include "KavloData/Supabase/Session/KeychainSessionSecurity.h"

namespace kavlo {

// One QtKeychain job per call; the item's service and account become QtKeychain's service and key.
// QtKeychain's errors are reported as `KeychainStatus` values, with QtKeychain's error text as the
// message:
//
//   EntryNotFound        -> itemNotFound       AccessDenied         -> authFailed
//   NoBackendAvailable   -> notAvailable       AccessDeniedByUser   -> userCanceled
//   NotImplemented       -> unimplemented      anything else        -> internalComponent
//
// Nothing on Linux corresponds to an item owned by a differently signed build, so this backend
// never reports `invalidOwnerEdit`. QtKeychain's plain-text fallback stays off: without a
// reachable secret store every call fails, and the session is not saved.
//
// The Secret Service has no "change an existing item only" call, so `update` reads the item first
// and writes only when it exists. The store runs its operations one at a time, so nothing slips in
// between the two steps.
class QtKeychainSessionSecurity final : public KeychainSessionSecurity {
public:
    QtKeychainSessionSecurity() = default;

    QCoro::Task<KeychainCopyResult> copyMatching(KeychainItemQuery query) override;
    QCoro::Task<KeychainCallStatus> add(KeychainItemQuery query, QByteArray data) override;
    QCoro::Task<KeychainCallStatus> update(KeychainItemQuery query, QByteArray data) override;
    QCoro::Task<KeychainCallStatus> remove(KeychainItemQuery query) override;
};

} // namespace kavlo
