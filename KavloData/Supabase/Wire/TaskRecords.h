#pragma once
//! The records of projects and tasks: the project and task procedure bodies, the task attachment
//! insert, the rows of projects, tasks, subtasks, task attachments and activity events, and the
//! backend's texts for task status, priority and activity kind.

#include "KavloCore/Domain/TaskActivityKind.h"
#include "KavloCore/Domain/TaskPriority.h"
#include "KavloCore/Domain/TaskStatus.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Supabase/Wire/WireCoding.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>

namespace kavlo {

struct ProjectDraft;
struct TaskDraft;
class Task;
class TaskSubtask;
class TaskAttachment;

//! The text a body writes for a status: "todo", "in_progress", "review", "done".
[[nodiscard]] QString wireValue(TaskStatus status);
//! The text a body writes for a priority: its raw value.
[[nodiscard]] QString wireValue(TaskPriority priority);
//! A row's status, trimmed and lower-cased: the written texts, and "inprogress" as well.
[[nodiscard]] std::optional<TaskStatus> taskStatusFromWire(QStringView text);
//! A row's priority, trimmed and lower-cased.
[[nodiscard]] std::optional<TaskPriority> taskPriorityFromWire(QStringView text);
//! A row's activity kind, trimmed and lower-cased, against the kinds' snake-case raw values.
[[nodiscard]] std::optional<TaskActivityKind> taskActivityKindFromWire(QStringView text);

//! Body of "create_project".
struct CreateProjectRPCRequest {
    enum class CodingKeys { workspaceID, projectName, projectSummary, projectPaletteKey };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "project_name", "project_summary", "project_palette_key" };
    }

    QUuid workspaceID;
    QString projectName;
    QString projectSummary;
    QString projectPaletteKey;

    //! The draft's texts trimmed.
    [[nodiscard]] static CreateProjectRPCRequest make(const QUuid &workspaceID, const ProjectDraft &draft);

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "update_project".
struct UpdateProjectRPCRequest {
    enum class CodingKeys { projectID, workspaceID, projectName, projectSummary, projectPaletteKey };
    friend constexpr std::array<std::string_view, 5> codingKeyStrings(CodingKeys)
    {
        return { "project_id", "workspace_id", "project_name", "project_summary", "project_palette_key" };
    }

    QUuid projectID;
    QUuid workspaceID;
    QString projectName;
    QString projectSummary;
    QString projectPaletteKey;

    //! The draft's texts trimmed.
    [[nodiscard]] static UpdateProjectRPCRequest make(
        const QUuid &projectID, const QUuid &workspaceID, const ProjectDraft &draft);

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "delete_project".
struct DeleteProjectRPCRequest {
    enum class CodingKeys { projectID, workspaceID };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "project_id", "workspace_id" };
    }

    QUuid projectID;
    QUuid workspaceID;

    [[nodiscard]] WireBody toJson() const;
};

//! A row of "projects", and the stored project that "create_project" and "update_project" answer.
struct ProjectRow {
    enum class CodingKeys { id, workspaceID, name, summary, paletteKey, createdBy, createdAt, updatedAt };
    friend constexpr std::array<std::string_view, 8> codingKeyStrings(CodingKeys)
    {
        return { "id", "workspace_id", "name", "summary", "palette_key", "created_by", "created_at", "updated_at" };
    }

    QUuid id;
    QUuid workspaceID;
    std::optional<QString> name;
    std::optional<QString> summary;
    std::optional<QString> paletteKey;
    std::optional<QUuid> createdBy;
    Timestamp createdAt;
    Timestamp updatedAt;

    [[nodiscard]] static ProjectRow fromJson(const Json &json);
};

//! One element of a task body's "subtasks".
struct TaskSubtaskRPCPayload {
    enum class CodingKeys { id, title, isDone, position };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "id", "title", "is_done", "position" };
    }

    //! Always filled by the task bodies, so a subtask made in the editor keeps its identifier.
    std::optional<QUuid> id;
    QString title;
    bool isDone = false;
    //! The index in the list, from 0.
    qint64 position = 0;

    //! One payload per subtask in list order: its id, its title trimmed, its state, its index.
    [[nodiscard]] static QList<TaskSubtaskRPCPayload> makeList(const QList<TaskSubtask> &subtasks);

    [[nodiscard]] WireBody toJson() const;
};

