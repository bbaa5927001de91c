#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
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
                Rectangle { objectName: "row" + index; width: 400; height: 40; color: index % 2 ? "#dddddd" : "#bbbbbb" }
            }
        }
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

    // Scrolled to its end, the page grows above the row under the pointer, and the area learns its
    // longer content only a frame later: it scrolls the rest then, and the row ends where it was.
    void aMoveTheBoundsAllowOnlyLaterIsHeldWhole()
    {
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
        QCOMPARE(area->property("contentY").toReal(), 600.0);
        fixture.root->setProperty("contentLength", 940);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(row->mapToScene(QPointF(0, 0)), before);
        QCOMPARE(area->property("contentY").toReal(), 640.0);
    }
};

KAVLO_TEST(ScrollAnchorTest)

} // namespace ScrollAnchorSuite
#include "ScrollAnchorTest.moc"
