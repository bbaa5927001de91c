#pragma once
//! The seam between the session store and the platform's secret store: four item operations
//! that each report a keychain status, so the store's rules run unchanged over any backend.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavlo {

// The statuses the store reasons about, with the values of the macOS keychain so that texts and
// logs name the same numbers on every platform. Backends other than the macOS keychain translate
// their outcomes into these.
namespace KeychainStatus {
inline constexpr std::int32_t success = 0;
//! There is no such item.
inline constexpr std::int32_t itemNotFound = -25300;
//! The item belongs to a differently signed build and may be neither changed nor deleted.
inline constexpr std::int32_t invalidOwnerEdit = -25244;
//! No secret store is reachable (for example no Secret Service on the session bus).
inline constexpr std::int32_t notAvailable = -25291;
//! The secret store refused access.
inline constexpr std::int32_t authFailed = -25293;
//! The user declined the secret store's prompt.
inline constexpr std::int32_t userCanceled = -128;
//! The secret store cannot do this at all.
inline constexpr std::int32_t unimplemented = -4;
//! Anything else the secret store reported.
inline constexpr std::int32_t internalComponent = -2070;
} // namespace KeychainStatus

//! The identity of the one generic-password item: its service and account attributes. Nothing
//! else (no access group, synchronisation flag or label) is ever set on an item or a query.
struct KeychainItemQuery {
    QString service;
    QString account;

    friend bool operator==(const KeychainItemQuery &, const KeychainItemQuery &) = default;
};

//! How one keychain call ended: its status and, for a failure, the secret store's own words for
//! it (may be empty). The message never holds item data.
struct KeychainCallStatus {
    std::int32_t status = KeychainStatus::success;
    QString message;
};

//! The outcome of a read: the status, and the item's data when the call found some.
struct KeychainCopyResult {
    std::int32_t status = KeychainStatus::success;
    QString message;
    std::optional<QByteArray> data;
};

// Each operation is one call to the secret store and hands its status back unchanged; none of
// them throws for a status. They are coroutines because the secret stores of desktop Linux answer
// over D-Bus: a call suspends until the answer arrives and never blocks the event loop.
//
// An implementation must report a missing item as `itemNotFound` and an item it may not change as
// `invalidOwnerEdit`, and must never fall back to keeping secrets in plain text.
class KeychainSessionSecurity {
public:
    KeychainSessionSecurity() = default;
    KeychainSessionSecurity(const KeychainSessionSecurity &) = delete;
    KeychainSessionSecurity &operator=(const KeychainSessionSecurity &) = delete;
    virtual ~KeychainSessionSecurity();

    //! Reads the item's data.
    virtual QCoro::Task<KeychainCopyResult> copyMatching(KeychainItemQuery query) = 0;
    //! Creates the item with `data`, readable after the first unlock where the store knows that.
    virtual QCoro::Task<KeychainCallStatus> add(KeychainItemQuery query, QByteArray data) = 0;
    //! Replaces the data of an existing item; `itemNotFound` when there is none.
    virtual QCoro::Task<KeychainCallStatus> update(KeychainItemQuery query, QByteArray data) = 0;
    //! Deletes the item; `itemNotFound` when there is none.
    virtual QCoro::Task<KeychainCallStatus> remove(KeychainItemQuery query) = 0;
};

} // namespace kavlo