//! The fields "create_task" and "update_task" both carry, in the order both bodies write them.
struct TaskRPCFields {
    enum class CodingKeys {
        workspaceID,
        projectID,
        taskTitle,
        taskDetail,
        taskStatus,
        taskPriority,
        assigneeID,
        dueDate,
        sourceConversationID,
        sourceMessageID,
        subtasks,
    };
    friend constexpr std::array<std::string_view, 11> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "project_id", "task_title", "task_detail", "task_status", "task_priority",
            "assignee_id", "due_date", "source_conversation_id", "source_message_id", "subtasks" };
    }

    QUuid workspaceID;
    QUuid projectID;
    QString taskTitle;
    QString taskDetail;
    //! The status's wire text ("in_progress"), not its raw value.
    QString taskStatus;
    QString taskPriority;
    std::optional<QUuid> assigneeID;
    //! The body timestamp form; left out when the task has no due date.
    std::optional<QString> dueDate;
    std::optional<QUuid> sourceConversationID;
    std::optional<QUuid> sourceMessageID;
    //! Always written, an empty array when there are none.
    QList<TaskSubtaskRPCPayload> subtasks;

    //! Appends the fields to `writer`, absent optionals left out.
    void writeTo(WireObjectWriter &writer) const;
};

//! Body of "create_task".
struct CreateTaskRPCRequest {
    TaskRPCFields fields;

    //! Title and detail trimmed, status and priority as wire texts, the due date as body timestamp.
    [[nodiscard]] static CreateTaskRPCRequest make(const TaskDraft &draft);

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "update_task": the task's id, then the creation keys. The whole subtask list goes out
//! on every update.
struct UpdateTaskRPCRequest {
    enum class CodingKeys { taskID };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "task_id" }; }

    QUuid taskID;
    TaskRPCFields fields;

    //! As for a creation; the task's creator, attachment count and update time are not sent.
    [[nodiscard]] static UpdateTaskRPCRequest make(const Task &task);

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "delete_task".
struct DeleteTaskRPCRequest {
    enum class CodingKeys { taskID, workspaceID };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "task_id", "workspace_id" };
    }

    QUuid taskID;
    QUuid workspaceID;

    [[nodiscard]] WireBody toJson() const;
};

//! A row of "tasks". It carries no subtasks: those are the subtask rows with its id.
struct TaskRow {
    enum class CodingKeys {
        id,
        workspaceID,
        projectID,
        title,
        detail,
        status,
        priority,
        assigneeID,
        dueDate,
        attachmentCount,
        sourceConversationID,
        sourceMessageID,
        createdBy,
        createdAt,
        updatedAt,
    };
    friend constexpr std::array<std::string_view, 15> codingKeyStrings(CodingKeys)
    {
        return { "id", "workspace_id", "project_id", "title", "detail", "status", "priority", "assignee_id", "due_date",
            "attachment_count", "source_conversation_id", "source_message_id", "created_by", "created_at",
            "updated_at" };
    }

    QUuid id;
    QUuid workspaceID;
    QUuid projectID;
    //! Held as sent; the mapping trims title and detail.
    QString title;
    QString detail;
    //! Held as sent: an unknown status or priority is not a decoding error of the row; the task
    //! repository rejects it when it maps the row.
    QString status;
    QString priority;
    std::optional<QUuid> assigneeID;
    std::optional<Timestamp> dueDate;
    qint64 attachmentCount = 0;
    std::optional<QUuid> sourceConversationID;
    std::optional<QUuid> sourceMessageID;
    std::optional<QUuid> createdBy;
    Timestamp createdAt;
    Timestamp updatedAt;

    [[nodiscard]] std::optional<TaskStatus> resolvedStatus() const { return taskStatusFromWire(status); }
    [[nodiscard]] std::optional<TaskPriority> resolvedPriority() const { return taskPriorityFromWire(priority); }

    [[nodiscard]] static TaskRow fromJson(const Json &json);
};

