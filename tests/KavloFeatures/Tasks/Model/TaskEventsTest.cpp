/*
 * Feeds single task events to a controller with an open workspace and checks what each one sets
 * off. An upsert or a removal can change the task list, move the selection, reload the project
 * catalog when the task's project is unknown, or reload the attachments and activity of the
 * selected task. The table test covers the cases by counting signals and fake requests. The last
 * test looks at the selected task's panel while such a reload is still unanswered.
 */
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace TaskEventsSuite {

using namespace kavlo;
using namespace kavlo::tasktest;
using namespace Qt::StringLiterals;

namespace {

// Two tasks of the open workspace under its one known project; the first is selected and its
// attachments and activity are loaded.
struct EventFixture : TaskFixture {
    EventFixture()
    {
        // The project goes in before the tasks, so that their project is known. The table test
        // compares the number of catalog requests from zero and relies on none being made here.
        controller.installProjects({ makeProject(QStringLiteral("Known"), projectID) });
        controller.installTasks({ a, b });
        settleSupplementalLoad();
    }
    // Sorted, so that the expected titles don't depend on the order in which the controller lists
    // the tasks.
    [[nodiscard]] QStringList titles() const
    {
        QStringList rows;
        for (const Task &task : controller.tasks())
            rows.append(task.title);
        rows.sort();
        return rows;
    }
    Task a = makeTask(QStringLiteral("A"));
    Task b = makeTask(QStringLiteral("B"));
};

} // namespace

class TaskEventsTest : public QObject {
    Q_OBJECT

private slots:
    // A row names the event and then the titles and counts expected after it. For example, a task
    // under an unknown project is listed at once, as C, and also brings one catalog reload, while
    // another workspace's task brings nothing.
    void anEventChangesTheOpenWorkspacesList_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("catalogReloads");
        QTest::addColumn<int>("supplementalReloads");
        QTest::addColumn<int>("listChanges");
        QTest::newRow("a new task") << QStringLiteral("new") << QStringList { u"A"_s, u"B"_s, u"C"_s } << 0 << 0 << 1;
        QTest::newRow("another workspace's task")
            << QStringLiteral("other") << QStringList { u"A"_s, u"B"_s } << 0 << 0 << 0;
        QTest::newRow("a task under an unknown project")
            << QStringLiteral("unknown project") << QStringList { u"A"_s, u"B"_s, u"C"_s } << 1 << 0 << 1;
        QTest::newRow("the selected task changed")
            << QStringLiteral("selected") << QStringList { u"A edited"_s, u"B"_s } << 0 << 1 << 1;
        QTest::newRow("another listed task changed")
            << QStringLiteral("unselected") << QStringList { u"A"_s, u"B edited"_s } << 0 << 0 << 1;
        QTest::newRow("a removal") << QStringLiteral("remove") << QStringList { u"B"_s } << 0 << 0 << 1;
        QTest::newRow("a removal of an unlisted task")
            << QStringLiteral("remove unlisted") << QStringList { u"A"_s, u"B"_s } << 0 << 0 << 0;
    }
    void anEventChangesTheOpenWorkspacesList()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, titles);
        QFETCH(int, catalogReloads);
        QFETCH(int, supplementalReloads);
        QFETCH(int, listChanges);
        EventFixture f;
        QCOMPARE(f.controller.selectedTaskID(), std::optional<QUuid>(f.a.id()));
        // The fixture has already loaded the first task's panel, so the test counts the requests
        // made beyond this number.
        const qsizetype attachmentRequests = f.host.repository->attachmentRequests.size();
        // Created after the fixture has installed its lists, so it counts the changes made by the
        // event alone.
        QSignalSpy changes(&f.controller, &TasksController::tasksChanged);

        // Rows other than the two edits start from a new task C. The removal rows build it as
        // well, but their event carries just an id.
        Task changed = event == QStringLiteral("selected") ? f.a
            : event == QStringLiteral("unselected")        ? f.b
                                                           : f.makeTask(QStringLiteral("C"));
        if (event == QStringLiteral("selected") || event == QStringLiteral("unselected"))
            changed.title += QStringLiteral(" edited");
        if (event == QStringLiteral("unknown project"))
            changed.projectID = QUuid::createUuid();
        // Another workspace's task, under a project this list has never seen either: nothing is
        // reloaded for it.
        if (event == QStringLiteral("other"))
            changed = Task(QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), std::nullopt,
                QStringLiteral("X"), {}, TaskStatus::todo, TaskPriority::medium, std::nullopt, std::nullopt, 0,
                Timestamp::fromMicrosecondsSinceEpoch(1'000), std::nullopt, std::nullopt, {});
        const TaskEvent applied = event == QStringLiteral("remove") ? TaskEvent::taskRemoved(f.a.id())
            : event == QStringLiteral("remove unlisted")            ? TaskEvent::taskRemoved(QUuid::createUuid())
                                                                    : TaskEvent::taskUpserted(changed);
        f.controller.applyTaskEvent(applied);
        // The reloads may be asked for in a later turn, so the requests are counted after the
        // pending ones have run.
        runPendingTurns();

        QCOMPARE(f.titles(), titles);
        QCOMPARE(changes.size(), listChanges);
        QCOMPARE(f.host.repository->projectRequests.size(), catalogReloads);
        if (catalogReloads > 0)
            QCOMPARE(f.host.repository->projectRequests.first(), f.workspaceID);
        if (event == QStringLiteral("remove")) {
            // The selection moves to the first task left.
            QCOMPARE(f.controller.selectedTaskID(), std::optional<QUuid>(f.b.id()));
        } else {
            QCOMPARE(f.controller.selectedTaskID(), std::optional<QUuid>(f.a.id()));
            QCOMPARE(f.host.repository->attachmentRequests.size() - attachmentRequests, supplementalReloads);
        }
    }

    // An event for the selected task reloads its panel, and the old attachments must stay until
    // the answer comes. Clearing them first would blank the panel at each change of the task.
    void theSelectedTasksPanelKeepsWhatItShowsWhileItReloads()
    {
        EventFixture f;
        f.controller.refreshSelectedTaskSupplementalData(true);
        runPendingTurns();
        f.host.repository->attachmentLists.next()->answer({ TaskAttachment(
            QUuid::createUuid(), f.workspaceID, f.a.id(), AttachmentKind::document, QStringLiteral("a.pdf"), {}, 10) });
        // Both lists are answered, so this load is complete and the request found waiting later
        // can come only from the event.
        f.host.repository->activityLists.next()->answer({});
        QCOMPARE(f.controller.selectedTaskAttachments().size(), 1);

        Task edited = f.a;
        edited.title = QStringLiteral("A edited");
        f.controller.applyTaskEvent(TaskEvent::taskUpserted(edited));
        runPendingTurns();
        // One request waits unanswered, which proves that the reload has begun while the
        // attachment is still shown.
        QCOMPARE(f.host.repository->attachmentLists.waiting(), 1);
        QCOMPARE(f.controller.selectedTaskAttachments().size(), 1);
    }
};

KAVLO_TEST(TaskEventsTest)

} // namespace TaskEventsSuite
#include "TaskEventsTest.moc"
