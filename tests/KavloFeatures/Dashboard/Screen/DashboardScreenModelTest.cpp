// The dashboard over a preview-backed application model: the snapshot follows the model's values,
// and each control calls its model operation.

#include "KavloFeatures/Dashboard/Screen/DashboardScreenModel.h"

#include "KavloCore/Services/NotificationRepository.h"
#include "KavloFeatures/Dashboard/Screen/KavloDashboardModule.h"
#include "KavloFeatures/Notifications/Model/WorkspaceNotifications.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloFeatures/Dashboard/Screen/DashboardScreenQml.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/KavloTest.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

namespace DashboardScreenModelSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

// Each test that needs a model makes its own harness, bootstraps it and then gives the dashboard a
// context. The harness is declared before the dashboard, so the dashboard is destroyed first and
// does not outlive what it watches.
class DashboardScreenModelTest final : public QObject {
    Q_OBJECT

private slots:
    void withoutAModelTheFallbacksShow()
    {
        DashboardScreenModel dashboard;
        QVERIFY(!dashboard.isReady());
        QCOMPARE(dashboard.snapshot().value(u"title"_s).toString(), u"Workspace"_s);
        QCOMPARE(dashboard.snapshot().value(u"subtitle"_s).toString(),
            u"Chat and task coordination for the current team."_s);
        // The controls do nothing without a model.
        dashboard.openTasks();
        // Nothing is compared afterwards; the calls just have to return. The text is not a valid
        // id either, so malformed input is covered too.
        dashboard.selectConversation(u"not an id"_s);
    }

