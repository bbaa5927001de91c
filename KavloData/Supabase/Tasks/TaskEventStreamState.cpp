/*
 * Hands a stream's waiting task ids to a batch as a sorted list.
 */
#include "KavloData/Supabase/Tasks/TaskEventStreamState.h"

#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <utility>

namespace kavlo {

QList<QUuid> TaskEventStreamState::drainPendingTaskRefreshIDs()
{
    // The swap empties the set before sorting, so later ids join the next batch.
    const QSet<QUuid> pending = std::exchange(pendingTaskRefreshIDs, {});
    QList<QUuid> ids(pending.cbegin(), pending.cend());
    sortIDs(ids);
    return ids;
}

} // namespace kavlo
