/*
 * Turns the attachment, activity and subtask rows of the task screens into data a Qt view can
 * read. Each model lists its role names in roleNames() and answers one role for one row in
 * value(). Both switch on the same enum, so a new role needs an entry in each; without the case in
 * value() it yields an invalid QVariant.
 */
#include "KavloFeatures/Tasks/Model/TaskDetailRowModels.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

QHash<int, QByteArray> TaskAttachmentRowsModel::roleNames() const
{
    return { { IDRole, "attachmentID" }, { SymbolRole, "symbol" }, { TitleRole, "title" }, { DetailRole, "detail" },
        { CanOpenRole, "canOpen" } };
}

QVariant TaskAttachmentRowsModel::value(const TaskRenderedAttachment &row, int role) const
{
    switch (role) {
    case IDRole:
        // The id leaves as upper-case text, so code that compares it with another id string must
        // use the same form.
        return uppercaseUUIDString(row.id);
    case SymbolRole:
        return row.symbol;
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case DetailRole:
        return row.detail;
    case CanOpenRole:
        return row.canOpen;
    default:
        return {};
    }
}

QHash<int, QByteArray> TaskActivityRowsModel::roleNames() const
{
    return { { IDRole, "entryID" }, { ActorNameRole, "actorName" }, { ActionTextRole, "actionText" },
        { TimestampTextRole, "timestampText" } };
}

QVariant TaskActivityRowsModel::value(const TaskRenderedActivityEntry &row, int role) const
{
    switch (role) {
    case IDRole:
        return uppercaseUUIDString(row.id);
    // Plain display shows the action sentence without the actor, who has a separate role.
    case Qt::DisplayRole:
    case ActionTextRole:
        return row.actionText;
    case ActorNameRole:
        return row.actorName;
    case TimestampTextRole:
        return row.timestampText;
    default:
        return {};
    }
}

QHash<int, QByteArray> SubtaskLinesModel::roleNames() const
{
    return { { IDRole, "subtaskID" }, { TitleRole, "title" }, { IsDoneRole, "isDone" } };
}

QVariant SubtaskLinesModel::value(const TaskEditorSubtaskDraft &line, int role) const
{
    switch (role) {
    case IDRole:
        return uppercaseUUIDString(line.id);
    case Qt::DisplayRole:
    case TitleRole:
        return line.title;
    case IsDoneRole:
        return line.isDone;
    default:
        // An unknown role gives an invalid QVariant, not an error.
        return {};
    }
}

} // namespace kavlo