//! A row of "task_subtasks". Every key is required.
struct TaskSubtaskRow {
    enum class CodingKeys { id, taskID, workspaceID, title, isDone, position, createdAt, updatedAt };
    friend constexpr std::array<std::string_view, 8> codingKeyStrings(CodingKeys)
    {
        return { "id", "task_id", "workspace_id", "title", "is_done", "position", "created_at", "updated_at" };
    }

    QUuid id;
    QUuid taskID;
    QUuid workspaceID;
    QString title;
    bool isDone = false;
    qint64 position = 0;
    Timestamp createdAt;
    Timestamp updatedAt;

    [[nodiscard]] static TaskSubtaskRow fromJson(const Json &json);
};

//! Body of the insert into "task_attachments" of a file already uploaded; the backend assigns the
//! attachment's id and creation time.
struct TaskAttachmentInsertRequest {
    enum class CodingKeys {
        workspaceID,
        taskID,
        uploadedBy,
        storageBucket,
        storageObjectPath,
        mimeType,
        fileName,
        caption,
        byteSize,
    };
    friend constexpr std::array<std::string_view, 9> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "task_id", "uploaded_by", "storage_bucket", "storage_object_path", "mime_type",
            "file_name", "caption", "byte_size" };
    }

    QUuid workspaceID;
    QUuid taskID;
    std::optional<QUuid> uploadedBy;
    QString storageBucket;
    QString storageObjectPath;
    std::optional<QString> mimeType;
    QString fileName;
    QString caption;
    qint64 byteSize = 0;

    //! Texts trimmed; bucket "task-attachments" and file name "attachment" when blank; a blank MIME
    //! type left out; a negative size sent as 0. The caller refuses an attachment whose object path
    //! is blank before it gets here, so that path is taken as it is, trimmed.
    [[nodiscard]] static TaskAttachmentInsertRequest make(
        const QUuid &workspaceID, const QUuid &taskID, const TaskAttachment &attachment);

    [[nodiscard]] WireBody toJson() const;
};

//! A row of "task_attachments".
struct TaskAttachmentRow {
    enum class CodingKeys {
        id,
        workspaceID,
        taskID,
        uploadedBy,
        storageBucket,
        storageObjectPath,
        mimeType,
        fileName,
        caption,
        byteSize,
        createdAt,
    };
    friend constexpr std::array<std::string_view, 11> codingKeyStrings(CodingKeys)
    {
        return { "id", "workspace_id", "task_id", "uploaded_by", "storage_bucket", "storage_object_path", "mime_type",
            "file_name", "caption", "byte_size", "created_at" };
    }

    QUuid id;
    QUuid workspaceID;
    QUuid taskID;
    QUuid uploadedBy;
    std::optional<QString> storageBucket;
    QString storageObjectPath;
    std::optional<QString> mimeType;
    std::optional<QString> fileName;
    std::optional<QString> caption;
    //! Read tolerantly, as for message attachments: never fails the row, never below 0.
    qint64 byteSize = 0;
    Timestamp createdAt;

    [[nodiscard]] static TaskAttachmentRow fromJson(const Json &json);
};

//! A row of "task_activity_events". The client only reads activity; the backend writes it.
struct TaskActivityEventRow {
    enum class CodingKeys {
        id,
        workspaceID,
        taskID,
        actorID,
        kind,
        subtaskID,
        subtaskTitle,
        attachmentID,
        attachmentName,
        createdAt,
    };
    friend constexpr std::array<std::string_view, 10> codingKeyStrings(CodingKeys)
    {
        return { "id", "workspace_id", "task_id", "actor_id", "kind", "subtask_id", "subtask_title", "attachment_id",
            "attachment_name", "created_at" };
    }

    QUuid id;
    QUuid workspaceID;
    QUuid taskID;
    std::optional<QUuid> actorID;
    //! Held as sent; a row whose kind is none of the eleven is left out of the activity list.
    QString kind;
    std::optional<QUuid> subtaskID;
    std::optional<QString> subtaskTitle;
    std::optional<QUuid> attachmentID;
    std::optional<QString> attachmentName;
    Timestamp createdAt;

    [[nodiscard]] std::optional<TaskActivityKind> resolvedKind() const { return taskActivityKindFromWire(kind); }

    [[nodiscard]] static TaskActivityEventRow fromJson(const Json &json);
};

} // namespace kavlo
