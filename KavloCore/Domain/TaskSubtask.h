/*
 * Holds a checklist item whose identity is set at construction, while its title and tick stay
 * editable. Equality and hash cover the same three fields, and titles match by canonical
 * equivalence.
 */
#pragma once
//! One checklist item of a task.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QString>
#include <QUuid>

namespace kavlo {

class TaskSubtask final {
    // Fixed once the value is made.
    QUuid m_id;

public:
    TaskSubtask(QUuid id, QString title, bool isDone)
        : m_id(id)
        , title(std::move(title))
        , isDone(isDone)
    {
    }

    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }

    QString title;
    bool isDone; // ticked off

    friend bool operator==(const TaskSubtask &a, const TaskSubtask &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.title, b.title, a.isDone, b.isDone);
    }
};

// Editing the title or the tick changes the hash, so an item must not be edited while a hashed
// container relies on it.
inline size_t qHash(const TaskSubtask &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.title, v.isDone);
}

[[nodiscard]] Json toJson(const TaskSubtask &subtask);
template <> TaskSubtask fromJson<TaskSubtask>(const Json &json);

} // namespace kavlo
