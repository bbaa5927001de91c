#pragma once
//! What the active backend offers beyond chat: search, notifications and task changes.

#include <QHashFunctions>

namespace kavlo {

// The preview and live backends offer all three; the local live scaffold none. The application
// model gates the search command, the notification commands and settings, and every task and
// project change on these flags.
struct KavloServiceCapabilities {
    //! The backend answers workspace search and recent items.
    bool supportsWorkspaceSearch;
    //! The backend keeps in-app notifications and push registration.
    bool supportsNotifications;
    //! The backend creates, edits and deletes tasks and projects.
    bool supportsTaskMutation;

    KavloServiceCapabilities(bool supportsWorkspaceSearch, bool supportsNotifications, bool supportsTaskMutation)
        : supportsWorkspaceSearch(supportsWorkspaceSearch)
        , supportsNotifications(supportsNotifications)
        , supportsTaskMutation(supportsTaskMutation)
    {
    }

    friend bool operator==(const KavloServiceCapabilities &, const KavloServiceCapabilities &) = default;
};

inline size_t qHash(const KavloServiceCapabilities &capabilities, size_t seed = 0) noexcept
{
    return qHashMulti(seed, capabilities.supportsWorkspaceSearch, capabilities.supportsNotifications,
        capabilities.supportsTaskMutation);
}

} // namespace kavlo
