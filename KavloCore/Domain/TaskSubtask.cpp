/*
 * Converts a subtask to and from a JSON object with three required fields.
 */
#include "KavloCore/Domain/TaskSubtask.h"

namespace kavlo {

Json toJson(const TaskSubtask &subtask)
{
    JsonObjectWriter writer;
    writer.field("id", subtask.id()).field("title", subtask.title).field("isDone", subtask.isDone);
    return writer.take();
}

template <> TaskSubtask fromJson<TaskSubtask>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Braces evaluate their elements left to right, so the reads fail in field order.
    return TaskSubtask {
        reader.required<QUuid>("id"),
        reader.required<QString>("title"),
        reader.required<bool>("isDone"),
    };
}

} // namespace kavlo
