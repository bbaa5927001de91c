/*
 * Shows the task list layout over a row model and checks that a tap reports its task, that a
 * changed task keeps its delegate, and that a long list builds few rows. The layout is given a
 * pointer to the model, so each test declares the model before the fixture. Rows are created after
 * the model is set; tests wait for them, then find them through the list's content item and read
 * their texts from the item tree.
 */
#include "KavloFeatures/Tasks/Screen/KavloTasksScreen.h"
#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/KavloTest.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace TasksListLayoutSuite {

using namespace kavlo;

namespace {

const QUuid workspaceID = QUuid::fromString(QStringLiteral("{3c9d7a52-0000-4000-8000-000000000001}"));

// Titles and ids both follow from the number, so the same number always gives the same task.
Task makeTask(int number)
{
    const QString title = QStringLiteral("Task %1").arg(number);
    return Task(QUuid::createUuidV5(workspaceID, title), workspaceID, workspaceID, std::nullopt, title,
        QStringLiteral("Detail %1").arg(number), TaskStatus::review, TaskPriority::low, std::nullopt, std::nullopt, 0,
        Timestamp(), std::nullopt, std::nullopt, {});
}

// Numbers start at 1 while list positions start at 0, so tasks.at(1) is "Task 2".
QList<Task> makeTasks(int count)
{
    QList<Task> tasks;
    for (int number = 1; number <= count; ++number)
        tasks.append(makeTask(number));
    return tasks;
}

// Looks at the direct children of the content item only, where the list places its delegates. The
// name and visibility checks leave out other children and hidden rows.
QList<QQuickItem *> rows(QQuickItem *list)
{
    QList<QQuickItem *> found;
    auto *content = list->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *child : content->childItems()) {
        if (child->objectName() == QStringLiteral("taskListRow") && child->isVisible())
            found.append(child);
    }
    return found;
}

// The texts a row shows, in tree order.
QStringList textsOf(QQuickItem *item)
{
    // An item's own text comes before those of its children. Items without a text property give an
    // invalid value and add nothing, but their children are still searched.
    QStringList texts;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        texts.append(text.toString());
    for (QQuickItem *child : item->childItems())
        texts += textsOf(child);
    return texts;
}

const QByteArray layoutQml = R"(
import QtQuick
import Kavlo.Tasks
TasksListLayout { width: 600; height: 400 }
)";

} // namespace

class TasksListLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQmlEngine engine;
        initializeKavloTasksScreen(engine);
    }

    void aTapSelectsThatTask()
    {
        TaskLayoutRowModel model;
        const QList<Task> tasks = makeTasks(3);
        model.setTasks(tasks);
        test::QuickFixture fixture(layoutQml);
        QVERIFY(fixture.exposed);
        fixture.root->setProperty("model", QVariant::fromValue(static_cast<QObject *>(&model)));
        QSignalSpy selected(fixture.root.get(), SIGNAL(taskSelected(QString)));
        QTRY_COMPARE(rows(fixture.root.get()).size(), 3);

        // The three texts are compared in tree order: title, detail, then the status.
        QQuickItem *second = rows(fixture.root.get()).at(1);
        QCOMPARE(textsOf(second),
            (QStringList { QStringLiteral("Task 2"), QStringLiteral("Detail 2"), QStringLiteral("Review") }));
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(second));

        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front().front().toString(), tasks.at(1).id().toString(QUuid::WithoutBraces));
    }

    void aChangedTaskUpdatesItsRowInPlace()
    {
        TaskLayoutRowModel model;
        QList<Task> tasks = makeTasks(3);
        model.setTasks(tasks);
        test::QuickFixture fixture(layoutQml);
        QVERIFY(fixture.exposed);
        fixture.root->setProperty("model", QVariant::fromValue(static_cast<QObject *>(&model)));
        QTRY_COMPARE(rows(fixture.root.get()).size(), 3);
        QQuickItem *first = rows(fixture.root.get()).at(0);

        // Only the title changes. The id was fixed when the task was made, so the model can
        // recognise it as the same task.
        tasks[0].title = QStringLiteral("Renamed <b>plainly</b>");
        model.setTasks(tasks);

        // Compares pointers: if the row had been rebuilt, the old delegate would no longer be
        // among the visible ones.
        QVERIFY(rows(fixture.root.get()).contains(first)); // the same delegate, not a rebuilt one
        QCOMPARE(textsOf(first).front(), QStringLiteral("Renamed <b>plainly</b>"));
    }

    void onlyVisibleRowsAreBuilt()
    {
        TaskLayoutRowModel model;
        model.setTasks(makeTasks(2000));
        test::QuickFixture fixture(layoutQml);
        QVERIFY(fixture.exposed);
        fixture.root->setProperty("model", QVariant::fromValue(static_cast<QObject *>(&model)));
        QTRY_VERIFY(!rows(fixture.root.get()).isEmpty());

        // A 400 high view shows a handful of rows; building thousands would show here.
        QVERIFY2(rows(fixture.root.get()).size() < 40, qPrintable(QString::number(rows(fixture.root.get()).size())));

        // Scrolled far down, the rows on screen are those of late tasks, made from the same few.
        fixture.root->setProperty("contentY", 100000);
        // Collects the titles afresh at each call, so every retry below sees the rows as they are
        // at that moment.
        const auto shownTitles = [&] {
            QStringList titles;
            for (QQuickItem *row : rows(fixture.root.get()))
                titles.append(textsOf(row).front());
            return titles;
        };
        // The pattern needs exactly four digits, so Task 1000 to Task 2000 match and rows left
        // over from the top do not.
        QTRY_VERIFY2(shownTitles().filter(QRegularExpression(QStringLiteral("^Task \\d{4}$"))).size() > 3,
            qPrintable(shownTitles().join(QStringLiteral(", "))));
        // Checked again after scrolling, as rows that were passed must not pile up.
        QVERIFY(rows(fixture.root.get()).size() < 40);
    }
};

KAVLO_TEST(TasksListLayoutTest)

} // namespace TasksListLayoutSuite
#include "TasksListLayoutTest.moc"
