/*
 * Maps the change type to its wire text and hashes it through that same text, so equal values hash
 * equally under one seed.
 */
#include "KavloData/Supabase/Realtime/SupabaseRealtimePostgresChange.h"

#include <QHashFunctions>

namespace kavlo {

QString toRawValue(SupabaseRealtimePostgresChangeEventType value)
{
    switch (value) {
    case SupabaseRealtimePostgresChangeEventType::insert:
        return QStringLiteral("INSERT");
    case SupabaseRealtimePostgresChangeEventType::update:
        return QStringLiteral("UPDATE");
    case SupabaseRealtimePostgresChangeEventType::del:
        return QStringLiteral("DELETE");
    }
    // Reached only by a value outside the enum, since the switch names each case.
    Q_UNREACHABLE();
    return QString();
}

size_t qHash(SupabaseRealtimePostgresChangeEventType value, size_t seed)
{
    return qHash(toRawValue(value), seed);
}

} // namespace kavlo
