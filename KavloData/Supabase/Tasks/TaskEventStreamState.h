#pragma once
//! What one live task stream remembers: the tasks its consumer knows, and the re-reads waiting for
//! the next batch flush.

#include "KavloCore/Domain/Task.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

namespace kavlo {

// Owned by the stream's producer alone; nothing else reads or writes it.
struct TaskEventStreamState {
    //! The last value of each task the stream primed or reported, by id: the reference against
    //! which re-reads and polls detect changes and removals.
    QHash<QUuid, Task> knownTasks;
    //! Tasks whose re-read waits for the batch flush. A set, so a task changed many times within
    //! one window is re-read once.
    QSet<QUuid> pendingTaskRefreshIDs;

    //! The pending ids in id text order (upper-case UUID text, letter case ignored, digits before
    //! letters); the set is empty afterwards.
    [[nodiscard]] QList<QUuid> drainPendingTaskRefreshIDs();
};

} // namespace kavlo
