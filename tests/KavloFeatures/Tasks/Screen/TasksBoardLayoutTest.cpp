/*
 * Shows the tasks board in a window and checks its lane and card sizes, its placeholders, tapping
 * a card, and how many cards it builds. Each test makes tasks, wraps them in Lanes, which holds
 * one row model per status, and sets Lanes::value() as the board's "lanes" property. The board
 * receives plain pointers to those models, so Lanes is declared before the fixture and outlives
 * it. Items appear some time after the property is set, so tests wait for them by object name
 * before they measure or click.
 */
#include "KavloFeatures/Tasks/Screen/KavloTasksScreen.h"
#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>

namespace TasksBoardLayoutSuite {

using namespace kavlo;

namespace {

const QUuid workspaceID = QUuid::fromString(QStringLiteral("{91b3f2e4-0000-4000-8000-000000000001}"));

// The id is derived from the title, so equal titles give equal ids. Tasks used together need
// different titles.
Task makeTask(const QString &title, TaskStatus status)
{
    return Task(QUuid::createUuidV5(workspaceID, title), workspaceID, workspaceID, std::nullopt, title,
        QStringLiteral("detail"), status, TaskPriority::medium, std::nullopt, std::nullopt, 0, Timestamp(),
        std::nullopt, std::nullopt, {});
}

// The four lanes in status order, as the screen hands them to the layout.
struct Lanes {
    std::array<std::unique_ptr<TaskLayoutRowModel>, 4> models;

    // Each model is given the whole list and its own status, and picks out the tasks of that
    // status itself. Three tasks in two statuses thus leave two lanes empty.
    explicit Lanes(const QList<Task> &tasks)
    {
        for (std::size_t i = 0; i < models.size(); ++i) {
            models[i] = std::make_unique<TaskLayoutRowModel>(allCases<TaskStatus>[i]);
            models[i]->setTasks(tasks);
        }
    }

    // The models stay owned by this object; the list holds only pointers to them, cast to QObject
    // so that QML can take them.
    QVariantList value() const
    {
        QVariantList lanes;
        for (std::size_t i = 0; i < models.size(); ++i) {
            lanes.append(QVariantMap { { QStringLiteral("title"), title(allCases<TaskStatus>[i]) },
                { QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(models[i].get())) } });
        }
        return lanes;
    }
};

// Walks the whole tree, the given item included. Invisible items are left out of the result, so a
// delegate that exists but is hidden does not count.
QList<QQuickItem *> itemsNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    if (item->objectName() == name && item->isVisible())
        found.append(item);
    for (QQuickItem *child : item->childItems())
        found += itemsNamed(child, name);
    return found;
}

const QByteArray boardQml = R"(
import QtQuick
import Kavlo.Tasks
TasksBoardLayout { anchors.fill: parent }
)";

} // namespace

class TasksBoardLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The engine ends with this function, so the tests can rely only
    // on what the call sets up beyond that engine.
    void initTestCase()
    {
        QQmlEngine engine;
        initializeKavloTasksScreen(engine);
    }

    void lanesAndPlaceholders()
    {
        const Lanes lanes(
            { makeTask(QStringLiteral("A"), TaskStatus::todo), makeTask(QStringLiteral("B"), TaskStatus::review),
                makeTask(QStringLiteral("an-unbroken-title-that-is-far-longer-than-any-lane-could-ever-show-"
                                        "in-one-line-without-eliding-or-wrapping-it"),
                    TaskStatus::review) });
        test::QuickFixture fixture(boardQml, QSize(700, 500));
        QVERIFY(fixture.exposed);
        fixture.root->setSize(QSizeF(700, 500));
        fixture.root->setProperty("lanes", lanes.value());

        // Lanes are created while events are processed, so the count is retried rather than read
        // once. The widths below are read after all four exist.
        QTRY_COMPARE(itemsNamed(fixture.root.get(), QStringLiteral("taskBoardLane")).size(), 4);
        for (QQuickItem *lane : itemsNamed(fixture.root.get(), QStringLiteral("taskBoardLane")))
            QCOMPARE(lane->width(), 286.0);
        // In Progress and Done are empty: an outlined slot at least 92 high in each.
        const auto placeholders = itemsNamed(fixture.root.get(), QStringLiteral("taskBoardLanePlaceholder"));
        QCOMPARE(placeholders.size(), 2);
        for (QQuickItem *placeholder : placeholders)
            QVERIFY(placeholder->height() >= 92);
        QTRY_COMPARE(itemsNamed(fixture.root.get(), QStringLiteral("taskBoardCard")).size(), 3);
        for (QQuickItem *card : itemsNamed(fixture.root.get(), QStringLiteral("taskBoardCard")))
            QCOMPARE(card->width(), 270.0); // a long title never widens its lane
        // 700 is narrower than four lanes: the board scrolls sideways over 1192.
        QCOMPARE(fixture.root->property("contentWidth").toReal(), 1192.0);
    }

    // 1400 is more than the 1192 the lanes need, so the content takes the width of the view and
    // there is nothing to scroll. Without tasks, every lane shows its placeholder.
    void aWideAreaIsFilled()
    {
        const Lanes lanes({});
        test::QuickFixture fixture(boardQml, QSize(1400, 500));
        QVERIFY(fixture.exposed);
        fixture.root->setSize(QSizeF(1400, 500));
        fixture.root->setProperty("lanes", lanes.value());
        QTRY_COMPARE(itemsNamed(fixture.root.get(), QStringLiteral("taskBoardLanePlaceholder")).size(), 4);
        QCOMPARE(fixture.root->property("contentWidth").toReal(), 1400.0);
    }

    void aTapOnACardSelectsItsTask()
    {
        const Task task = makeTask(QStringLiteral("Pick me"), TaskStatus::done);
        const Lanes lanes({ task });
        // At this width all four lanes are in view, so the card can be clicked without scrolling.
        test::QuickFixture fixture(boardQml, QSize(1400, 500));
        QVERIFY(fixture.exposed);
        fixture.root->setSize(QSizeF(1400, 500));
        fixture.root->setProperty("lanes", lanes.value());
        QSignalSpy selected(fixture.root.get(), SIGNAL(taskSelected(QString)));
        QTRY_COMPARE(itemsNamed(fixture.root.get(), QStringLiteral("taskBoardCard")).size(), 1);

        QTest::mouseClick(&fixture.window, Qt::LeftButton, {},
            fixture.centreOf(itemsNamed(fixture.root.get(), QStringLiteral("taskBoardCard")).front()));

        // Checked before front() is used, which needs at least one recorded signal. It also rules
        // out a tap that reports twice.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front().front().toString(), task.id().toString(QUuid::WithoutBraces));
    }

    // All 2000 tasks are in one lane. The limit of 40 is far above what fits in a height of 500
    // and far below 2000, so it holds without fixing a card height.
    void aFullLaneBuildsOnlyTheCardsInView()
    {
        QList<Task> tasks;
        for (int number = 1; number <= 2000; ++number)
            tasks.append(makeTask(QStringLiteral("Task %1").arg(number), TaskStatus::inProgress));
        const Lanes lanes(tasks);
        test::QuickFixture fixture(boardQml, QSize(1400, 500));
        QVERIFY(fixture.exposed);
        fixture.root->setSize(QSizeF(1400, 500));
        fixture.root->setProperty("lanes", lanes.value());

        // Waits for the first card; without this a count of 0 would pass the check below.
        QTRY_VERIFY(!itemsNamed(fixture.root.get(), QStringLiteral("taskBoardCard")).isEmpty());
        const auto built = itemsNamed(fixture.root.get(), QStringLiteral("taskBoardCard")).size();
        QVERIFY2(built < 40, qPrintable(QString::number(built)));
    }
};

KAVLO_TEST(TasksBoardLayoutTest)

} // namespace TasksBoardLayoutSuite
#include "TasksBoardLayoutTest.moc"
