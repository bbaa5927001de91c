/*
 * Writes one activity entry as a JSON object and rebuilds it from the same ten keys. The kind is
 * stored beside the optional subtask and attachment fields, and neither direction checks that they
 * fit together.
 */
#include "KavloCore/Domain/TaskActivityEntry.h"

namespace kavlo {

Json toJson(const TaskActivityEntry &entry)
{
    JsonObjectWriter writer;
    writer.field("id", entry.id())
        .field("workspaceID", entry.workspaceID())
        .field("taskID", entry.taskID())
        .field("actorID", entry.actorID)
        .field("kind", entry.kind)
        .field("subtaskID", entry.subtaskID)
        .field("subtaskTitle", entry.subtaskTitle)
        .field("attachmentID", entry.attachmentID)
        .field("attachmentName", entry.attachmentName)
        .field("createdAt", entry.createdAt);
    return writer.take();
}

// Each key's place must match the constructor's parameter. The ids of the entry, workspace and
// task share a type, so exchanging two of them would compile and mislabel the entry.
template <> TaskActivityEntry fromJson<TaskActivityEntry>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Braced initialisation evaluates the fields in order, so the first failing key is reported.
    return TaskActivityEntry {
        reader.required<QUuid>("id"),
        reader.required<QUuid>("workspaceID"),
        reader.required<QUuid>("taskID"),
        reader.optional<QUuid>("actorID"),
        reader.required<TaskActivityKind>("kind"),
        reader.optional<QUuid>("subtaskID"),
        reader.optional<QString>("subtaskTitle"),
        reader.optional<QUuid>("attachmentID"),
        reader.optional<QString>("attachmentName"),
        reader.required<Timestamp>("createdAt"),
    };
}

} // namespace kavlo
