// The work a tasks-screen layout switch does for a workspace of 2000 tasks: the calendar's day
// groups with their row texts, and the four board lanes.

#include "KavloFeatures/Tasks/View/TaskCalendarModel.h"
#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"
#include "KavloFeatures/Tasks/View/TasksScreenPresenter.h"

#include <QDateTime>

#include <array>
#include <benchmark/benchmark.h>

using namespace kavlo;

namespace {

const QUuid workspaceID = QUuid::fromString(QStringLiteral("{b3c1e7a0-0000-4000-8000-000000000001}"));

// Ids derive from the index with the workspace id as namespace, so every call builds the same
// tasks. Status repeats every four tasks and missing due dates every five, so each status gets
// dated and undated tasks: at 2000 tasks, 500 per status, 100 of them undated.
QList<Task> workspaceTasks(int count)
{
    QList<Task> tasks;
    tasks.reserve(count);
    // Due times step four hours from here: task 1 is due at 13:00 the same day, and 2000 tasks
    // spread over some 333 days.
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0), QTimeZone("Europe/Berlin"));
    for (int i = 0; i < count; ++i) {
        std::optional<Timestamp> due;
        if (i % 5 != 0) // a fifth undated
            due = Timestamp::fromDateTime(start.addSecs(qint64(i) * 4 * 3600));
        tasks.append(Task(QUuid::createUuidV5(workspaceID, QString::number(i)), workspaceID, workspaceID, std::nullopt,
            QStringLiteral("Task %1").arg(i), QStringLiteral("Detail"), allCases<TaskStatus>[std::size_t(i % 4)],
            TaskPriority::medium, std::nullopt, due, 0, Timestamp(), std::nullopt, std::nullopt, {}));
    }
    return tasks;
}

void calendarGroups(benchmark::State &state)
{
    const QList<Task> tasks = workspaceTasks(int(state.range(0)));
    const QTimeZone zone("Europe/Berlin");
    const QLocale locale(QStringLiteral("en_US"));
    for (auto _ : state) {
        // Constructed inside the loop so that each iteration fills an empty model; building the
        // task list stays outside the measured time.
        TaskCalendarModel model;
        model.setTasks(tasks, {}, zone, locale);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(calendarGroups)->ArgName("tasks")->Arg(2000)->Unit(benchmark::kMillisecond);

void boardLanes(benchmark::State &state)
{
    const QList<Task> tasks = workspaceTasks(int(state.range(0)));
    for (auto _ : state) {
        std::array<std::unique_ptr<TaskLayoutRowModel>, 4> lanes;
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            lanes[i] = std::make_unique<TaskLayoutRowModel>(allCases<TaskStatus>[i]);
            // Each lane is handed the whole list, so one iteration makes four calls with 2000
            // tasks each.
            lanes[i]->setTasks(tasks);
        }
        benchmark::DoNotOptimize(lanes[0]->rowCount());
    }
}
BENCHMARK(boardLanes)->ArgName("tasks")->Arg(2000)->Unit(benchmark::kMillisecond);

// One edited task in a full list: the update a lane sees for a changed task.
void oneChangedTask(benchmark::State &state)
{
    QList<Task> tasks = workspaceTasks(int(state.range(0)));
    TaskLayoutRowModel model;
    model.setTasks(tasks);
    int round = 0;
    for (auto _ : state) {
        tasks[1000].title = QStringLiteral("Edited %1").arg(++round);
        model.setTasks(tasks);
    }
}
// The edited task sits at index 1000, so an argument here must be above 1000. The counter gives a
// new title each round, so successive lists differ in that one task.
BENCHMARK(oneChangedTask)->ArgName("tasks")->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
