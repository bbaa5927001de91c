#pragma once
//! The rows of the project management card: each project with its task count and selection.

#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

struct ProjectListRow {
    QUuid projectID;
    QString name;
    //! The summary as stored; empty when it holds only white space, so no line is drawn for it.
    QString summary;
    bool isSelected = false;
    qint64 taskCount = 0;
    //! "%1 tasks" for every count, one and zero included.
    QString taskCountText;

    friend bool operator==(const ProjectListRow &, const ProjectListRow &) = default;
};

namespace ProjectRowsPresenter {

//! The number of tasks per project id, from one pass over the tasks.
[[nodiscard]] QHash<QUuid, qint64> taskCountsByProject(const QList<Task> &tasks);

//! One row per project in the given order. `editingProjectID` is the project open in the editor
//! (none while creating or with the editor closed); only its row is selected.
[[nodiscard]] QList<ProjectListRow> rows(
    const QList<Project> &projects, const QList<Task> &tasks, const std::optional<QUuid> &editingProjectID);

} // namespace ProjectRowsPresenter

} // namespace kavlo
