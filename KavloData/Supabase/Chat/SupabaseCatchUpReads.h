#pragma once
//! Reads of the live client that a change stream catches up with, beside the client's own: the
//! attachment rows created since a time, and messages by id.

#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUuid>

#include <memory>
#include <stop_token>

namespace kavlo {

class SupabaseLiveClient;

//! The attachment rows of the listed conversations created at or after `time`, oldest first (ties
//! by id), read in pages.
QCoro::Task<QList<MessageAttachmentRow>> messageAttachmentRowsCreatedAtOrAfter(
    std::shared_ptr<SupabaseLiveClient> client, QList<QUuid> conversationIDs, Timestamp time,
    std::stop_token stopToken = {});

//! The listed messages, in whatever conversation they lie; a missing one is left out.
QCoro::Task<QList<MessageRow>> messageRowsWithIDs(
    std::shared_ptr<SupabaseLiveClient> client, QList<QUuid> messageIDs, std::stop_token stopToken = {});

} // namespace kavlo
