#pragma once
//! The value types of the task and project editors, the tasks screen's view mode and the pairing of
//! a chat message with its conversation.

#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/TaskPriority.h"
#include "KavloCore/Domain/TaskStatus.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/RawValue.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace kavlo {

//! The view of the tasks screen.
enum class TaskViewMode { list, board, calendar };

template <>
inline constexpr std::array<TaskViewMode, 3> allCases<TaskViewMode> = {
    TaskViewMode::list,
    TaskViewMode::board,
    TaskViewMode::calendar,
};

//! "list", "board" or "calendar"; also the mode's identity.
[[nodiscard]] QString toRawValue(TaskViewMode mode);
[[nodiscard]] inline QString id(TaskViewMode mode)
{
    return toRawValue(mode);
}
//! The raw value with its first letter capitalised: "List", "Board", "Calendar".
[[nodiscard]] QString title(TaskViewMode mode);
[[nodiscard]] inline size_t qHash(TaskViewMode mode, size_t seed = 0)
{
    return ::qHash(toRawValue(mode), seed);
}

//! What an editor edits: an existing item by id, or a new one. An absent context means closed.
template <typename Tag> class EditorContext final {
public:
    [[nodiscard]] static EditorContext create() { return EditorContext(std::nullopt); }
    [[nodiscard]] static EditorContext edit(QUuid id) { return EditorContext(id); }

    [[nodiscard]] bool isCreate() const noexcept { return !m_id.has_value(); }
    //! The edited id; absent for `create`.
    [[nodiscard]] const std::optional<QUuid> &editedID() const noexcept { return m_id; }

    friend bool operator==(const EditorContext &, const EditorContext &) = default;
    friend size_t qHash(const EditorContext &context, size_t seed = 0) { return fieldsHash(seed, context.m_id); }

private:
    explicit EditorContext(std::optional<QUuid> id)
        : m_id(id)
    {
    }
    std::optional<QUuid> m_id;
};

struct TaskEditorContextTag;
struct ProjectEditorContextTag;
//! `edit(taskID:)` or `create`.
using TaskEditorContext = EditorContext<TaskEditorContextTag>;
//! `edit(projectID:)` or `create`.
using ProjectEditorContext = EditorContext<ProjectEditorContextTag>;

//! One subtask line of the task editor.
struct TaskEditorSubtaskDraft {
    QUuid id;
    QString title; // as typed, untrimmed
    bool isDone = false;

    friend bool operator==(const TaskEditorSubtaskDraft &a, const TaskEditorSubtaskDraft &b)
    {
        return fieldsEqual(a.id, b.id, a.title, b.title, a.isDone, b.isDone);
    }
};
inline size_t qHash(const TaskEditorSubtaskDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id, v.title, v.isDone);
}

//! The fields of the task editor.
struct TaskEditorDraft {
    std::optional<QUuid> projectID;
    QString title;
    QString detail;
    TaskStatus status = TaskStatus::todo;
    TaskPriority priority = TaskPriority::medium;
    std::optional<QUuid> assigneeID;
    std::optional<Timestamp> dueDate;
    std::optional<QUuid> sourceConversationID;
    std::optional<QUuid> sourceMessageID;
    QList<TaskEditorSubtaskDraft> subtasks;

    //! No project, empty texts, to do, medium, nothing else.
    [[nodiscard]] static TaskEditorDraft empty() { return {}; }

    friend bool operator==(const TaskEditorDraft &a, const TaskEditorDraft &b)
    {
        return fieldsEqual(a.projectID, b.projectID, a.title, b.title, a.detail, b.detail, a.status, b.status,
            a.priority, b.priority, a.assigneeID, b.assigneeID, a.dueDate, b.dueDate, a.sourceConversationID,
            b.sourceConversationID, a.sourceMessageID, b.sourceMessageID, a.subtasks, b.subtasks);
    }
};
inline size_t qHash(const TaskEditorDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.projectID, v.title, v.detail, v.status, v.priority, v.assigneeID, v.dueDate,
        v.sourceConversationID, v.sourceMessageID, v.subtasks);
}

//! The fields of the project editor.
struct ProjectEditorDraft {
    QString name;
    QString summary;
    QString paletteKey;

    //! The palette key a project gets when none is chosen.
    [[nodiscard]] static QString defaultPaletteKey() { return QStringLiteral("ocean"); }
    //! Empty name and summary, the default palette key.
    [[nodiscard]] static ProjectEditorDraft empty() { return { {}, {}, defaultPaletteKey() }; }

    friend bool operator==(const ProjectEditorDraft &a, const ProjectEditorDraft &b)
    {
        return fieldsEqual(a.name, b.name, a.summary, b.summary, a.paletteKey, b.paletteKey);
    }
};
inline size_t qHash(const ProjectEditorDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.name, v.summary, v.paletteKey);
}

//! A loaded chat message and the conversation it was found in.
struct MessageSourceContext {
    QUuid conversationID;
    Message message;
};

} // namespace kavlo
