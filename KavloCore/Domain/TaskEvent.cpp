/*
 * Builds task events with matching kind and payload, reads the payload back by type, and hashes
 * both.
 */
#include "KavloCore/Domain/TaskEvent.h"

namespace kavlo {

TaskEvent TaskEvent::taskUpserted(Task task)
{
    return TaskEvent(Kind::taskUpserted, std::move(task));
}

TaskEvent TaskEvent::taskRemoved(QUuid taskID)
{
    return TaskEvent(Kind::taskRemoved, taskID);
}

const Task &TaskEvent::task() const
{
    return std::get<Task>(m_payload);
}

const QUuid &TaskEvent::taskID() const
{
    return std::get<QUuid>(m_payload);
}

size_t qHash(const TaskEvent &event, size_t seed)
{
    seed = ::qHash(int(event.m_kind), seed);
    // The visitor hashes whichever alternative is held, starting from the seed that already
    // includes the kind.
    return std::visit([seed](const auto &payload) { return fieldsHash(seed, payload); }, event.m_payload);
}

} // namespace kavlo
