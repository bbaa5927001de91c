/*
 * Builds the request bodies for projects, tasks, subtasks and attachments, and decodes their rows
 * along with task activity events. The make functions normalise drafts and domain objects first,
 * and toJson then writes the result without further changes. Creating and updating a task share
 * one set of fields, filled by one template and written by one method, so both bodies carry the
 * same keys and the update only adds the task id. Status and priority have a function for each
 * direction, while decoded rows keep them as plain text.
 */
#include "KavloData/Supabase/Wire/TaskRecords.h"

#include "KavloCore/Domain/ProjectDraft.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/TaskDraft.h"
#include "KavloCore/Domain/TaskSubtask.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"

namespace kavlo {

// These checks run at compile time, so a set of keys that fails its check stops the build before
// any request can be sent.
static_assert(codingKeysMatch(CreateProjectRPCRequest::CodingKeys::projectPaletteKey));
static_assert(codingKeysMatch(UpdateProjectRPCRequest::CodingKeys::projectPaletteKey));
static_assert(codingKeysMatch(DeleteProjectRPCRequest::CodingKeys::workspaceID));
static_assert(codingKeysMatch(ProjectRow::CodingKeys::updatedAt));
static_assert(codingKeysMatch(TaskSubtaskRPCPayload::CodingKeys::position));
static_assert(codingKeysMatch(TaskRPCFields::CodingKeys::subtasks));
static_assert(codingKeysMatch(UpdateTaskRPCRequest::CodingKeys::taskID));
static_assert(codingKeysMatch(DeleteTaskRPCRequest::CodingKeys::workspaceID));
static_assert(codingKeysMatch(TaskRow::CodingKeys::updatedAt));
static_assert(codingKeysMatch(TaskSubtaskRow::CodingKeys::updatedAt));
static_assert(codingKeysMatch(TaskAttachmentInsertRequest::CodingKeys::byteSize));
static_assert(codingKeysMatch(TaskAttachmentRow::CodingKeys::createdAt));
static_assert(codingKeysMatch(TaskActivityEventRow::CodingKeys::createdAt));

// taskStatusFromWire compares against these same texts, so changing one here changes both what is
// sent and what is recognised.
QString wireValue(TaskStatus status)
{
    switch (status) {
    case TaskStatus::todo:
        return QStringLiteral("todo");
    case TaskStatus::inProgress:
        return QStringLiteral("in_progress");
    case TaskStatus::review:
        return QStringLiteral("review");
    case TaskStatus::done:
        return QStringLiteral("done");
    }
    // Every status must have a case above: reaching this macro is undefined behaviour in a release
    // build, and the empty text after it is not a fallback to rely on.
    Q_UNREACHABLE();
    return QString();
}

// Changing a priority's raw value therefore also changes the request bodies and what
// taskPriorityFromWire accepts.
QString wireValue(TaskPriority priority)
{
    // The backend's priority texts are the raw values.
    return toRawValue(priority);
}

std::optional<TaskStatus> taskStatusFromWire(QStringView text)
{
    const QString folded = text.trimmed().toString().toLower();
    // wireValue gives "in_progress", so the loop below would miss the spelling without an
    // underscore. "InProgress" becomes "inprogress" when folded and is caught here.
    if (folded == u"inprogress")
        return TaskStatus::inProgress;
    // Going through the known cases keeps reading in step with wireValue, with no second table of
    // texts to maintain. " DONE " is folded to "done" and matches; an empty text matches nothing.
    for (const TaskStatus status : allCases<TaskStatus>) {
        if (folded == wireValue(status))
            return status;
    }
    return std::nullopt;
}

std::optional<TaskPriority> taskPriorityFromWire(QStringView text)
{
    // Only the incoming text is folded, not the raw values, so a priority whose raw value held a
    // capital letter would never be matched.
    const QString folded = text.trimmed().toString().toLower();
    for (const TaskPriority priority : allCases<TaskPriority>) {
        if (folded == wireValue(priority))
            return priority;
    }
    return std::nullopt;
}

std::optional<TaskActivityKind> taskActivityKindFromWire(QStringView text)
{
    // Trimming and lower-casing come before the lookup, so the case and surrounding spaces of the
    // sent text do not matter.
    return fromRawValue<TaskActivityKind>(text.trimmed().toString().toLower());
}

CreateProjectRPCRequest CreateProjectRPCRequest::make(const QUuid &workspaceID, const ProjectDraft &draft)
{
    // The braces fill the members by position, and three of them are texts: a changed order would
    // still compile but send values under the wrong keys. A summary of only spaces becomes empty
    // text.
    return { workspaceID, draft.name.trimmed(), draft.summary.trimmed(), draft.paletteKey.trimmed() };
}

WireBody CreateProjectRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::workspaceID, workspaceID)
        .field(K::projectName, projectName)
        .field(K::projectSummary, projectSummary)
        .field(K::projectPaletteKey, projectPaletteKey)
        .take();
}

