#pragma once
//! The reader of every backend answer and realtime row: bytes or parsed JSON in, a record out.

#include "KavloData/Supabase/Wire/WireCoding.h"

#include <QByteArray>
#include <QByteArrayView>

namespace kavlo {

// Every failure is a `DecodingError` naming the route to the offending value (keys and "Index n"
// for array positions): bytes that are not JSON, a wrong kind, a missing or null required field,
// a UUID or timestamp that does not parse ("Invalid ISO8601 date: " followed by the text), a
// number outside the signed 64-bit range. A failing row fails the whole answer; nothing is
// skipped and no partial list is returned.
class WireDecoder final {
public:
    //! `T` is a record, a `QList` of records (a table answer), or a plain value (`QString`,
    //! `qint64`, ...) for the answers that are a bare JSON text or number.
    template <typename T> [[nodiscard]] T decode(QByteArrayView bytes) const { return decode<T>(parseWireJson(bytes)); }

    template <typename T> [[nodiscard]] T decode(const QByteArray &bytes) const
    {
        return decode<T>(QByteArrayView(bytes));
    }

    //! Realtime rows arrive already parsed.
    template <typename T> [[nodiscard]] T decode(const Json &json) const { return decodeWireValue<T>(json); }
};

//! A new reader for one decode. Its one rule beyond plain JSON is the reading of points in time,
//! which must be text accepted by `parseISO8601Date`. The readers of the error body, of text
//! answers and of the chat version use it too: they hold no point in time, so it reads them exactly
//! as a reader with default settings would.
[[nodiscard]] WireDecoder makeJSONDecoder();

} // namespace kavlo
