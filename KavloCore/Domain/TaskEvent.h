#pragma once
//! One change in a workspace's tasks, as the task stream delivers it. Has no JSON form.

#include "KavloCore/Domain/Task.h"

#include <QUuid>

#include <variant>

namespace kavlo {

class TaskEvent final {
public:
    enum class Kind {
        taskUpserted,
        taskRemoved,
    };

    //! A task was created or changed; carries its whole current value.
    [[nodiscard]] static TaskEvent taskUpserted(Task task);
    //! The task with this id was deleted.
    [[nodiscard]] static TaskEvent taskRemoved(QUuid taskID);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

    // Payload accessors. Asking a case for a payload it does not carry is a programming error and
    // throws std::bad_variant_access.

    //! `taskUpserted`.
    [[nodiscard]] const Task &task() const;
    //! `taskRemoved` (an upserted task's id is task().id()).
    [[nodiscard]] const QUuid &taskID() const;

    //! Equal only when the case and the payload are equal: removing a task never equals upserting it.
    friend bool operator==(const TaskEvent &a, const TaskEvent &b)
    {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }

private:
    using Payload = std::variant<Task, QUuid>;

    TaskEvent(Kind kind, Payload payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    Payload m_payload;

    friend size_t qHash(const TaskEvent &event, size_t seed);
};

//! The case, then the payload.
size_t qHash(const TaskEvent &event, size_t seed = 0);

} // namespace kavlo
