#include "KavloFeatures/Dashboard/Screen/DashboardSnapshot.h"
#include "KavloFeatures/Dashboard/Screen/KavloDashboardModule.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/KavloTest.h"

#include <QQmlEngine>
#include <QTest>

namespace DashboardScreenSuite {

using namespace kavlo;
using namespace kavlo::testing;
using namespace Qt::StringLiterals;

namespace {

const QByteArray dashboardScreen = R"(
import QtQuick
import Kavlo.Dashboard
DashboardView {
    required property DashboardScreenModel model
    dashboardModel: model
}
)";

const QUuid workspaceID = QUuid::fromString(u"{00000000-0000-0000-0000-00000000000a}"_s);

QUuid id(int n)
{
    return QUuid(0x50000000u + uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

Task task(int n, const QString &title, std::optional<QUuid> assignee, bool fromMessage = false)
{
    return Task(id(n), workspaceID, id(900), std::nullopt, title, u"Collect the sign-offs and ship the notes."_s,
        TaskStatus::inProgress, TaskPriority::high, assignee,
        Timestamp::fromMicrosecondsSinceEpoch(1'765'500'000'000'000), 0, Timestamp::fromMicrosecondsSinceEpoch(0),
        fromMessage ? std::optional<QUuid>(id(800)) : std::nullopt,
        fromMessage ? std::optional<QUuid>(id(801)) : std::nullopt, {});
}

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
    inputs.membersByID = { { id(1), ada }, { id(2), ben } };
    inputs.conversations = { Conversation(id(800), workspaceID, u"launch"_s, u"Launch planning"_s,
                                 ConversationKind::channel, false, {}, 3, Timestamp::fromMicrosecondsSinceEpoch(0)),
        Conversation(id(802), workspaceID, u"Ben Ito"_s, QString(), ConversationKind::directMessage, false, {}, 0,
            Timestamp::fromMicrosecondsSinceEpoch(0)) };
    inputs.channelCount = 1;
    inputs.directMessageCount = 1;
    inputs.unreadConversationCount = 1;
    inputs.activeTasks = { task(10, u"Write release notes"_s, id(1)), task(11, u"Fix the sign-in crash"_s, id(2), true),
        task(12, u"Plan the retro"_s, std::nullopt) };
    inputs.tasks = inputs.activeTasks;
    inputs.upcomingTasks = inputs.activeTasks;
    inputs.projects = { Project(id(900), workspaceID, u"Beta"_s, {}, {}) };
    inputs.dueSoonTaskCount = 2;
    inputs.canOpenChatFromDashboard = true;
    inputs.projectForTask
        = [](const Task &) { return std::optional<Project>(Project(id(900), workspaceID, u"Beta"_s, {}, {})); };
    inputs.formatDate = [](const Timestamp &) { return u"Dec 12, 2025"_s; };
    return inputs;
}

} // namespace

class DashboardScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        initializeKavloDashboard(*engine);
        model = std::make_unique<FakeDashboardModel>();
    }
    void cleanup()
    {
        engine.reset();
        model.reset();
    }

    void snapshotFeaturesTheTaskFromChat()
    {
        const QVariantMap snapshot = dashboardSnapshot(sampleInputs());
        const QVariantMap featured = snapshot[u"featuredTask"_s].toMap();
        QCOMPARE(featured[u"title"_s].toString(), u"Fix the sign-in crash"_s);
        QCOMPARE(featured[u"assigneeName"_s].toString(), u"Ben Ito"_s);
        QCOMPARE(featured[u"hasSourceConversation"_s].toBool(), true);
        const QVariantList queued = snapshot[u"queuedTasks"_s].toList();
        QCOMPARE(queued.size(), 2);
        QCOMPARE(queued[1].toMap()[u"assigneeName"_s].toString(), u"Unassigned"_s);
        QCOMPARE(snapshot[u"roleCapsule"_s].toMap()[u"value"_s].toString(), u"2 members"_s);
        // A conversation without loaded messages previews its topic.
        QCOMPARE(snapshot[u"recentThreads"_s].toList()[0].toMap()[u"preview"_s].toString(), u"Launch planning"_s);
    }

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

    void widthRuleAndScreenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("columns");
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

    void aTallWindowBuildsEverySectionAtOnce()
    {
        model->snapshot = dashboardSnapshot(sampleInputs());
        ScreenWindow screen(*engine, dashboardScreen, model.get(), { 1280, 2400 }, u"light"_s);
        QVERIFY(screen.exposed);
        for (const QString &name :
            { u"recentThreadsSection"_s, u"upcomingWorkSection"_s, u"activitySection"_s, u"teamSection"_s })
            QVERIFY2(screen.find(name), qPrintable(name));
    }

private:
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<FakeDashboardModel> model;
};

KAVLO_TEST(DashboardScreenTest)

} // namespace DashboardScreenSuite
#include "DashboardScreenTest.moc"