UpdateProjectRPCRequest UpdateProjectRPCRequest::make(
    const QUuid &projectID, const QUuid &workspaceID, const ProjectDraft &draft)
{
    // The project id comes before the workspace id here and in the parameters. Both are QUuid, so
    // the compiler would not notice if they were swapped.
    return { projectID, workspaceID, draft.name.trimmed(), draft.summary.trimmed(), draft.paletteKey.trimmed() };
}

WireBody UpdateProjectRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::projectID, projectID)
        .field(K::workspaceID, workspaceID)
        .field(K::projectName, projectName)
        .field(K::projectSummary, projectSummary)
        .field(K::projectPaletteKey, projectPaletteKey)
        .take();
}

WireBody DeleteProjectRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter().field(K::projectID, projectID).field(K::workspaceID, workspaceID).take();
}

ProjectRow ProjectRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    ProjectRow row;
    row.id = reader.required<QUuid>(K::id);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    // Name, summary, palette key and creator may be absent without failing the row, but both ids
    // and both times are required.
    row.name = reader.optional<QString>(K::name);
    row.summary = reader.optional<QString>(K::summary);
    row.paletteKey = reader.optional<QString>(K::paletteKey);
    row.createdBy = reader.optional<QUuid>(K::createdBy);
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    row.updatedAt = reader.required<Timestamp>(K::updatedAt);
    return row;
}

// The order of the list is the order of the subtasks: positions are numbered afresh from the index
// at each call. Three subtasks get 0, 1 and 2, and removing the first leaves 0 and 1.
QList<TaskSubtaskRPCPayload> TaskSubtaskRPCPayload::makeList(const QList<TaskSubtask> &subtasks)
{
    QList<TaskSubtaskRPCPayload> payloads;
    payloads.reserve(subtasks.size());
    for (qsizetype index = 0; index < subtasks.size(); ++index) {
        const TaskSubtask &subtask = subtasks[index];
        // The subtask keeps its own id, so moving it within the list changes its position but not
        // its identity.
        payloads.append({ subtask.id(), subtask.title.trimmed(), subtask.isDone, qint64(index) });
    }
    return payloads;
}

WireBody TaskSubtaskRPCPayload::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::id, id)
        .field(K::title, title)
        .field(K::isDone, isDone)
        .field(K::position, position)
        .take();
}

namespace {

// Keeps an absent time absent instead of formatting some default, so a task without a due date
// does not gain one in its body.
std::optional<QString> bodyTimestamp(const std::optional<Timestamp> &time)
{
    return time ? std::optional(iso8601Timestamp(*time)) : std::nullopt;
}

} // namespace

