#pragma once
//! One row change received on a realtime channel, and the kind of change it is.

#include "KavloCore/Foundation/RawValue.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace kavlo {

enum class SupabaseRealtimePostgresChangeEventType {
    insert,
    update,
    del, // "delete" is a keyword
};

//! "INSERT", "UPDATE" or "DELETE". `fromRawValue` accepts only these texts, letter case included.
[[nodiscard]] QString toRawValue(SupabaseRealtimePostgresChangeEventType value);

template <>
inline constexpr std::array<SupabaseRealtimePostgresChangeEventType, 3>
    allCases<SupabaseRealtimePostgresChangeEventType> {
        SupabaseRealtimePostgresChangeEventType::insert,
        SupabaseRealtimePostgresChangeEventType::update,
        SupabaseRealtimePostgresChangeEventType::del,
    };

[[nodiscard]] size_t qHash(SupabaseRealtimePostgresChangeEventType value, size_t seed = 0);

// The consumers decode the two records into the wire row of `table`; a record that is missing or
// does not decode drops that change, never the stream.
struct SupabaseRealtimePostgresChange {
    //! Trimmed and lower-cased; "public" when the payload names none (and possibly empty when it
    //! names only blanks).
    QString schema;
    //! Trimmed and lower-cased; never empty.
    QString table;
    SupabaseRealtimePostgresChangeEventType eventType = SupabaseRealtimePostgresChangeEventType::insert;
    //! The row after the change as compact UTF-8 JSON (an object or an array); absent when the
    //! payload carries none.
    std::optional<QByteArray> newRecordData;
    //! The row before the change, in the same form.
    std::optional<QByteArray> oldRecordData;

    friend bool operator==(const SupabaseRealtimePostgresChange &, const SupabaseRealtimePostgresChange &) = default;
};

} // namespace kavlo
