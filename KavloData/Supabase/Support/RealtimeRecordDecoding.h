#pragma once
//! Reading the rows of realtime change records, and telling a cancellation from a failure, for the
//! live repositories' change streams.

#include "KavloCore/Async/CancellationError.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"

#include <QByteArray>
#include <QByteArrayView>

#include <exception>
#include <optional>

namespace kavlo::detail {

//! The row in a change record, or none when the record is absent or is not such a row. Nothing a
//! peer sends may end a stream, so every decoding failure counts as "no row".
template <typename Row> [[nodiscard]] std::optional<Row> decodeRealtimeRecord(const std::optional<QByteArray> &record)
{
    if (!record)
        return std::nullopt;
    try {
        return makeJSONDecoder().decode<Row>(QByteArrayView(*record));
    } catch (...) {
        return std::nullopt;
    }
}

//! The row of `first`, else the row of `second`.
template <typename Row>
[[nodiscard]] std::optional<Row> decodeRealtimeRecord(
    const std::optional<QByteArray> &first, const std::optional<QByteArray> &second)
{
    if (std::optional<Row> row = decodeRealtimeRecord<Row>(first))
        return row;
    return decodeRealtimeRecord<Row>(second);
}

[[nodiscard]] inline bool isCancellation(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kavlo::detail