namespace {

//! The shared fields of a task body; `workspaceID` is passed since a draft holds it as a member
//! and a task behind an accessor.
template <typename TaskOrDraft> TaskRPCFields taskRPCFields(const TaskOrDraft &source, const QUuid &workspaceID)
{
    // The template reads members by name, so TaskDraft and Task must keep the same names for all
    // the members used here; renaming one in only one type breaks the build.
    TaskRPCFields fields;
    fields.workspaceID = workspaceID;
    fields.projectID = source.projectID;
    fields.taskTitle = source.title.trimmed();
    fields.taskDetail = source.detail.trimmed();
    // The overload of wireValue is chosen by the member's type, giving status and priority their
    // separate texts.
    fields.taskStatus = wireValue(source.status);
    fields.taskPriority = wireValue(source.priority);
    fields.assigneeID = source.assigneeID;
    fields.dueDate = bodyTimestamp(source.dueDate);
    fields.sourceConversationID = source.sourceConversationID;
    fields.sourceMessageID = source.sourceMessageID;
    fields.subtasks = TaskSubtaskRPCPayload::makeList(source.subtasks);
    return fields;
}

} // namespace

// Adds to a writer the caller owns and does not take the body, so the caller can write keys of its
// own before or after these.
void TaskRPCFields::writeTo(WireObjectWriter &writer) const
{
    using K = CodingKeys;
    writer.field(K::workspaceID, workspaceID)
        .field(K::projectID, projectID)
        .field(K::taskTitle, taskTitle)
        .field(K::taskDetail, taskDetail)
        .field(K::taskStatus, taskStatus)
        .field(K::taskPriority, taskPriority)
        .field(K::assigneeID, assigneeID)
        .field(K::dueDate, dueDate)
        .field(K::sourceConversationID, sourceConversationID)
        .field(K::sourceMessageID, sourceMessageID)
        .field(K::subtasks, subtasks);
}

CreateTaskRPCRequest CreateTaskRPCRequest::make(const TaskDraft &draft)
{
    // The braces wrap the shared fields as the request's content; no task id is passed, which is
    // what sets this body apart from an update.
    return { taskRPCFields(draft, draft.workspaceID) };
}

WireBody CreateTaskRPCRequest::toJson() const
{
    WireObjectWriter writer;
    fields.writeTo(writer);
    return writer.take();
}

UpdateTaskRPCRequest UpdateTaskRPCRequest::make(const Task &task)
{
    // A task exposes its id and workspace through accessors, unlike a draft, so both are passed
    // explicitly while the template reads the rest.
    return { task.id(), taskRPCFields(task, task.workspaceID()) };
}

WireBody UpdateTaskRPCRequest::toJson() const
{
    WireObjectWriter writer;
    // The task id goes into the same writer ahead of the shared fields, so everything lands in one
    // flat object. The body is taken only after both steps.
    writer.field(CodingKeys::taskID, taskID);
    fields.writeTo(writer);
    return writer.take();
}

WireBody DeleteTaskRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter().field(K::taskID, taskID).field(K::workspaceID, workspaceID).take();
}

TaskRow TaskRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    TaskRow row;
    row.id = reader.required<QUuid>(K::id);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    row.projectID = reader.required<QUuid>(K::projectID);
    row.title = reader.required<QString>(K::title);
    row.detail = reader.required<QString>(K::detail);
    // Status and priority must be present but are not interpreted here, so an unknown word does
    // not fail the row. taskStatusFromWire and taskPriorityFromWire can then answer none for it.
    row.status = reader.required<QString>(K::status);
    row.priority = reader.required<QString>(K::priority);
    row.assigneeID = reader.optional<QUuid>(K::assigneeID);
    // The due date may be absent, whereas the creation and update times below must be there.
    row.dueDate = reader.optional<Timestamp>(K::dueDate);
    row.attachmentCount = reader.required<qint64>(K::attachmentCount);
    row.sourceConversationID = reader.optional<QUuid>(K::sourceConversationID);
    row.sourceMessageID = reader.optional<QUuid>(K::sourceMessageID);
    row.createdBy = reader.optional<QUuid>(K::createdBy);
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    row.updatedAt = reader.required<Timestamp>(K::updatedAt);
    return row;
}

