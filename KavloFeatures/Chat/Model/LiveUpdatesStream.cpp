/*
 * Maps each stream to its fixed text; the switch has no default, so a new enumerator needs its own
 * case here.
 */
#include "KavloFeatures/Chat/Model/LiveUpdatesStream.h"

namespace kavlo {

QString toRawValue(LiveUpdatesStream stream)
{
    switch (stream) {
    case LiveUpdatesStream::chat:
        return QStringLiteral("chat");
    case LiveUpdatesStream::tasks:
        return QStringLiteral("tasks");
    case LiveUpdatesStream::notifications:
        return QStringLiteral("notifications");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace kavlo
