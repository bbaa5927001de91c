#pragma once
//! One page of message rows read from the backend, newest first, with whether older rows remain.

#include "KavloData/Supabase/Wire/MessageRecords.h"

#include <QList>

namespace kavlo {

struct MessageRowsPage {
    //! Newest first, ties by id, higher first. Normally at most the page limit; see
    //! `SupabaseChatClient::messageRowsPage` for the one case where a page holds more.
    QList<MessageRow> rows;
    //! Whether the backend holds at least one more row older than every row of `rows` under the
    //! same filters.
    bool hasMore = false;
};

} // namespace kavlo
