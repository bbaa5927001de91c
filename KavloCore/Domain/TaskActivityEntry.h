#pragma once
//! One line of a task's activity log.

#include "KavloCore/Domain/TaskActivityKind.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

// Nothing ties the optional fields to the kind: any kind may carry or lack each of them, and readers
// fall back to a general wording when a name is missing.
class TaskActivityEntry final {
    // Fixed once the value is made.
    QUuid m_id;
    QUuid m_workspaceID;
    QUuid m_taskID;

public:
    TaskActivityEntry(QUuid id, QUuid workspaceID, QUuid taskID, std::optional<QUuid> actorID, TaskActivityKind kind,
        std::optional<QUuid> subtaskID, std::optional<QString> subtaskTitle, std::optional<QUuid> attachmentID,
        std::optional<QString> attachmentName, Timestamp createdAt)
        : m_id(id)
        , m_workspaceID(workspaceID)
        , m_taskID(taskID)
        , actorID(actorID)
        , kind(kind)
        , subtaskID(subtaskID)
        , subtaskTitle(std::move(subtaskTitle))
        , attachmentID(attachmentID)
        , attachmentName(std::move(attachmentName))
        , createdAt(createdAt)
    {
    }

    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }
    //! The workspace of the task.
    [[nodiscard]] const QUuid &workspaceID() const noexcept { return m_workspaceID; }
    //! The task the entry belongs to.
    [[nodiscard]] const QUuid &taskID() const noexcept { return m_taskID; }

    std::optional<QUuid> actorID; // who made the change
    TaskActivityKind kind;
    std::optional<QUuid> subtaskID;
    //! Kept in the entry itself so that a removed subtask can still be named.
    std::optional<QString> subtaskTitle;
    std::optional<QUuid> attachmentID;
    //! Kept in the entry itself so that a removed attachment can still be named.
    std::optional<QString> attachmentName;
    Timestamp createdAt;

    friend bool operator==(const TaskActivityEntry &a, const TaskActivityEntry &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.m_workspaceID, b.m_workspaceID, a.m_taskID, b.m_taskID, a.actorID,
            b.actorID, a.kind, b.kind, a.subtaskID, b.subtaskID, a.subtaskTitle, b.subtaskTitle, a.attachmentID,
            b.attachmentID, a.attachmentName, b.attachmentName, a.createdAt, b.createdAt);
    }
};

inline size_t qHash(const TaskActivityEntry &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.workspaceID(), v.taskID(), v.actorID, v.kind, v.subtaskID, v.subtaskTitle,
        v.attachmentID, v.attachmentName, v.createdAt);
}

[[nodiscard]] Json toJson(const TaskActivityEntry &entry);
template <> TaskActivityEntry fromJson<TaskActivityEntry>(const Json &json);

} // namespace kavlo
