/*
 * Converts a new task's input to JSON and back, using one set of eleven keys for both directions.
 */
#include "KavloCore/Domain/TaskDraft.h"

namespace kavlo {

Json toJson(const TaskDraft &draft)
{
    JsonObjectWriter writer;
    writer.field("workspaceID", draft.workspaceID)
        .field("projectID", draft.projectID)
        .field("title", draft.title)
        .field("detail", draft.detail)
        .field("assigneeID", draft.assigneeID)
        .field("dueDate", draft.dueDate)
        .field("priority", draft.priority)
        .field("status", draft.status)
        .field("subtasks", draft.subtasks)
        .field("sourceConversationID", draft.sourceConversationID)
        .field("sourceMessageID", draft.sourceMessageID);
    return writer.take();
}

// Arguments follow TaskDraft's own parameter order, not Task's, so a list copied from the Task
// decoder would not fit. Swapping priority and status fails to compile because their types differ,
// but swapping the workspace and project ids, or title and detail, would go unnoticed.
template <> TaskDraft fromJson<TaskDraft>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Braced initialisation evaluates the fields in order, so the first failing key is reported.
    return TaskDraft {
        reader.required<QUuid>("workspaceID"),
        reader.required<QUuid>("projectID"),
        reader.required<QString>("title"),
        reader.required<QString>("detail"),
        reader.optional<QUuid>("assigneeID"),
        reader.optional<Timestamp>("dueDate"),
        reader.required<TaskPriority>("priority"),
        reader.required<TaskStatus>("status"),
        reader.required<QList<TaskSubtask>>("subtasks"),
        reader.optional<QUuid>("sourceConversationID"),
        reader.optional<QUuid>("sourceMessageID"),
    };
}

} // namespace kavlo