TaskSubtaskRow TaskSubtaskRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    TaskSubtaskRow row;
    // Nothing is optional in a subtask row: one without a position or a done flag fails instead of
    // getting a default.
    row.id = reader.required<QUuid>(K::id);
    row.taskID = reader.required<QUuid>(K::taskID);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    row.title = reader.required<QString>(K::title);
    row.isDone = reader.required<bool>(K::isDone);
    row.position = reader.required<qint64>(K::position);
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    row.updatedAt = reader.required<Timestamp>(K::updatedAt);
    return row;
}

TaskAttachmentInsertRequest TaskAttachmentInsertRequest::make(
    const QUuid &workspaceID, const QUuid &taskID, const TaskAttachment &attachment)
{
    TaskAttachmentInsertRequest request;
    request.workspaceID = workspaceID;
    request.taskID = taskID;
    request.uploadedBy = attachment.uploadedByID;
    // A blank bucket name counts as missing, so the default bucket is used for both.
    request.storageBucket = nonEmpty(attachment.storageBucket).value_or(QStringLiteral("task-attachments"));
    // An attachment without a path gives empty text here, not a failure, so a caller that needs a
    // real path must make sure of it beforehand.
    request.storageObjectPath = attachment.storageObjectPath.value_or(QString()).trimmed();
    // A blank type becomes absent, unlike the file name below, which falls back to a fixed word.
    // The caption is merely trimmed and may end up empty.
    request.mimeType = nonEmpty(attachment.mimeType);
    request.fileName = nonEmpty(attachment.name).value_or(QStringLiteral("attachment"));
    request.caption = attachment.caption.trimmed();
    // Negative sizes are raised to zero: -1 is sent as 0, while 2048 stays 2048.
    request.byteSize = std::max<qint64>(attachment.byteSize, 0);
    return request;
}

WireBody TaskAttachmentInsertRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::workspaceID, workspaceID)
        .field(K::taskID, taskID)
        .field(K::uploadedBy, uploadedBy)
        .field(K::storageBucket, storageBucket)
        .field(K::storageObjectPath, storageObjectPath)
        .field(K::mimeType, mimeType)
        .field(K::fileName, fileName)
        .field(K::caption, caption)
        .field(K::byteSize, byteSize)
        .take();
}

TaskAttachmentRow TaskAttachmentRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    TaskAttachmentRow row;
    row.id = reader.required<QUuid>(K::id);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    row.taskID = reader.required<QUuid>(K::taskID);
    // The uploader is required, while bucket, type, file name and caption may be absent. Defaults
    // used when inserting are not applied again on reading.
    row.uploadedBy = reader.required<QUuid>(K::uploadedBy);
    row.storageBucket = reader.optional<QString>(K::storageBucket);
    row.storageObjectPath = reader.required<QString>(K::storageObjectPath);
    row.mimeType = reader.optional<QString>(K::mimeType);
    row.fileName = reader.optional<QString>(K::fileName);
    row.caption = reader.optional<QString>(K::caption);
    // The size is looked up raw and handed to tolerantByteSize, not read through required or
    // optional, so that function alone decides how a missing or unusual value is treated.
    row.byteSize = tolerantByteSize(reader.find(K::byteSize));
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    return row;
}

TaskActivityEventRow TaskActivityEventRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    TaskActivityEventRow row;
    row.id = reader.required<QUuid>(K::id);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    row.taskID = reader.required<QUuid>(K::taskID);
    row.actorID = reader.optional<QUuid>(K::actorID);
    // The kind stays text, so an event with an unfamiliar kind still decodes;
    // taskActivityKindFromWire is the step that may find no match.
    row.kind = reader.required<QString>(K::kind);
    // The subtask and attachment details are each optional, so an event that carries neither, or
    // an id without its title or name, is still read.
    row.subtaskID = reader.optional<QUuid>(K::subtaskID);
    row.subtaskTitle = reader.optional<QString>(K::subtaskTitle);
    row.attachmentID = reader.optional<QUuid>(K::attachmentID);
    row.attachmentName = reader.optional<QString>(K::attachmentName);
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    return row;
}

} // namespace kavlo
