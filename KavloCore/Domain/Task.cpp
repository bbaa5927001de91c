/*
 * Converts a whole task to a JSON object and back. Both directions use the same fifteen key names,
 * so renaming a key on one side alone breaks the round trip.
 */
#include "KavloCore/Domain/Task.h"

namespace kavlo {

Json toJson(const Task &task)
{
    JsonObjectWriter writer;
    writer.field("id", task.id())
        .field("workspaceID", task.workspaceID())
        .field("projectID", task.projectID)
        .field("createdByID", task.createdByID)
        .field("title", task.title)
        .field("detail", task.detail)
        .field("status", task.status)
        .field("priority", task.priority)
        .field("assigneeID", task.assigneeID)
        .field("dueDate", task.dueDate)
        .field("attachmentCount", task.attachmentCount)
        .field("updatedAt", task.updatedAt)
        .field("sourceConversationID", task.sourceConversationID)
        .field("sourceMessageID", task.sourceMessageID)
        .field("subtasks", task.subtasks);
    return writer.take();
}

// Values reach the constructor by position. Neighbours of one type, such as the three leading ids
// or the two source ids, could be swapped without a compile error, so this order must follow the
// constructor's parameters. The subtask list is required while the assignee and due date are
// optional, matching which members are std::optional.
template <> Task fromJson<Task>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Braced initialisation evaluates the fields in order, so the first failing key is reported.
    return Task {
        reader.required<QUuid>("id"),
        reader.required<QUuid>("workspaceID"),
        reader.required<QUuid>("projectID"),
        reader.optional<QUuid>("createdByID"),
        reader.required<QString>("title"),
        reader.required<QString>("detail"),
        reader.required<TaskStatus>("status"),
        reader.required<TaskPriority>("priority"),
        reader.optional<QUuid>("assigneeID"),
        reader.optional<Timestamp>("dueDate"),
        reader.required<qint64>("attachmentCount"),
        reader.required<Timestamp>("updatedAt"),
        reader.optional<QUuid>("sourceConversationID"),
        reader.optional<QUuid>("sourceMessageID"),
        reader.required<QList<TaskSubtask>>("subtasks"),
    };
}

} // namespace kavlo
