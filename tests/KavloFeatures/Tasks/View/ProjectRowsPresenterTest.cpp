/*
 * Checks how a list of projects and a list of tasks become project rows: the task count, the mark
 * on the row being edited, the summary and the count text. The fixtures are built afresh from
 * fixed ids on each call, so the tests share no changeable state. The data-driven test flattens
 * the rows to one string, which checks names, counts, marks and row order in a single comparison.
 * The other tests look at single texts and at the count table by project.
 */
#include "KavloFeatures/Tasks/View/ProjectRowsPresenter.h"

#include "tests/support/KavloTest.h"

#include <QStringList>
#include <QTest>

namespace ProjectRowsPresenterSuite {

using namespace kavlo;

namespace {

QUuid uuid(int n)
{
    // Pads n with zeros to the 12 digits of the last group, so uuid(77) ends in 000000000077. The
    // same n gives the same id each time, which lets tests name an id again instead of storing it.
    return QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

const QUuid workspaceID = uuid(900);
const QUuid roadmapID = uuid(1);
const QUuid launchID = uuid(2);
const QUuid hiringID = uuid(3);

Task taskIn(int n, const QUuid &projectID)
{
    // Adding 100 keeps task ids apart from the project ids: taskIn(1, ...) gets uuid(101), while
    // the listed projects use 1 to 3.
    return Task(uuid(100 + n), workspaceID, projectID, std::nullopt, QStringLiteral("Task %1").arg(n), QString(),
        TaskStatus::todo, TaskPriority::medium, std::nullopt, std::nullopt, 0,
        Timestamp::fromMillisecondsSinceEpoch(1'700'000'000'000), std::nullopt, std::nullopt, {});
}

QList<Project> projects()
{
    return {
        Project(roadmapID, workspaceID, QStringLiteral("Roadmap"), QStringLiteral("Quarterly goals"),
            QStringLiteral("blue")),
        Project(launchID, workspaceID, QStringLiteral("Launch"), QStringLiteral(" \n "), QStringLiteral("green")),
        Project(hiringID, workspaceID, QStringLiteral("Hiring"), QString(), QStringLiteral("red")),
    };
}

// Tasks interleaved across projects, plus one whose project is not listed (moved or not loaded).
QList<Task> tasks()
{
    // Roadmap gets three tasks, Hiring one, Launch none and the unlisted uuid(77) one. Roadmap's
    // tasks are not adjacent, so counting only consecutive runs would give a wrong total.
    return { taskIn(1, roadmapID), taskIn(2, hiringID), taskIn(3, roadmapID), taskIn(4, uuid(77)),
        taskIn(5, roadmapID) };
}

// "name:count:selected" per row, in row order.
QString describe(const QList<ProjectListRow> &rows)
{
    QStringList parts;
    // The fixture names hold no space or colon, so the joined text splits into rows in only one
    // way.
    for (const ProjectListRow &row : rows)
        parts.append(QStringLiteral("%1:%2:%3").arg(row.name).arg(row.taskCount).arg(row.isSelected ? 1 : 0));
    return parts.join(u' ');
}

} // namespace

} // namespace ProjectRowsPresenterSuite

namespace ProjectRowsPresenterSuite {

class ProjectRowsPresenterTest final : public QObject {
    Q_OBJECT

private slots:
    void rowsCountTasksAndMarkTheEditedProject_data()
    {
        QTest::addColumn<std::optional<QUuid>>("editing");
        QTest::addColumn<QString>("expected");

        QTest::newRow("editor closed or creating")
            << std::optional<QUuid>() << QStringLiteral("Roadmap:3:0 Launch:0:0 Hiring:1:0");
        QTest::newRow("editing Launch") << std::optional<QUuid>(launchID)
                                        << QStringLiteral("Roadmap:3:0 Launch:0:1 Hiring:1:0");
        // uuid(55) matches none of the three projects, so no row is marked and the counts stay as
        // they were.
        QTest::newRow("editing a project no longer listed")
            << std::optional<QUuid>(uuid(55)) << QStringLiteral("Roadmap:3:0 Launch:0:0 Hiring:1:0");
    }

    void rowsCountTasksAndMarkTheEditedProject()
    {
        QFETCH(std::optional<QUuid>, editing);
        QFETCH(QString, expected);

        QCOMPARE(describe(ProjectRowsPresenter::rows(projects(), tasks(), editing)), expected);
    }

    void rowTexts()
    {
        const QList<ProjectListRow> rows = ProjectRowsPresenter::rows(projects(), tasks(), std::nullopt);
        QCOMPARE(rows[0].summary, QStringLiteral("Quarterly goals"));
        // Launch is built with the summary " \n ", so an empty result shows that the white space
        // was dropped.
        QVERIFY2(rows[1].summary.isEmpty(), "a summary of white space and line breaks draws no line");
        QCOMPARE(rows[0].taskCountText, QStringLiteral("3 tasks"));
        // The count text has one form for every number, so a single task also reads "1 tasks".
        QCOMPARE(rows[2].taskCountText, QStringLiteral("1 tasks"));
        QCOMPARE(rows[1].taskCountText, QStringLiteral("0 tasks"));
    }

    void countsIncludeProjectsThatAreNotListed()
    {
        const QHash<QUuid, qint64> counts = ProjectRowsPresenter::taskCountsByProject(tasks());
        QCOMPARE(counts.value(roadmapID), 3);
        QCOMPARE(counts.value(uuid(77)), 1);
        // Asks contains() because value() would return 0 for a missing key too. A project without
        // tasks has no entry here, yet its row still shows 0.
        QVERIFY(!counts.contains(launchID));
    }
};

KAVLO_TEST(ProjectRowsPresenterTest)

} // namespace ProjectRowsPresenterSuite
#include "ProjectRowsPresenterTest.moc"
