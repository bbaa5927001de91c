/*
 * Builds the project card's rows from plain lists and keeps no state: one pass tallies the tasks
 * by project id, then a pass over the projects looks each tally up.
 */
#include "KavloFeatures/Tasks/View/ProjectRowsPresenter.h"

namespace kavlo::ProjectRowsPresenter {

QHash<QUuid, qint64> taskCountsByProject(const QList<Task> &tasks)
{
    QHash<QUuid, qint64> counts;
    counts.reserve(tasks.size());
    for (const Task &task : tasks)
        ++counts[task.projectID];
    return counts;
}

QList<ProjectListRow> rows(
    const QList<Project> &projects, const QList<Task> &tasks, const std::optional<QUuid> &editingProjectID)
{
    // Counting once up front keeps a redraw linear in tasks plus projects, however many rows there are.
    const QHash<QUuid, qint64> counts = taskCountsByProject(tasks);
    QList<ProjectListRow> result;
    result.reserve(projects.size());
    for (const Project &project : projects) {
        // A project without tasks has no entry in the hash, so it reads 0 and its text becomes "0
        // tasks".
        const qint64 count = counts.value(project.id(), 0);
        // The values fill ProjectListRow by position, so they must follow the order of its fields.
        result.append({ project.id(), project.name, project.summary.trimmed().isEmpty() ? QString() : project.summary,
            editingProjectID && *editingProjectID == project.id(), count, QStringLiteral("%1 tasks").arg(count) });
    }
    return result;
}

} // namespace kavlo::ProjectRowsPresenter
