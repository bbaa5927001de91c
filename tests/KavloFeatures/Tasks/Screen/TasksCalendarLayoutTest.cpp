/*
 * Shows a calendar model with one dated and one undated task and checks that they form two groups
 * and that a tap reports the right task. The model is filled before it is handed to the layout,
 * which gets just a pointer to it, so it is declared ahead of the fixture.
 */
#include "KavloFeatures/Tasks/Screen/KavloTasksScreen.h"
#include "KavloFeatures/Tasks/View/TaskCalendarModel.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace TasksCalendarLayoutSuite {

using namespace kavlo;

namespace {

const QUuid workspaceID = QUuid::fromString(QStringLiteral("{0d2b7f61-0000-4000-8000-000000000001}"));

// A due time of std::nullopt makes a task without a date. The id follows from the title, so titles
// must differ.
Task makeTask(const QString &title, std::optional<Timestamp> due)
{
    return Task(QUuid::createUuidV5(workspaceID, title), workspaceID, workspaceID, std::nullopt, title, QString(),
        TaskStatus::todo, TaskPriority::low, std::nullopt, due, 0, Timestamp(), std::nullopt, std::nullopt, {});
}

QList<QQuickItem *> itemsNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    if (item->objectName() == name && item->isVisible())
        found.append(item);
    for (QQuickItem *child : item->childItems())
        found += itemsNamed(child, name);
    return found;
}

} // namespace

class TasksCalendarLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQmlEngine engine;
        initializeKavloTasksScreen(engine);
    }

    void groupsAndASelectingTap()
    {
        // The zone and the locale are passed in explicitly, so grouping by day does not depend on
        // the machine's settings.
        const QTimeZone zone("Europe/Berlin");
        const Task dated = makeTask(
            QStringLiteral("Dated"), Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 10), QTime(9, 0), zone)));
        const Task undated = makeTask(QStringLiteral("Undated"), std::nullopt);
        TaskCalendarModel model;
        // The undated task is put in first, so the dated one can come out on top only if the model
        // orders them.
        model.setTasks({ undated, dated }, {}, zone, QLocale(QStringLiteral("en_US")));
        test::QuickFixture fixture(R"(
import QtQuick
import Kavlo.Tasks
TasksCalendarLayout { width: 600; height: 500 }
)");
        QVERIFY(fixture.exposed);
        fixture.root->setProperty("model", QVariant::fromValue(static_cast<QObject *>(&model)));
        QSignalSpy selected(fixture.root.get(), SIGNAL(taskSelected(QString)));

        QTRY_COMPARE(itemsNamed(fixture.root.get(), QStringLiteral("taskCalendarGroup")).size(), 2);
        auto rows = itemsNamed(fixture.root.get(), QStringLiteral("taskCalendarRow"));
        QCOMPARE(rows.size(), 2);
        // Rows are found in tree order, which need not be their order on screen, so they are
        // sorted by their height in the scene before one is picked by position.
        std::sort(rows.begin(), rows.end(),
            [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        // The dated day comes first, so the lower row is the undated task's.
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(rows.at(1)));

        QCOMPARE(selected.size(), 1);
        // The signal carries the id as text without braces, so the expected id is written the same
        // way.
        QCOMPARE(selected.front().front().toString(), undated.id().toString(QUuid::WithoutBraces));
    }
};

KAVLO_TEST(TasksCalendarLayoutTest)

} // namespace TasksCalendarLayoutSuite
#include "TasksCalendarLayoutTest.moc"
