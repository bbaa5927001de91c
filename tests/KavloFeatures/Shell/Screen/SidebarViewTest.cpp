// The sidebar over the preview model. With the keys alone: its rows are one tab stop (at first the
// selected row, then the row the keys were last on), the arrows move through the rows of all three
// groups, each row the keys reach shows the focus ring, and Space, Return and Enter open the row as a
// click does. Its texts without a line limit (the workspace's name and tagline) wrap inside the
// column rather than being cut.

#include "KavloCore/Domain/WorkspaceSetupDraft.h"
#include "KavloFeatures/Chat/View/ChatSheets.h"
#include "KavloFeatures/Shell/Screen/KavloShellModule.h"
#include "KavloFeatures/Shell/Screen/ShellModel.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/KavloFeatures/Support/SheetTestSupport.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"
#include "tests/support/TextExtent.h"

#include <QTest>

#include <functional>

namespace SidebarViewSuite {

using namespace kavlo;
using kavlo::test::laidOutTextHeight;
using namespace kavlo::sheettest;

namespace {

// The sidebar between a control before it and one after it, as the window's tab chain has them.
const QByteArray sidebarQml = R"(
import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell
Item {
    id: host
    required property ShellModel shell
    KavloSceneBackgroundView { anchors.fill: parent }
    SidebarView {
        objectName: "sidebar"
        x: 16; y: 8
        width: 248
        height: host.height - 20
        shell: host.shell
    }
    KavloButton { objectName: "after"; x: 400; y: 20; label: "Next" }
}
)";

struct SidebarFixture {
    //! `seed` adds to the preview data before the model first loads it.
    explicit SidebarFixture(const std::function<void(KavloMockStore &)> &seed = {})
    {
        harness.make();
        if (seed)
            seed(*harness.store);
        harness.bootstrap();
        shell.setContext(harness.model->shellContext());
        initializeKavloShell(window.engine);
    }

    bool open()
    {
        if (harness.model->appPhase() != KavloAppPhase::ready
            || !window.load(sidebarQml, { { QStringLiteral("shell"), QVariant::fromValue<QObject *>(&shell) } }))
            return false;
        return QTest::qWaitForWindowActive(&window.window);
    }

    [[nodiscard]] QQuickItem *focused() const { return window.window.activeFocusItem(); }
    [[nodiscard]] QString focusedName() const
    {
        return focused() ? focused()->objectName() : QStringLiteral("nothing");
    }
    // Whether the focused row shows the ring.
    [[nodiscard]] bool ringShown() const
    {
        return focused() && isShown(findItem(focused(), QStringLiteral("focusRing")));
    }

    // The rows in order, as the sidebar shows them.
    [[nodiscard]] QStringList rowNames() const
    {
        QStringList names { QStringLiteral("dashboardRow"), QStringLiteral("tasksRow"),
            QStringLiteral("newChannelRow") };
        const KavloAppModel &model = *harness.model;
        for (const Conversation &conversation : model.chat().conversations()->conversations()) {
            if (conversation.kind == ConversationKind::channel)
                names.append(QStringLiteral("conversationRow-") + conversation.id().toString(QUuid::WithoutBraces));
        }
        names.append(QStringLiteral("newDirectMessageRow"));
        for (const Conversation &conversation : model.chat().conversations()->conversations()) {
            if (conversation.kind != ConversationKind::channel)
                names.append(QStringLiteral("conversationRow-") + conversation.id().toString(QUuid::WithoutBraces));
        }
        names.append(QStringLiteral("settingsRow"));
        return names;
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&window.window, key, modifiers);
        test::runPendingTurns();
    }

    test::ModelHarness harness;
    ShellModel shell;
    SheetWindow window;
};

} // namespace

class SidebarViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    // From the picker, Tab reaches the selected row and then leaves the sidebar; Down walks every row
    // of the three groups in order with the ring on each, stopping at the last; Home and End jump;
    // Shift+Tab from beyond comes back to the row of the page shown, not to a row the arrows passed.
    void theRowsAreOneTabStopThatTheArrowsWalk()
    {
        SidebarFixture f;
        QVERIFY(f.open());
        const QStringList rows = f.rowNames();
        QVERIFY(rows.size() > 6);
        f.window.item(QStringLiteral("workspacePicker"))->forceActiveFocus(Qt::TabFocusReason);
        f.key(Qt::Key_Tab);
        QCOMPARE(f.focusedName(), QStringLiteral("dashboardRow"));
        QVERIFY(f.ringShown());
        f.key(Qt::Key_Tab);
        QCOMPARE(f.focusedName(), QStringLiteral("after"));
        f.key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(f.focusedName(), QStringLiteral("dashboardRow"));

        for (qsizetype at = 1; at < rows.size(); ++at) {
            f.key(Qt::Key_Down);
            QCOMPARE(f.focusedName(), rows.at(at));
            QVERIFY2(f.ringShown(), qPrintable(rows.at(at)));
            // The ring is scrolled into the sidebar's view.
            QQuickItem *scroller = f.window.item(QStringLiteral("sidebarScroller"));
            QVERIFY(test::waitForFrame(&f.window.window));
            const QRectF shown = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
            QVERIFY2(
                shown.contains(f.focused()->mapRectToScene(QRectF(0, 0, f.focused()->width(), f.focused()->height()))),
                qPrintable(rows.at(at)));
        }
        f.key(Qt::Key_Down);
        QCOMPARE(f.focusedName(), rows.constLast());
        f.key(Qt::Key_Home);
        QCOMPARE(f.focusedName(), rows.constFirst());
        f.key(Qt::Key_End);
        QCOMPARE(f.focusedName(), rows.constLast());
        f.key(Qt::Key_Up);
        QCOMPARE(f.focusedName(), rows.at(rows.size() - 2));

        // Once the keys leave, the rows' stop is the page shown again, wherever the arrows left them.
        f.key(Qt::Key_Tab);
        QCOMPARE(f.focusedName(), QStringLiteral("after"));
        f.key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(f.focusedName(), QStringLiteral("dashboardRow"));
        // Nothing but the keys moved: the selection is still the dashboard.
        QCOMPARE(f.harness.model->selection(), SidebarSelection::dashboard());
    }

    // Space, Return and Enter open the focused row as a click does: a screen, a conversation, or the
    // new-channel sheet.
    void aKeyOpensTheFocusedRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("row");
        for (const auto &[key, name] : { std::pair(Qt::Key_Space, "Space"), std::pair(Qt::Key_Return, "Return"),
                 std::pair(Qt::Key_Enter, "Enter") }) {
            for (const char *row : { "tasksRow", "settingsRow", "channel", "newChannelRow" })
                QTest::addRow("%s on %s", name, row) << int(key) << QString::fromLatin1(row);
        }
    }
    void aKeyOpensTheFocusedRow()
    {
        QFETCH(int, key);
        QFETCH(QString, row);
        SidebarFixture f;
        QVERIFY(f.open());
        KavloAppModel &model = *f.harness.model;
        std::optional<Conversation> channel;
        for (const Conversation &conversation : model.chat().conversations()->conversations()) {
            if (conversation.kind == ConversationKind::channel && !channel)
                channel = conversation;
        }
        QVERIFY(channel);
        const QString target = row == QLatin1String("channel")
            ? QStringLiteral("conversationRow-") + channel->id().toString(QUuid::WithoutBraces)
            : row;
        f.window.item(QStringLiteral("workspacePicker"))->forceActiveFocus(Qt::TabFocusReason);
        f.key(Qt::Key_Tab);
        for (int press = 0; press < 40 && f.focusedName() != target; ++press)
            f.key(Qt::Key_Down);
        QCOMPARE(f.focusedName(), target);

        f.key(Qt::Key(key));
        f.harness.clock->advance(std::chrono::seconds(1));
        test::runPendingTurns();
        if (row == QLatin1String("tasksRow"))
            QCOMPARE(model.selection(), SidebarSelection::tasks());
        else if (row == QLatin1String("settingsRow"))
            QCOMPARE(model.selection(), SidebarSelection::settings());
        else if (row == QLatin1String("channel"))
            QCOMPARE(model.selection(), SidebarSelection::conversation(channel->id()));
        else
            QVERIFY(model.chatSheets()->presentedChatComposerSheet.has_value());
    }

    // A workspace name or tagline longer than the column wraps onto more lines, whole, inside the
    // workspace cluster.
    void theWorkspaceNameAndTaglineWrap()
    {
        const QString name = QStringLiteral("Northern Regional Product Design and Engineering Collective");
        const QString tagline = QStringLiteral("Everything the regional teams plan, build, review and ship together");
        QUuid workspaceID;
        SidebarFixture f([&](KavloMockStore &store) {
            workspaceID = store.createWorkspace(WorkspaceSetupDraft(name, QStringLiteral("northern"), tagline)).id();
        });
        f.harness.model->workspaceAdministration()->switchWorkspace(workspaceID);
        f.harness.clock->advance(std::chrono::seconds(1));
        test::runPendingTurns();
        QCOMPARE(f.harness.model->selectedWorkspaceID(), std::optional(workspaceID));
        QVERIFY(f.open());
        QQuickItem *cluster = f.window.item(QStringLiteral("workspaceCluster"));
        QVERIFY(cluster);
        const QRectF inside = cluster->mapRectToScene(QRectF(0, 0, cluster->width(), cluster->height()));
        for (const auto &[objectName, text] : { std::pair(QStringLiteral("workspaceName"), name),
                 std::pair(QStringLiteral("workspaceTagline"), tagline) }) {
            QQuickItem *label = f.window.item(objectName);
            QVERIFY(isShown(label));
            QCOMPARE(label->property("text").toString(), text);
            QVERIFY2(!label->property("truncated").toBool(), qPrintable(objectName));
            QVERIFY2(label->property("lineCount").toInt() > 1, qPrintable(objectName));
            QVERIFY(label->height() + 0.5 >= laidOutTextHeight(label));
            QVERIFY2(inside.contains(label->mapRectToScene(QRectF(0, 0, label->width(), label->height()))),
                qPrintable(objectName));
        }
        f.window.grab(QStringLiteral("sidebar-long-workspace-name"));
    }

    // A row shows its count only while it has one, and its title gives the count room (the row's
    // spacing of 10 on either side of the spacer before it): the count comes and goes as messages
    // arrive and are read.
    void aRowShowsItsCountOnlyWhileItHasOne()
    {
        SheetWindow window;
        initializeKavloShell(window.engine);
        QVERIFY(window.load(R"(
import QtQuick
import Kavlo.Shell
Item {
    SidebarRow {
        objectName: "row"
        width: 248
        title: "A channel whose name is longer than the sidebar is wide"
        symbol: "number"
    }
}
)"));
        QQuickItem *row = window.item(QStringLiteral("row"));
        QQuickItem *title = window.item(QStringLiteral("rowTitle"));
        QVERIFY(row && title);
        QVERIFY(!isShown(window.item(QStringLiteral("rowBadge"))));
        const qreal fullWidth = title->width();

        for (const int count : { 3, 12 }) {
            row->setProperty("badge", count);
            test::runPendingTurns();
            QQuickItem *badge = window.item(QStringLiteral("rowBadge"));
            QVERIFY(isShown(badge));
            QQuickItem *countText = findItem(badge, QStringLiteral("rowBadgeCount"));
            QVERIFY(countText);
            QCOMPARE(countText->property("text").toString(), QString::number(count));
            const QRectF badgeRect = badge->mapRectToScene(QRectF(0, 0, badge->width(), badge->height()));
            const QRectF titleRect = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
            QVERIFY2(titleRect.right() + 20 <= badgeRect.left() + 0.5, qPrintable(QString::number(count)));
            QVERIFY(title->property("truncated").toBool());
        }
        row->setProperty("badge", -1);
        test::runPendingTurns();
        QVERIFY(!isShown(window.item(QStringLiteral("rowBadge"))));
        QCOMPARE(title->width(), fullWidth);
    }

    // A row's hit area is its rounded shape (radius 16, its padding included): a click in a corner
    // outside the curve reaches what lies beneath the row and leaves the row alone; one inside the
    // curve works the row.
    void aClickInARowsCornerReachesWhatLiesBeneath_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("reachesRow");
        QTest::newRow("top-left corner") << QPointF(1, 1) << false;
        QTest::newRow("top-right corner") << QPointF(-1, 1) << false;
        QTest::newRow("bottom-left corner") << QPointF(1, -1) << false;
        QTest::newRow("bottom-right corner") << QPointF(-1, -1) << false;
        QTest::newRow("inside the top-left curve") << QPointF(6, 6) << true;
        QTest::newRow("the middle of the left edge") << QPointF(1, 25) << true;
    }
    void aClickInARowsCornerReachesWhatLiesBeneath()
    {
        QFETCH(QPointF, offset);
        QFETCH(bool, reachesRow);
        SheetWindow window;
        initializeKavloShell(window.engine);
        QVERIFY(window.load(R"(
import QtQuick
import Kavlo.Shell
Item {
    property int beneath: 0
    property int activated: 0
    MouseArea {
        objectName: "beneath"
        x: 20; y: 20; width: 248; height: 50
        onClicked: parent.beneath += 1
    }
    SidebarRow {
        objectName: "row"
        x: 20; y: 20; width: 248
        title: "Dashboard"
        symbol: "rectangle.grid.2x2"
        onActivated: parent.activated += 1
    }
}
)"));
        QQuickItem *row = window.item(QStringLiteral("row"));
        QVERIFY(row);
        QCOMPARE(row->height(), 50.0);
        const QPointF point = row->mapToScene(QPointF(offset.x() < 0 ? row->width() + offset.x() : offset.x(),
            offset.y() < 0 ? row->height() + offset.y() : offset.y()));
        QTest::mouseMove(&window.window, point.toPoint());
        test::runPendingTurns();
        QCOMPARE(row->property("isHovered").toBool(), reachesRow);
        window.clickAt(point);
        QCOMPARE(window.rootItem()->property("activated").toInt(), reachesRow ? 1 : 0);
        if (!reachesRow)
            QCOMPARE(window.rootItem()->property("beneath").toInt(), 1);
    }
};

KAVLO_TEST(SidebarViewTest)

} // namespace SidebarViewSuite
#include "SidebarViewTest.moc"
