/*
 * Checks the dashboard at two levels: the map that dashboardSnapshot() builds from plain inputs,
 * and the QML page that shows such a map in a window. The screen tests share one path: sample
 * inputs become a snapshot, the snapshot goes into the fake model, a ScreenWindow loads the page
 * around that model, and items are looked up by object name. Input is sent as key and mouse
 * events, and its effect is read from the model's list of calls, the window's focus item and the
 * items' properties. The snapshot is set before the window is made, so the page is first built
 * from it.
 */
#include "KavloFeatures/Dashboard/Screen/DashboardSnapshot.h"
#include "KavloFeatures/Dashboard/Screen/KavloDashboardModule.h"
#include "tests/KavloFeatures/Dashboard/Screen/DashboardScreenQml.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/KavloTest.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

namespace DashboardScreenSuite {

using namespace kavlo;
using namespace kavlo::testing;
using namespace Qt::StringLiterals;

namespace {

// The dashboard between two other tab stops of the window, as it stands between the sidebar and the
// rest of the window.
const QByteArray dashboardBetweenStops = R"(
import QtQuick
import Kavlo.Dashboard
Item {
    required property DashboardScreenModel model
    Item { objectName: "stopBefore"; activeFocusOnTab: true; width: 1; height: 1 }
    DashboardView { anchors.fill: parent; dashboardModel: model }
    Item { objectName: "stopAfter"; activeFocusOnTab: true; width: 1; height: 1 }
}
)";

const QUuid workspaceID = QUuid::fromString(u"{00000000-0000-0000-0000-00000000000a}"_s);

// A fixed id for each small number, so that records can refer to one another and expected values
// can be written down: id(10) is 5000000a followed by zeros. The first field is never zero for the
// numbers used here, which keeps these ids apart from workspaceID and from the null id.
QUuid id(int n)
{
    return QUuid(0x50000000u + uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// All sample tasks share status, priority, project and due time (00:40 UTC on 12 December 2025),
// so they differ only in id, title, assignee and source. With fromMessage the two source ids are
// set together; id(800) is the "launch" conversation of sampleInputs(), so the link leads to a
// record that exists.
Task task(int n, const QString &title, std::optional<QUuid> assignee, bool fromMessage = false)
{
    return Task(id(n), workspaceID, id(900), std::nullopt, title, u"Collect the sign-offs and ship the notes."_s,
        TaskStatus::inProgress, TaskPriority::high, assignee,
        Timestamp::fromMicrosecondsSinceEpoch(1'765'500'000'000'000), 0, Timestamp::fromMicrosecondsSinceEpoch(0),
        fromMessage ? std::optional<QUuid>(id(800)) : std::nullopt,
        fromMessage ? std::optional<QUuid>(id(801)) : std::nullopt, {});
}

// One workspace with two members, two conversations, three open tasks and two notifications. Many
// expectations below depend on these numbers and on the order of the lists, so a record added or
// moved here changes what the tests must expect.
DashboardInputs sampleInputs()
{
    DashboardInputs inputs;
    inputs.selectedWorkspace = Workspace(
        workspaceID, u"Northwind"_s, u"northwind"_s, u"Design and launch, together."_s, u"Ship the beta by Friday"_s);
    inputs.selectedMembershipRole = WorkspaceRole::owner;
    const UserProfile ada(
        id(1), u"Ada Park"_s, u"ada"_s, {}, u"Design lead"_s, u"person.crop.circle"_s, u"Reviewing mockups"_s, true);
    const UserProfile ben(
        id(2), u"Ben Ito"_s, u"ben"_s, {}, u"Engineer"_s, u"person.crop.circle"_s, u"On call"_s, true);
    inputs.members = { ada, ben };
    // Holds the same two profiles as the members list, by id. Task assignees are ids, so a profile
    // added to one container belongs in the other too.
    inputs.membersByID = { { id(1), ada }, { id(2), ben } };
    inputs.conversations = { Conversation(id(800), workspaceID, u"launch"_s, u"Launch planning"_s,
                                 ConversationKind::channel, false, {}, 3, Timestamp::fromMicrosecondsSinceEpoch(0)),
        Conversation(id(802), workspaceID, u"Ben Ito"_s, QString(), ConversationKind::directMessage, false, {}, 0,
            Timestamp::fromMicrosecondsSinceEpoch(0)) };
    // The counts are written by hand, not derived from the lists. One channel and one direct
    // message match the conversations above, and the unread figure counts conversations, not
    // messages: "launch" alone has unread messages, three of them, which makes 1.
    inputs.channelCount = 1;
    inputs.directMessageCount = 1;
    inputs.unreadConversationCount = 1;
    // The task from a message stands second on purpose: a snapshot that merely took the first task
    // would feature "Write release notes" instead. The third has no assignee, which gives the
    // "Unassigned" case.
    inputs.activeTasks = { task(10, u"Write release notes"_s, id(1)), task(11, u"Fix the sign-in crash"_s, id(2), true),
        task(12, u"Plan the retro"_s, std::nullopt) };
    inputs.upcomingTasks = inputs.activeTasks;
    inputs.projects = { Project(id(900), workspaceID, u"Beta"_s, {}, {}) };
    inputs.dueSoonTaskCount = 2;
    inputs.canOpenChatFromDashboard = true;
    // Answers with the same project for any task, matching the id(900) that task() writes and the
    // single entry in projects.
    inputs.projectForTask
        = [](const Task &) { return std::optional<Project>(Project(id(900), workspaceID, u"Beta"_s, {}, {})); };
    // Fixed texts in place of real formatting, so the screens look the same in any locale and time
    // zone. The time has a narrow no-break space before AM.
    inputs.formatDate = [](const Timestamp &) { return u"Dec 12, 2025"_s; };
    inputs.formatTime = [](const Timestamp &) { return u"9:41\u202fAM"_s; };
    inputs.unreadNotifications = { NotificationItem(id(600), workspaceID, u"Ada mentioned you"_s,
                                       u"Can you check the copy?"_s, NotificationType::mention, true,
                                       Timestamp::fromMicrosecondsSinceEpoch(0), SearchResultDestination::task(id(10))),
        NotificationItem(id(601), workspaceID, u"Due soon"_s, u"Plan the retro"_s, NotificationType::dueSoon, true,
            Timestamp::fromMicrosecondsSinceEpoch(0), SearchResultDestination::task(id(12))) };
    return inputs;
}

// The object name of the item with active focus, or an empty string when there is none, so a lost
// focus shows up as a failed comparison and not as a null dereference.
QString focusName(const ScreenWindow &screen)
{
    const QQuickItem *item = screen.window.activeFocusItem();
    return item ? item->objectName() : QString();
}

// The ring the focused control draws (a button's own, or a list's around its marked row).
bool focusRingShows(const ScreenWindow &screen)
{
    // isVisible() is the effective visibility: a ring inside a hidden parent counts as not
    // showing, and so does a ring that is not found.
    auto *ring = qobject_cast<QQuickItem *>(ScreenWindow::findIn(screen.window.activeFocusItem(), u"focusRing"_s));
    return ring && ring->isVisible();
}

// Reads the id back from the snapshot the page was given, so expected calls follow the snapshot's
// row order and not that of the inputs. The row must exist, as at() does not accept an index out
// of range.
QString idOf(const QVariantMap &snapshot, const QString &list, int row)
{
    return snapshot.value(list).toList().at(row).toMap().value(u"id"_s).toString();
}

} // namespace

class DashboardScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so the model's list of calls
    // starts afresh and can be compared whole.
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        initializeKavloDashboard(*engine);
        model = std::make_unique<FakeDashboardModel>();
    }
    // The engine goes first, so the model outlives it. Left to the member destructors the order
    // would be the reverse, since model is declared after engine.
    void cleanup()
    {
        engine.reset();
        model.reset();
    }

    // Of tasks 10, 11 and 12, number 11 is featured, which leaves 10 and 12 in the queue. Row 1 is
    // then task 12, whose meta line joins the project's name with the text for a missing assignee.
    void snapshotFeaturesTheTaskFromChat()
    {
        const QVariantMap snapshot = dashboardSnapshot(sampleInputs());
        const QVariantMap featured = snapshot[u"featuredTask"_s].toMap();
        QCOMPARE(featured[u"title"_s].toString(), u"Fix the sign-in crash"_s);
        QCOMPARE(featured[u"assigneeName"_s].toString(), u"Ben Ito"_s);
        QCOMPARE(featured[u"hasSourceConversation"_s].toBool(), true);
        const QVariantList queued = snapshot[u"queuedTasks"_s].toList();
        QCOMPARE(queued.size(), 2);
        QCOMPARE(queued[1].toMap()[u"meta"_s].toString(), u"Beta \u2022 Unassigned"_s);
        QCOMPARE(snapshot[u"roleCapsule"_s].toMap()[u"value"_s].toString(), u"2 members"_s);
        // A conversation without loaded messages previews its topic.
        QCOMPARE(snapshot[u"recentThreads"_s].toList()[0].toMap()[u"preview"_s].toString(), u"Launch planning"_s);
    }

    // Default inputs must still give a snapshot that can be shown. Parts that do not apply are
    // absent from the map, not present and empty, hence the checks with contains().
    void snapshotWithoutWorkspaceOrMembership()
    {
        DashboardInputs inputs;
        const QVariantMap snapshot = dashboardSnapshot(inputs);
        QCOMPARE(snapshot[u"title"_s].toString(), u"Workspace"_s);
        QVERIFY(!snapshot.contains(u"roleCapsule"_s));
        QVERIFY(!snapshot.contains(u"featuredTask"_s));
        QCOMPARE(snapshot[u"emptyQueue"_s].toMap()[u"title"_s].toString(), u"No active tasks"_s);
        QCOMPARE(snapshot[u"openChat"_s].toMap()[u"help"_s].toString(), u"No conversation available to open"_s);
    }

    // With nothing in the queue its placeholder stands where the featured task would; it goes when a
    // task comes, and comes back when the queue empties again.
    void anEmptyQueueShowsItsPlaceholderInPlaceOfTheCard()
    {
        // Only the two task lists are emptied; the rest of the sample stays, so the placeholder
        // must come from the empty queue and not from an empty workspace.
        DashboardInputs empty = sampleInputs();
        empty.activeTasks.clear();
        empty.upcomingTasks.clear();
        const QVariantMap emptySnapshot = dashboardSnapshot(empty);
        QVERIFY(!emptySnapshot.contains(u"featuredTask"_s));
        model->snapshot = emptySnapshot;
        ScreenWindow screen(*engine, dashboardScreen, model.get(), { 1280, 900 }, u"light"_s);
        QVERIFY(screen.exposed);
        // Looked up anew on each call, because the page may destroy and recreate these items as
        // the snapshot changes; a stored pointer could dangle.
        const auto placeholder = [&] { return screen.find(u"emptyQueue"_s); };
        const auto cardShown = [&] {
            const QQuickItem *title = screen.find(u"cardTitle"_s);
            return title && title->isVisible();
        };
        QVERIFY(placeholder() && placeholder()->isVisible());
        QCOMPARE(placeholder()->property("title").toString(), u"No active tasks"_s);
        QCOMPARE(placeholder()->height(), 220.0);
        QVERIFY(!cardShown());

        model->snapshot = dashboardSnapshot(sampleInputs());
        // The snapshot is assigned directly to the fake, so the test sends the signal itself. The
        // checks follow without waiting: the page has to switch within the signal. The placeholder
        // may be either gone or hidden.
        emit model->changed();
        QVERIFY(!placeholder() || !placeholder()->isVisible());
        QVERIFY(cardShown());
        QCOMPARE(screen.find(u"cardTitle"_s)->property("text").toString(), u"Fix the sign-in crash"_s);

        model->snapshot = emptySnapshot;
        emit model->changed();
        QVERIFY(placeholder() && placeholder()->isVisible());
        QVERIFY(!cardShown());
    }

    void widthRuleAndScreenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("columns");
        // The two widths on either side of the switch: 1279 must still give one column, 1280 is
        // the first to give two. The columns value is also the object name of the layout expected.
        for (int width : { 1279, 1280 }) {
            for (const QString &mode : { u"light"_s, u"dark"_s })
                QTest::addRow("%d %s", width, qPrintable(mode))
                    << width << mode << (width >= 1280 ? u"twoColumns"_s : u"oneColumn"_s);
        }
    }

