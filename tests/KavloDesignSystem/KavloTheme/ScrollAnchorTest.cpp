#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace ScrollAnchorSuite {

using kavlo::test::QuickFixture;

namespace {

// A scrolling page of rows below a block whose height the test changes, as a click that adds an
// entry above the control it pressed changes the page.
const QByteArray scene = R"(
import QtQuick
Item {
    id: page
    width: 400; height: 300
    property real above: 100
    // The content's length as the area knows it, when the test gives it rather than the rows.
    property real contentLength: -1
    Flickable {
        objectName: "area"
        anchors.fill: parent
        contentHeight: page.contentLength >= 0 ? page.contentLength : rows.height
        clip: true
        Column {
            id: rows
            width: 400
            Item { width: 400; height: page.above }
            Repeater {
                model: 20
                Rectangle {
                    objectName: "row" + index; width: 400; height: 40; color: index % 2 ? "#dddddd" : "#bbbbbb"
                    MouseArea { anchors.fill: parent }
                }
            }
        }
    }
}
)";

// A sheet standing free over the whole window in a layer, its top 60 from the window's: a message that
// appears in it above its button (as a refusal's error line does) grows it by `message`.
const QByteArray sheetScene = R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: page
    width: 400; height: 300
    property real message: 0
    Item {
        anchors.fill: parent
        KavloModal.layer: true
        Rectangle {
            objectName: "sheet"
            x: 100; y: 60
            width: 200; height: fields.height
            color: "#eeeeee"
            Column {
                id: fields
                width: 200
                Rectangle { width: 200; height: 40; color: "#cccccc" }
                Rectangle { width: 200; height: page.message; color: "#ff0000" }
                Rectangle { objectName: "button"; width: 200; height: 40; color: "#888888" }
            }
        }
    }
}
)";

// A page beside a sidebar of `side` that fits its area, a switch in the middle of it: as the sidebar
// narrows, the page moves left and widens, and the switch, in the middle of the page, moves left by
// half as much.
const QByteArray widerPageScene = R"(
import QtQuick
Item {
    id: page
    width: 400; height: 300
    property real side: 100
    Flickable {
        objectName: "area"
        x: page.side
        width: 400 - page.side
        height: 300
        contentWidth: width
        contentHeight: height
        clip: true
        Rectangle { objectName: "switch"; x: parent.width / 2 - 20; y: 100; width: 40; height: 24; color: "#333333" }
    }
}
)";

// A list of rows that starts at its bottom, as a conversation's messages do, whose height the test
// changes (the page ends above a toast).
const QByteArray listScene = R"(
import QtQuick
Item {
    id: page
    width: 400; height: 300
    property real room: 0
    ListView {
        objectName: "list"
        width: 400
        height: 300 - page.room
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: 20
        delegate: Rectangle { objectName: "row" + index; width: 400; height: 40; color: index % 2 ? "#dddddd" : "#bbbbbb" }
    }
}
)";

// Moves the pointer to `point`, sent straight to the window with no turn of the event loop after it
// (which could draw a frame).
void movePointerTo(QuickFixture &fixture, QPointF point)
{
    QMouseEvent move(
        QEvent::MouseMove, point, point, fixture.window.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fixture.window, &move);
}

// Rests the pointer on `item` by two moves to new places: the pointer leads, whatever the keys did
// before.
void restPointerOn(QuickFixture &fixture, const QQuickItem *item)
{
    movePointerTo(fixture, QPointF(5, 5));
    movePointerTo(fixture, fixture.centreOf(item));
}

} // namespace

class ScrollAnchorTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(kavlo::KavloFocusVisibility::instance()); }
    // What the anchor lets go of comes back at once.
    void init() { kavlo::KavloTokensObject::setMotionEnabled(false); }
    void cleanup() { kavlo::KavloTokensObject::setMotionEnabled(true); }

    // The page grows above the row under the pointer. `framesBetween` says whether a frame is drawn
    // between the pointer's arrival and the change: none when both land in one turn, as a click's
    // press and the change it makes do on a busy machine.
    void theRowUnderThePointerStaysPut_data()
    {
        QTest::addColumn<bool>("frameBetween");
        QTest::newRow("a frame between") << true;
        QTest::newRow("the change in the pointer's turn") << false;
    }
    void theRowUnderThePointerStaysPut()
    {
        QFETCH(bool, frameBetween);
        QuickFixture fixture(scene, QSize(400, 300));
        QVERIFY(fixture.exposed);
        QQuickItem *area = fixture.find(QStringLiteral("area"));
        area->setProperty("contentY", 200);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QQuickItem *row = fixture.find(QStringLiteral("row8"));
        const QPointF before = row->mapToScene(QPointF(0, 0));
        restPointerOn(fixture, row);
        if (frameBetween)
            QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        fixture.root->setProperty("above", 140);
        // Held in the very frame that lays the change out.
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(row->mapToScene(QPointF(0, 0)), before);
        QCOMPARE(area->property("contentY").toReal(), 240.0);
    }

    // The pointer rests on the block that grows, whose top stays where it is, then arrives on a row and
    // clicks in the same turn, before any frame: the row it reached stays put as the block grows.
    void aRowReachedInTheTurnOfTheChangeStaysPut()
    {
        QuickFixture fixture(scene, QSize(400, 300));
        QVERIFY(fixture.exposed);
        QQuickItem *area = fixture.find(QStringLiteral("area"));
        // Two moves to new places: the pointer leads, whatever the keys did before.
        movePointerTo(fixture, QPointF(5, 5));
        movePointerTo(fixture, QPointF(6, 6));
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QQuickItem *row = fixture.find(QStringLiteral("row3"));
        const QPointF before = row->mapToScene(QPointF(0, 0));
        movePointerTo(fixture, fixture.centreOf(row));
        fixture.root->setProperty("above", 140);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(row->mapToScene(QPointF(0, 0)), before);
        QCOMPARE(area->property("contentY").toReal(), 40.0);
    }

    // Scrolled to its end, the page grows above the row under the pointer, which the area holds past
    // the bound it knows; then the area learns its longer content: a frame later, or twice before the
    // next frame, the first time still short of the held place (the area brings its content back within
    // that bound at once, and the second leaves it there), or as the row held is clicked, which the area
    // takes for the end of a drag of its own. The row ends where it was, in every frame.
    void aMoveTheBoundsAllowOnlyLaterIsHeldWhole_data()
    {
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<bool>("click");
        QTest::newRow("the longer content a frame later") << QList<int> { 940 } << false;
        QTest::newRow("longer twice before a frame") << QList<int> { 920, 940 } << false;
        QTest::newRow("a click on the row held") << QList<int> { 910 } << true;
    }
    void aMoveTheBoundsAllowOnlyLaterIsHeldWhole()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(bool, click);
        QuickFixture fixture(scene, QSize(400, 300));
        QVERIFY(fixture.exposed);
        fixture.root->setProperty("contentLength", 900);
        QQuickItem *area = fixture.find(QStringLiteral("area"));
        area->setProperty("contentY", 600);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QQuickItem *row = fixture.find(QStringLiteral("row18"));
        const QPointF before = row->mapToScene(QPointF(0, 0));
        restPointerOn(fixture, row);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        fixture.root->setProperty("above", 140);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(row->mapToScene(QPointF(0, 0)), before);
        QCOMPARE(area->property("contentY").toReal(), 640.0);
        if (click)
            QTest::mouseClick(&fixture.window, Qt::LeftButton, Qt::NoModifier, fixture.centreOf(row));
        for (const int length : lengths)
            fixture.root->setProperty("contentLength", length);
        for (int frame = 0; frame < 3; ++frame) {
            QVERIFY(kavlo::test::waitForFrame(&fixture.window));
            QCOMPARE(row->mapToScene(QPointF(0, 0)), before);
        }
        QCOMPARE(area->property("contentY").toReal(), 640.0);
    }

    // A scroll someone else makes (a screen scrolling to what it opened) moves the content under a
    // resting pointer: only the layout's moves are held.
    void aScrollOfAnotherIsNotUndone()
    {
        QuickFixture fixture(scene, QSize(400, 300));
        QVERIFY(fixture.exposed);
        QQuickItem *area = fixture.find(QStringLiteral("area"));
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QQuickItem *row = fixture.find(QStringLiteral("row3"));
        restPointerOn(fixture, row);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        area->setProperty("contentY", 120);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(area->property("contentY").toReal(), 120.0);
    }

    // The page ends above a toast: the list under the pointer, which starts at its bottom, grows shorter
    // there, and scrolls by as much, so the row under the pointer stays; and again as the toast goes.
    void aListResizedUnderThePointerKeepsTheRowThere()
    {
        QuickFixture fixture(listScene, QSize(400, 300));
        QVERIFY(fixture.exposed);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QQuickItem *row = fixture.find(QStringLiteral("row2"));
        QVERIFY(row);
        const QPointF before = row->mapToScene(QPointF(0, 0));
        restPointerOn(fixture, row);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        fixture.root->setProperty("room", 60);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(row->mapToScene(QPointF(0, 0)), before);
        fixture.root->setProperty("room", 0);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(row->mapToScene(QPointF(0, 0)), before);
    }

    // A message appears in a sheet above the button under the pointer: the sheet, which stands free
    // over the window, grows upwards in the frame that lays the message out, and the button stays.
    // The pointer gone from the sheet, it goes back to where its layout puts it.
    void aSheetGrowingAboveTheControlMovesUp()
    {
        QuickFixture fixture(sheetScene, QSize(400, 300));
        QVERIFY(fixture.exposed);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QQuickItem *sheet = fixture.find(QStringLiteral("sheet"));
        QQuickItem *button = fixture.find(QStringLiteral("button"));
        const QPointF before = button->mapToScene(QPointF(0, 0));
        restPointerOn(fixture, button);
        fixture.root->setProperty("message", 26);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(button->mapToScene(QPointF(0, 0)), before);
        QCOMPARE(sheet->mapToScene(QPointF(0, 0)), QPointF(100, 34));
        movePointerTo(fixture, QPointF(20, 280));
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(sheet->mapToScene(QPointF(0, 0)), QPointF(100, 60));
    }

    // Sideways: the page the switch stands on fits its area, which moves and widens as the sidebar
    // beside it narrows. The area holds the switch past its bounds while the pointer rests on it, and
    // comes back within them as the pointer leaves.
    void aControlMovedSidewaysStaysPut()
    {
        QuickFixture fixture(widerPageScene, QSize(400, 300));
        QVERIFY(fixture.exposed);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QQuickItem *area = fixture.find(QStringLiteral("area"));
        QQuickItem *toggle = fixture.find(QStringLiteral("switch"));
        const QPointF before = toggle->mapToScene(QPointF(0, 0));
        restPointerOn(fixture, toggle);
        fixture.root->setProperty("side", 72);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(toggle->mapToScene(QPointF(0, 0)), before);
        QCOMPARE(area->property("contentX").toReal(), -14.0);
        movePointerTo(fixture, QPointF(20, 280));
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(area->property("contentX").toReal(), 0.0);
    }
};

KAVLO_TEST(ScrollAnchorTest)

} // namespace ScrollAnchorSuite
#include "ScrollAnchorTest.moc"
