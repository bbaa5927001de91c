#include "KavloCore/Domain/TaskPriority.h"

namespace kavlo {

QString toRawValue(TaskPriority priority)
{
    switch (priority) {
    case TaskPriority::low:
        return QStringLiteral("low");
    case TaskPriority::medium:
        return QStringLiteral("medium");
    case TaskPriority::high:
        return QStringLiteral("high");
    case TaskPriority::urgent:
        return QStringLiteral("urgent");
    }
    Q_UNREACHABLE();
    return {};
}

QString id(TaskPriority priority)
{
    return toRawValue(priority);
}

QString title(TaskPriority priority)
{
    // Derived from the raw value rather than spelled out, so the title can never drift from it.
    const QString raw = toRawValue(priority);
    return raw.left(1).toUpper() + raw.mid(1);
}

} // namespace kavlo
