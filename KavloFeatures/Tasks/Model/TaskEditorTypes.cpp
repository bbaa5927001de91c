/*
 * Maps each view mode to its raw text and derives the title from it by upper-casing the first
 * letter, so "board" becomes "Board".
 */
#include "KavloFeatures/Tasks/Model/TaskEditorTypes.h"

namespace kavlo {

QString toRawValue(TaskViewMode mode)
{
    switch (mode) {
    case TaskViewMode::list:
        return QStringLiteral("list");
    case TaskViewMode::board:
        return QStringLiteral("board");
    case TaskViewMode::calendar:
        return QStringLiteral("calendar");
    }
    Q_UNREACHABLE();
    return {};
}

QString title(TaskViewMode mode)
{
    const QString raw = toRawValue(mode);
    return raw.left(1).toUpper() + raw.mid(1);
}

} // namespace kavlo
