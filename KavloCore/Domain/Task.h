#pragma once
//! A unit of work in a project of one workspace.

#include "KavloCore/Domain/TaskPriority.h"
#include "KavloCore/Domain/TaskStatus.h"
#include "KavloCore/Domain/TaskSubtask.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

// Changes to a stored task travel as a whole Task, never as a TaskDraft.
class Task final {
    // Fixed once the value is made.
    QUuid m_id;
    QUuid m_workspaceID;

public:
    Task(QUuid id, QUuid workspaceID, QUuid projectID, std::optional<QUuid> createdByID, QString title, QString detail,
        TaskStatus status, TaskPriority priority, std::optional<QUuid> assigneeID, std::optional<Timestamp> dueDate,
        qint64 attachmentCount, Timestamp updatedAt, std::optional<QUuid> sourceConversationID,
        std::optional<QUuid> sourceMessageID, QList<TaskSubtask> subtasks)
        : m_id(id)
        , m_workspaceID(workspaceID)
        , projectID(projectID)
        , createdByID(createdByID)
        , title(std::move(title))
        , detail(std::move(detail))
        , status(status)
        , priority(priority)
        , assigneeID(assigneeID)
        , dueDate(dueDate)
        , attachmentCount(attachmentCount)
        , updatedAt(updatedAt)
        , sourceConversationID(sourceConversationID)
        , sourceMessageID(sourceMessageID)
        , subtasks(std::move(subtasks))
    {
    }

    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }
    [[nodiscard]] const QUuid &workspaceID() const noexcept { return m_workspaceID; }

    QUuid projectID; // a task can move to another project of its workspace
    std::optional<QUuid> createdByID;
    QString title;
    QString detail; // the free description
    TaskStatus status;
    TaskPriority priority;
    std::optional<QUuid> assigneeID;
    std::optional<Timestamp> dueDate;
    qint64 attachmentCount; // kept by the backend that stores the task
    Timestamp updatedAt;
    //! The conversation and the chat message the task was made from.
    std::optional<QUuid> sourceConversationID;
    std::optional<QUuid> sourceMessageID;
    QList<TaskSubtask> subtasks; // in checklist order; may be empty, never absent

    friend bool operator==(const Task &a, const Task &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.m_workspaceID, b.m_workspaceID, a.projectID, b.projectID, a.createdByID,
            b.createdByID, a.title, b.title, a.detail, b.detail, a.status, b.status, a.priority, b.priority,
            a.assigneeID, b.assigneeID, a.dueDate, b.dueDate, a.attachmentCount, b.attachmentCount, a.updatedAt,
            b.updatedAt, a.sourceConversationID, b.sourceConversationID, a.sourceMessageID, b.sourceMessageID,
            a.subtasks, b.subtasks);
    }
};

inline size_t qHash(const Task &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.workspaceID(), v.projectID, v.createdByID, v.title, v.detail, v.status,
        v.priority, v.assigneeID, v.dueDate, v.attachmentCount, v.updatedAt, v.sourceConversationID, v.sourceMessageID,
        v.subtasks);
}

[[nodiscard]] Json toJson(const Task &task);
template <> Task fromJson<Task>(const Json &json);

} // namespace kavlo