    void widthRuleAndScreenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, mode);
        QFETCH(QString, columns);

        model->snapshot = dashboardSnapshot(sampleInputs());
        ScreenWindow screen(*engine, dashboardScreen, model.get(), { width, 900 }, mode);
        QVERIFY(screen.exposed);
        QVERIFY(screen.find(columns));
        if (columns == u"twoColumns"_s)
            QCOMPARE(screen.find(u"railColumn"_s)->width(), 360.0);
        // Width and mode are both in the name, as in dashboard-1280-dark, so the four rows do not
        // share one.
        screen.grab(u"dashboard-%1-%2"_s.arg(width).arg(mode));
    }

    void theSectionsBelowTheFoldAreBuiltAsThePageNearsThem()
    {
        model->snapshot = dashboardSnapshot(sampleInputs());
        // One column in a short window: the header, the metrics and the priority queue show.
        ScreenWindow screen(*engine, dashboardScreen, model.get(), { 1279, 440 }, u"light"_s);
        QVERIFY(screen.exposed);
        QQuickItem *page = screen.find(u"dashboardPage"_s);
        QVERIFY(page);
        const QStringList lower { u"recentThreadsSection"_s, u"upcomingWorkSection"_s, u"activitySection"_s,
            u"teamSection"_s };
        for (const QString &name : lower)
            QVERIFY2(!screen.find(name), qPrintable(name));
        // Read while the lower sections are still unbuilt, so it rests on the heights the page
        // assumes for them. It gives the scroll position of the end, and the later comparison
        // shows how far the assumed heights were from the built ones.
        const double expectedHeight = page->property("contentHeight").toDouble();

        // Scrolled to the end, every section is built before the frame that shows it.
        page->setProperty("contentY", expectedHeight - page->height());
        for (const QString &name : lower)
            QVERIFY2(screen.find(name), qPrintable(name));
        // Each took about the height it was given: the page's extent moved by less than a row.
        QVERIFY(qAbs(page->property("contentHeight").toDouble() - expectedHeight) < 68);

        // Built sections stay when the page scrolls back up.
        page->setProperty("contentY", 0);
        for (const QString &name : lower)
            QVERIFY2(screen.find(name), qPrintable(name));
    }

    // The counterpart of the short window: nothing is scrolled here, so the height alone must get
    // the sections built.
    void aTallWindowBuildsEverySectionAtOnce()
    {
        model->snapshot = dashboardSnapshot(sampleInputs());
        ScreenWindow screen(*engine, dashboardScreen, model.get(), { 1280, 2400 }, u"light"_s);
        QVERIFY(screen.exposed);
        for (const QString &name :
            { u"recentThreadsSection"_s, u"upcomingWorkSection"_s, u"activitySection"_s, u"teamSection"_s })
            QVERIFY2(screen.find(name), qPrintable(name));
    }

    void theKeysReachEveryControl_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("forwards");

        // In the short window the lower sections are not built until the focus comes onto the page.
        QTest::newRow("tall, Tab") << 2400 << true;
        QTest::newRow("tall, Shift+Tab") << 2400 << false;
        QTest::newRow("short, Tab") << 440 << true;
        QTest::newRow("short, Shift+Tab") << 440 << false;
    }

    void theKeysReachEveryControl()
    {
        QFETCH(int, height);
        QFETCH(bool, forwards);

        model->snapshot = dashboardSnapshot(sampleInputs());
        ScreenWindow screen(*engine, dashboardBetweenStops, model.get(), { 1279, height }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        // The checks below read the window's active focus item, so the test waits until the window
        // is active before giving focus.
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        // Focus starts just outside the page, on the side the keys come from, so the first key
        // press must enter the page at its first stop, or at its last when going backwards.
        screen.find(forwards ? u"stopBefore"_s : u"stopAfter"_s)->forceActiveFocus(Qt::TabFocusReason);

        // Every control a click reaches, in the page's order; the rows of a panel are one stop. The
        // team's rows act on nothing, and the keys reach them all the same, to read them.
        QStringList stops { u"openTasks"_s, u"openChat"_s, u"openTaskButton"_s, u"sourceThreadButton"_s,
            u"queuedTasks"_s, u"recentThreads"_s, u"upcomingTasks"_s, u"activity"_s, u"team"_s };
        if (!forwards)
            std::reverse(stops.begin(), stops.end());
        for (const QString &stop : std::as_const(stops)) {
            // Shift+Tab reaches Qt as Key_Backtab with the Shift modifier, so both are sent for
            // the backward rows.
            QTest::keyClick(&screen.window, forwards ? Qt::Key_Tab : Qt::Key_Backtab,
                forwards ? Qt::NoModifier : Qt::ShiftModifier);
            // Shift+Tab onto a page not built yet moves on to its last stop once it is built.
            QTRY_COMPARE(focusName(screen), stop);
            QVERIFY2(focusRingShows(screen), qPrintable(stop));
        }
        // One more press must leave the page for the stop on the far side: the page neither traps
        // the focus nor has a further stop.
        QTest::keyClick(
            &screen.window, forwards ? Qt::Key_Tab : Qt::Key_Backtab, forwards ? Qt::NoModifier : Qt::ShiftModifier);
        QCOMPARE(focusName(screen), forwards ? u"stopAfter"_s : u"stopBefore"_s);
    }

    void aRowListActsOnItsMarkedRowOnce()
    {
        const QVariantMap snapshot = dashboardSnapshot(sampleInputs());
        model->snapshot = snapshot;
        ScreenWindow screen(*engine, dashboardBetweenStops, model.get(), { 1280, 1600 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        auto *threads = screen.find(u"recentThreads"_s);
        QVERIFY(threads);
        // The tab reason makes this count as keyboard focus, for which the ring is expected; the
        // click test below expects none.
        threads->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focusRingShows(screen));
        auto *mark = qobject_cast<QQuickItem *>(ScreenWindow::findIn(threads, u"rowListMark"_s));
        QCOMPARE(mark->y(), 0.0);

        // Up on the first row and Down on the last go nowhere; the ring follows the marked row.
        QTest::keyClick(&screen.window, Qt::Key_Up);
        QCOMPARE(threads->property("currentIndex").toInt(), 0);
        // The sample has two conversations, so the first Down goes from row 0 to row 1 and the
        // second must leave it there.
        QTest::keyClick(&screen.window, Qt::Key_Down);
        QTest::keyClick(&screen.window, Qt::Key_Down);
        QCOMPARE(threads->property("currentIndex").toInt(), 1);
        QVERIFY(mark->y() > 0);
        QVERIFY(focusRingShows(screen));

        QTest::keyClick(&screen.window, Qt::Key_Return);
        QCOMPARE(model->calls, QStringList { u"selectConversation "_s + idOf(snapshot, u"recentThreads"_s, 1) });
        // A held Space repeats its press: the row acts for the first press only. Return after it is
        // the barrier: it must be the next call.
        QTest::keyPress(&screen.window, Qt::Key_Space);
        // The last argument marks the event as an auto-repeat, which keyPress() above does not do.
        // It is sent between the press and the release, as a held key would send it.
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s, true);
        QCoreApplication::sendEvent(&screen.window, &repeated);
        QTest::keyRelease(&screen.window, Qt::Key_Space);
        // Moving to row 0 makes the barrier's call differ from the ones before it. The expected
        // list is row 1 from Return, row 1 from the first Space, row 0 from Enter; a repeat that
        // acted would put another row 1 ahead of the last entry.
        QTest::keyClick(&screen.window, Qt::Key_Up);
        QTest::keyClick(&screen.window, Qt::Key_Enter);
        QCOMPARE(model->calls,
            QStringList({ u"selectConversation "_s + idOf(snapshot, u"recentThreads"_s, 1),
                u"selectConversation "_s + idOf(snapshot, u"recentThreads"_s, 1),
                u"selectConversation "_s + idOf(snapshot, u"recentThreads"_s, 0) }));
    }

    void aClickOnARowActsWithoutARing_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("call");

        // Each row pairs a list's object name with the start of the call it must cause; the
        // trailing space separates it from the id. The team list is left out because its rows
        // cause no call.
        QTest::newRow("queued task") << u"queuedTasks"_s << u"selectTask "_s;
        QTest::newRow("thread") << u"recentThreads"_s << u"selectConversation "_s;
        QTest::newRow("upcoming task") << u"upcomingTasks"_s << u"selectTask "_s;
        QTest::newRow("notification") << u"activity"_s << u"openNotification "_s;
    }

    void aClickOnARowActsWithoutARing()
    {
        QFETCH(QString, list);
        QFETCH(QString, call);

        const QVariantMap snapshot = dashboardSnapshot(sampleInputs());
        model->snapshot = snapshot;
        ScreenWindow screen(*engine, dashboardBetweenStops, model.get(), { 1280, 1600 }, u"light"_s);
        QVERIFY(screen.exposed);
        auto *rows = screen.find(list);
        QVERIFY(rows);
        // The second row: 10 below the first, whose height is the list's less the others'.
        auto *mark = qobject_cast<QQuickItem *>(ScreenWindow::findIn(rows, u"rowListMark"_s));
        // Before the click the mark lies on row 0, so its height is that row's. With the gap of
        // 10, a point 20 below the row's bottom edge falls 10 inside row 1. The point is mapped to
        // the scene because the click is given in window coordinates.
        const QPointF firstRowBottom = rows->mapToScene(QPointF(rows->width() / 2, mark->height()));
        QTest::mouseClick(&screen.window, Qt::LeftButton, {}, (firstRowBottom + QPointF(0, 20)).toPoint());
        // The activity list is filled from the snapshot's "notifications" entry; the other three
        // lists have the same name in both places.
        const QString snapshotList = list == u"activity"_s ? u"notifications"_s : list;
        QCOMPARE(model->calls, QStringList { call + idOf(snapshot, snapshotList, 1) });
        // The click also moves the current row, so keys pressed afterwards would go on from there,
        // yet it must not bring up the keyboard's ring.
        QCOMPARE(rows->property("currentIndex").toInt(), 1);
        QVERIFY(!focusRingShows(screen));
    }

private:
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<FakeDashboardModel> model;
};

KAVLO_TEST(DashboardScreenTest)

} // namespace DashboardScreenSuite
#include "DashboardScreenTest.moc"
