#pragma once
//! Why the task or project editor refused a change before anything was sent.

#include "KavloCore/Foundation/KavloError.h"

namespace kavlo {

//! Saving or deleting a task was refused before anything was sent, or the edited task is gone.
class TaskEditorMutationError final : public KavloError {
public:
    enum class Kind { titleRequired, projectRequired, taskNotFound };
    explicit TaskEditorMutationError(Kind kind);
    [[nodiscard]] static TaskEditorMutationError titleRequired()
    {
        return TaskEditorMutationError(Kind::titleRequired);
    }
    [[nodiscard]] static TaskEditorMutationError projectRequired()
    {
        return TaskEditorMutationError(Kind::projectRequired);
    }
    [[nodiscard]] static TaskEditorMutationError taskNotFound() { return TaskEditorMutationError(Kind::taskNotFound); }
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    friend bool operator==(const TaskEditorMutationError &a, const TaskEditorMutationError &b) noexcept
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

//! Editing, saving or deleting a project was refused before anything was sent.
class ProjectEditorMutationError final : public KavloError {
public:
    enum class Kind { nameRequired, projectNotFound };
    explicit ProjectEditorMutationError(Kind kind);
    [[nodiscard]] static ProjectEditorMutationError nameRequired()
    {
        return ProjectEditorMutationError(Kind::nameRequired);
    }
    [[nodiscard]] static ProjectEditorMutationError projectNotFound()
    {
        return ProjectEditorMutationError(Kind::projectNotFound);
    }
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    friend bool operator==(const ProjectEditorMutationError &a, const ProjectEditorMutationError &b) noexcept
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

} // namespace kavlo