    void theSnapshotFollowsTheModel()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        // The snapshot checks below rely on bootstrapped data, so the test stops here if the model
        // did not get ready.
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);

        DashboardScreenModel dashboard;
        dashboard.setContext(model.dashboardScreenContext());
        QVERIFY(dashboard.isReady());
        const QVariantMap snapshot = dashboard.snapshot();
        // The expected title is looked up through the selected id, so the test does not depend on
        // the name or position of the preview workspace.
        const auto workspace = std::find_if(model.workspaces().cbegin(), model.workspaces().cend(),
            [&](const Workspace &w) { return w.id() == model.selectedWorkspaceID(); });
        QVERIFY(workspace != model.workspaces().cend());
        QCOMPARE(snapshot.value(u"title"_s).toString(), workspace->name);
        const QVariantList metrics = snapshot.value(u"metrics"_s).toList();
        QCOMPARE(metrics.size(), 4);
        // Counts the open tasks over the controller's whole list, independently of the dashboard,
        // because the tile must not be limited to the few tasks the queue shows.
        qsizetype open = 0;
        for (const Task &task : model.tasksController()->tasks())
            open += task.status != TaskStatus::done ? 1 : 0;
        QCOMPARE(metrics.at(0).toMap().value(u"value"_s).toString(), QString::number(open));
        const QVariantList threads = snapshot.value(u"recentThreads"_s).toList();
        // At most five conversations are listed: eight would give five rows, two would give two.
        QCOMPARE(threads.size(), std::min<qsizetype>(5, model.chat().conversations()->conversations().size()));
        // Guards the calls to first() below, which need at least one row.
        QVERIFY(!threads.isEmpty());

        // A conversation row selects that conversation; "Open tasks" writes the selection.
        const QString firstThread = threads.first().toMap().value(u"id"_s).toString();
        dashboard.selectConversation(firstThread);
        // The queued work is run before the selection is read. After openTasks() the selection is
        // read straight away.
        runPendingTurns();
        QCOMPARE(model.selection().conversationID(), parseUUID(firstThread));
        dashboard.openTasks();
        QCOMPARE(model.selection(), SidebarSelection::tasks());

        // A change of the model reaches the snapshot on a later turn, once.
        QSignalSpy changed(&dashboard, &DashboardScreenModel::snapshotChanged);
        // The message goes to the conversation that already heads the list, so the same row can be
        // checked for its new preview.
        const QUuid conversationID = *parseUUID(firstThread);
        const Message arrived(QUuid::createUuid(), conversationID, model.currentUser()->id(),
            u"Fresh from the launch room"_s, harness.clock->now(), 0, false, {}, {});
        model.chat().applyConversationEvents({ ConversationEvent::messageCreated(arrived) });
        // Read before the event loop has run again, this shows that the signal is deferred and not
        // sent from within the model's change.
        QCOMPARE(changed.size(), 0);
        QTRY_COMPARE(changed.size(), 1);
        const QVariantMap thread = dashboard.snapshot().value(u"recentThreads"_s).toList().first().toMap();
        QCOMPARE(thread.value(u"id"_s).toString(), firstThread);
        QCOMPARE(thread.value(u"preview"_s).toString(), u"Fresh from the launch room"_s);
    }

    // The notifications are read unread first, at most a list's limit: a list of that many, every
    // one unread, may stop short of the unread ones, and the tile says its count is a floor; one that
    // reached a read notification holds every unread one, and the tile says how many.
    void theNotificationsTileNeverCountsLessThanTheBackend_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("tile");
        // The rows are built from the repository's own constant, so they stay at the boundary if
        // the limit changes.
        const int limit = int(NotificationRepository::listLimit);
        QTest::newRow("a full list, all unread") << limit << 0 << QString::number(limit) + u'+';
        // The number shown is the count of unread items held, not the limit itself: fifty more
        // than a list still shows the full number, with the plus sign.
        QTest::newRow("more than a list, all unread") << limit + 50 << 0 << QString::number(limit + 50) + u'+';
        // One read item after the unread ones is enough to drop the plus sign, although there are
        // as many unread as in the first row.
        QTest::newRow("a full list that reached a read one") << limit << 1 << QString::number(limit);
        // One short of the limit means the list was not cut off, so the count is exact even though
        // no read item follows.
        QTest::newRow("fewer than a list") << limit - 1 << 0 << QString::number(limit - 1);
    }
    void theNotificationsTileNeverCountsLessThanTheBackend()
    {
        QFETCH(int, unread);
        QFETCH(int, read);
        QFETCH(QString, tile);
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        const QUuid workspace = *model.selectedWorkspaceID();
        QList<NotificationItem> notifications;
        // The first "unread" items are unread and the rest are read, each a second older than the
        // one before. With unread equal to the limit and read equal to 1, only the last item is
        // read.
        for (int i = 0; i < unread + read; ++i)
            notifications.append(
                NotificationItem(QUuid::createUuid(), workspace, u"Mentioned"_s, {}, NotificationType::mention,
                    i < unread, harness.clock->now() - std::chrono::seconds(i), SearchResultDestination::dashboard()));
        model.workspaceNotifications()->install(notifications);

        DashboardScreenModel dashboard;
        dashboard.setContext(model.dashboardScreenContext());
        // Takes a new snapshot on each call, so the retrying comparison below sees later updates.
        // The size check keeps at(3) in range while the metrics are not there.
        const auto notificationsTile = [&] {
            const QVariantList metrics = dashboard.snapshot().value(u"metrics"_s).toList();
            return metrics.size() == 4 ? metrics.at(3).toMap().value(u"value"_s).toString() : QString();
        };
        QTRY_COMPARE(notificationsTile(), tile);
    }

    void datesAreWrittenAsTheUsersLocaleWritesThem_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("US English") << u"en_US"_s;
        QTest::newRow("German") << u"de_DE"_s;
        QTest::newRow("Japanese") << u"ja_JP"_s;
    }

    void datesAreWrittenAsTheUsersLocaleWritesThem()
    {
        QFETCH(QString, locale);
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        const QLocale before;
        // The default has to be in place before the context is set and the snapshot taken, since
        // that is when the texts are written. It is restored before any check, because a failing
        // one returns early and would leave the locale changed.
        QLocale::setDefault(QLocale(locale));
        DashboardScreenModel dashboard;
        dashboard.setContext(model.dashboardScreenContext());
        const QVariantMap snapshot = dashboard.snapshot();
        QLocale::setDefault(before);

        // The featured task's due pill in the locale's abbreviated date, a thread row's activity in
        // its short time.
        const DashboardDateTexts dates(QLocale(locale), QTimeZone::systemTimeZone());
        const QVariantMap featured = snapshot.value(u"featuredTask"_s).toMap();
        // The snapshot carries ids as uppercase text, so each task's id is put in the same form
        // before it is compared.
        const auto task
            = std::find_if(model.tasksController()->tasks().cbegin(), model.tasksController()->tasks().cend(),
                [&](const Task &t) { return uppercaseUUIDString(t.id()) == featured.value(u"id"_s).toString(); });
        // Both parts are needed before the due date is read: the task must be found, and it must
        // have a date. The order matters, since the end iterator must not be dereferenced.
        QVERIFY(task != model.tasksController()->tasks().cend() && task->dueDate);
        QCOMPARE(featured.value(u"dueDateText"_s).toString(), dates.dueDate(*task->dueDate));
        // The first conversation of the model is expected to be the first thread row, so the two
        // times can be compared directly.
        const Conversation latest = model.chat().conversations()->conversations().first();
        QCOMPARE(snapshot.value(u"recentThreads"_s).toList().first().toMap().value(u"lastActivityText"_s).toString(),
            dates.lastActivity(latest.lastActivityAt));
    }

    void theMembersAreFetchedOnceWhenTheDashboardComesUp()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        const QString members = u"workspaceMembers"_s;
        // Holds the members request before the dashboard exists, so the fetch stays pending and
        // can be counted before it is answered.
        harness.workspaces->holds.held.insert(members);

        DashboardScreenModel dashboard;
        dashboard.setContext(model.dashboardScreenContext());
        QQmlEngine engine;
        // The module has to be set up on the engine before a window loads the dashboard screen
        // from it.
        initializeKavloDashboard(engine);
        const testing::ScreenWindow shown(engine, testing::dashboardScreen, &dashboard, { 1400, 900 }, u"light"_s);
        QVERIFY(shown.exposed);
        // Showing the screen starts the fetch, so the count is awaited, not read once.
        QTRY_COMPARE(harness.workspaces->holds.count(members), 1);
        // Answers the held request, so that the later refresh is tested with the first fetch
        // finished and not still under way.
        harness.workspaces->holds.next(members)->open(Done {});
        runPendingTurns();

        // Later refreshes of the same workspace fetch nothing more.
        const Message arrived(QUuid::createUuid(), model.chat().conversations()->conversations().first().id(),
            model.currentUser()->id(), u"Another line"_s, harness.clock->now(), 0, false, {}, {});
        QSignalSpy changed(&dashboard, &DashboardScreenModel::snapshotChanged);
        model.chat().applyConversationEvents({ ConversationEvent::messageCreated(arrived) });
        QTRY_COMPARE(changed.size(), 1);
        // Gives a further fetch the chance to start. Without this the count could still be one
        // merely because a queued request had not run yet.
        runPendingTurns();
        QCOMPARE(harness.workspaces->holds.count(members), 1);
    }

    // Each time the dashboard comes on screen it fetches the members again: left for another screen
    // and come back to, it shows a member who joined meanwhile, in the count and in the team.
    void theMembersAreFetchedAgainEachTimeTheDashboardComesOnScreen()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        DashboardScreenModel dashboard;
        dashboard.setContext(model.dashboardScreenContext());
        QQmlEngine engine;
        initializeKavloDashboard(engine);
        // Both helpers read the snapshot anew on each call, so they can be used before and after
        // the member joins and inside a retrying check.
        const auto count
            = [&] { return dashboard.snapshot().value(u"roleCapsule"_s).toMap().value(u"value"_s).toString(); };
        const auto team = [&] {
            QStringList names;
            for (const QVariant &row : dashboard.snapshot().value(u"team"_s).toList())
                names.append(row.toMap().value(u"displayName"_s).toString());
            return names;
        };
        const qsizetype before = model.workspaceAdministration()->members().size();
        QCOMPARE(count(), u"%1 members"_s.arg(before));
        {
            // The window lives only inside this block; its destruction at the closing brace is how
            // the dashboard leaves the screen.
            const testing::ScreenWindow shown(engine, testing::dashboardScreen, &dashboard, { 1400, 900 }, u"light"_s);
            QVERIFY(shown.exposed);
            // Lets the first fetch finish while the screen is up, so it cannot still be pending
            // and pick up the member added later.
            runPendingTurns();
        }
        // While another screen shows, someone joins.
        const UserProfile mara(
            QUuid::createUuid(), u"Mara Quill"_s, u"mara"_s, {}, u"Member"_s, u"person.crop.circle"_s, QString(), true);
        // The member is added to the workspace service alone, and the model is not told, so a new
        // fetch is needed for the dashboard to learn of it.
        harness.workspaces->joinedMembers.append(WorkspaceMember(mara, WorkspaceRole::member));
        runPendingTurns();
        // Pending work has run and the count is still the old one, which ties the later change to
        // the screen coming back.
        QCOMPARE(count(), u"%1 members"_s.arg(before));

        // The same dashboard object is shown in a second window, so the new fetch comes from being
        // shown again and not from a new context.
        const testing::ScreenWindow back(engine, testing::dashboardScreen, &dashboard, { 1400, 900 }, u"light"_s);
        QVERIFY(back.exposed);
        QTRY_COMPARE(count(), u"%1 members"_s.arg(before + 1));
        // The team is read after the count has changed, and a failure prints the names that were
        // listed.
        QVERIFY2(team().contains(u"Mara Quill"_s), qPrintable(team().join(u", "_s)));
    }
};

KAVLO_TEST(DashboardScreenModelTest)

} // namespace DashboardScreenModelSuite
#include "DashboardScreenModelTest.moc"
