#pragma once
//! Reads the message rows of realtime changes, the hot path of a busy conversation stream.

#include "KavloData/Supabase/Wire/MessageRecords.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace kavlo {

// A message row arrives as a small flat JSON object. Reading it through the general JSON tree and
// the record decoder costs most of the time a realtime message takes, so the common shape is read
// directly: one flat object whose values are texts (simple escapes, valid UTF-8), whole numbers,
// Booleans or null, each key once. Anything else (nesting, "\u" escapes, fractions, repeated keys,
// malformed bytes, a field that does not convert) goes to the general decoder, so the outcome is
// always the one `MessageRow::fromJson` gives on the parsed bytes.

//! The row in `bytes`, or none when they are not JSON or not a message row.
[[nodiscard]] std::optional<MessageRow> readRealtimeMessageRow(QByteArrayView bytes);

//! The direct read alone: the row, or none when the bytes are outside the shape it reads (the
//! general decoder then decides). Public for the test that both agree.
[[nodiscard]] std::optional<MessageRow> readFlatMessageRow(QByteArrayView bytes);

} // namespace kavlo
