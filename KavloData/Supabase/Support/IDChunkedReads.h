#pragma once
//! Reads over a list of ids that may be longer than one "in.(...)" filter takes: the distinct ids
//! in order, at most `maximumIDsPerFilter` a request.

#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace kavlo {

//! No merge order: the pieces' rows stay in request order.
struct InRequestOrder { };

//! The rows `readChunk(chunk)` answers for each piece of the distinct `ids`, appended in request
//! order; an empty list sends nothing. When the ids took more than one request, the rows are then
//! sorted stably by `mergeOrder` (a less-than over rows), so the pieces read as one answer would;
//! a single answer keeps the backend's own order.
//!
//! `readChunk` and `mergeOrder` are kept by value for the whole read: pass named callables (a
//! lambda made inside the `co_await` expression is destroyed twice by g++ 12).
template <typename Row, typename ReadChunk, typename MergeOrder = InRequestOrder>
QCoro::Task<QList<Row>> readInIDChunks(QList<QUuid> ids, ReadChunk readChunk, MergeOrder mergeOrder = {})
{
    const QList<QList<QUuid>> chunks = chunkedIDs(uniqued(ids));
    QList<Row> rows;
    for (const QList<QUuid> &chunk : chunks)
        rows.append(co_await readChunk(chunk));
    if constexpr (!std::is_same_v<MergeOrder, InRequestOrder>) {
        if (chunks.size() > 1)
            std::stable_sort(rows.begin(), rows.end(), mergeOrder);
    }
    co_return rows;
}

//! `readInIDChunks` with one data call a piece: `callFor(chunk)` sent through `client` and decoded
//! as a list of rows.
template <typename Row, typename CallFor, typename MergeOrder = InRequestOrder>
QCoro::Task<QList<Row>> decodedInIDChunks(std::shared_ptr<SupabaseLiveClient> client, QList<QUuid> ids, CallFor callFor,
    std::stop_token stopToken, MergeOrder mergeOrder = {})
{
    const auto readChunk = [client, callFor, stopToken](const QList<QUuid> &chunk) {
        return SupabaseDataCall::decoded<QList<Row>>(client, callFor(chunk), stopToken);
    };
    co_return co_await readInIDChunks<Row>(std::move(ids), readChunk, std::move(mergeOrder));
}

} // namespace kavlo
