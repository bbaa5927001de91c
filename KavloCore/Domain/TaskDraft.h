/*
 * Holds the values from which a task is to be created, as a plain struct whose members stay open
 * to change after construction. Equality, hashing and JSON conversion each work through the full
 * set of members, so a new member has to be added to all of them as well as to the constructor.
 */
#pragma once
//! The user's input for a new task.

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

// No id, creator, attachment count or update time: the backend that creates the task supplies them
// in the Task it returns. Note that priority comes before status here, the reverse of Task.
struct TaskDraft {
    // No parameter has a default, so a caller must state even an absent assignee or due date.
    // Inside the initialisers the parameter hides the member of the same name, so std::move(title)
    // empties the parameter and not the member.
    TaskDraft(QUuid workspaceID, QUuid projectID, QString title, QString detail, std::optional<QUuid> assigneeID,
        std::optional<Timestamp> dueDate, TaskPriority priority, TaskStatus status, QList<TaskSubtask> subtasks,
        std::optional<QUuid> sourceConversationID, std::optional<QUuid> sourceMessageID)
        : workspaceID(workspaceID)
        , projectID(projectID)
        , title(std::move(title))
        , detail(std::move(detail))
        , assigneeID(assigneeID)
        , dueDate(dueDate)
        , priority(priority)
        , status(status)
        , subtasks(std::move(subtasks))
        , sourceConversationID(sourceConversationID)
        , sourceMessageID(sourceMessageID)
    {
    }

    QUuid workspaceID;
    QUuid projectID;
    QString title;
    QString detail;
    std::optional<QUuid> assigneeID;
    std::optional<Timestamp> dueDate;
    TaskPriority priority;
    TaskStatus status;
    QList<TaskSubtask> subtasks;
    std::optional<QUuid> sourceConversationID;
    std::optional<QUuid> sourceMessageID;

    // A member left out here would make two drafts that differ only in it compare equal.
    friend bool operator==(const TaskDraft &a, const TaskDraft &b)
    {
        return fieldsEqual(a.workspaceID, b.workspaceID, a.projectID, b.projectID, a.title, b.title, a.detail, b.detail,
            a.assigneeID, b.assigneeID, a.dueDate, b.dueDate, a.priority, b.priority, a.status, b.status, a.subtasks,
            b.subtasks, a.sourceConversationID, b.sourceConversationID, a.sourceMessageID, b.sourceMessageID);
    }
};

// Covers the same members as equality. Hashing one that equality ignores would let equal drafts
// get different hashes and break lookups in hashed containers.
inline size_t qHash(const TaskDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.workspaceID, v.projectID, v.title, v.detail, v.assigneeID, v.dueDate, v.priority,
        v.status, v.subtasks, v.sourceConversationID, v.sourceMessageID);
}

[[nodiscard]] Json toJson(const TaskDraft &draft);
template <> TaskDraft fromJson<TaskDraft>(const Json &json);

} // namespace kavlo
