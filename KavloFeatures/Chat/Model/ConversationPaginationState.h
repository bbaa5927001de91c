#pragma once
//! How far a timeline or a thread has been paged back, and whether a page load is running.

#include "KavloCore/Foundation/Timestamp.h"

#include <QString>

#include <optional>

namespace kavlo {

//! How many messages one page asks for: a timeline's first page as its workspace loads, and each
//! older page or thread page after it. One size, so that a full page means there may be more.
inline constexpr int messagePageSize = 30;

// The default value is the state of a timeline or thread that has no entry: nothing older can be
// requested, nothing loads, no cursor, no error.
struct ConversationPaginationState {
    //! The backend has messages older than the oldest one loaded.
    bool hasOlderMessages = false;
    //! A request for the next older page is in flight.
    bool isLoadingOlderMessages = false;
    //! The creation-time cursor of the next older page; moves only with page results.
    std::optional<Timestamp> oldestLoadedAt;
    //! The message of the last failed load; cleared when the next load starts.
    std::optional<QString> loadErrorMessage;

    friend bool operator==(const ConversationPaginationState &, const ConversationPaginationState &) = default;
};

} // namespace kavlo
