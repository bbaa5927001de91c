#include "tests/KavloDesignSystem/QuickFixture.h"
#include "tests/support/KavloTest.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

namespace LayerFocusSuite {

using kavlo::test::QuickFixture;

namespace {

// A page with a field and a button that count what reaches them, and over it a layer (shown while
// `layerShown`) with two fields, a button between them, a Return shortcut of its own, and a control
// that opens a popup of its own taking the focus (as a date field's calendar does).
const QByteArray scene = R"(
import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
Item {
    width: 640; height: 480
    property bool layerShown: false
    property int pagePresses: 0
    property int layerPresses: 0
    property int layerSaves: 0
    KavloTextField { objectName: "pageField"; x: 10; y: 10; width: 200 }
    KavloButton { objectName: "pageButton"; x: 10; y: 80; label: "Page"; onAction: parent.pagePresses += 1 }
    Item {
        id: layer
        objectName: "layer"
        anchors.fill: parent
        visible: parent.layerShown
        KavloModal.layer: visible
        KavloTextField { objectName: "first"; x: 300; y: 10; width: 200 }
        KavloButton { objectName: "middle"; x: 300; y: 80; label: "Middle"; onAction: layer.parent.layerPresses += 1 }
        KavloTextField { objectName: "last"; x: 300; y: 140; width: 200 }
        KavloButton { objectName: "opener"; x: 300; y: 210; label: "Pick"; onAction: picker.open() }
        Controls.Popup {
            id: picker
            objectName: "picker"
            y: 250
            focus: true
            contentItem: TextInput { objectName: "pickerInput"; width: 120; height: 24; focus: true }
        }
        Shortcut {
            enabled: layer.KavloModal.frontmost
            sequences: ["Return"]
            onActivated: layer.parent.layerSaves += 1
        }
    }
}
)";

// The text input inside the design system's field named `field`.
QQuickItem *input(QuickFixture &fixture, const QString &field)
{
    return qobject_cast<QQuickItem *>(QuickFixture::findIn(fixture.find(field), QStringLiteral("fieldInput")));
}

// Shows the layer; it counts as open from the next turn on, as after any change of the scene.
void showLayer(QuickFixture &fixture)
{
    fixture.root->setProperty("layerShown", true);
    QCoreApplication::processEvents();
}

} // namespace

// While a layer is open, the keys stay in it: Tab and Shift+Tab cycle through its stops only (text
// fields among them), a key pressed with the focus left outside goes into it, a control's own popup
// keeps its keys, and a focused button takes Return before the layer's shortcut.
class LayerFocusTest final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:|[Bb]inding loop|QML|activeFocusOnTab")));
    }

    void tabAndShiftTabCycleInsideTheLayer_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }
    void tabAndShiftTabCycleInsideTheLayer()
    {
        QFETCH(bool, forward);
        QuickFixture fixture(scene);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        input(fixture, QStringLiteral("pageField"))->forceActiveFocus();
        showLayer(fixture);

        const QList<QQuickItem *> order { input(fixture, QStringLiteral("first")),
            fixture.find(QStringLiteral("middle")), input(fixture, QStringLiteral("last")),
            fixture.find(QStringLiteral("opener")) };
        // From the page, the first key lands on the layer's first (or, backwards, last) stop; then
        // round and round, two cycles.
        int at = forward ? 0 : int(order.size()) - 1;
        for (int press = 0; press < 2 * int(order.size()) + 1; ++press) {
            QTest::keyClick(&fixture.window, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            QQuickItem *focused = fixture.window.activeFocusItem();
            QVERIFY2(focused == order.at(at), qPrintable(focused ? focused->objectName() : QStringLiteral("nothing")));
            at = (at + (forward ? 1 : int(order.size()) - 1)) % int(order.size());
        }
        QCOMPARE(fixture.root->property("pagePresses").toInt(), 0);

        // Closed, the page's own order is back: the page's field and button are stops again.
        fixture.root->setProperty("layerShown", false);
        QCoreApplication::processEvents();
        input(fixture, QStringLiteral("pageField"))->forceActiveFocus();
        QTest::keyClick(&fixture.window, Qt::Key_Tab);
        QCOMPARE(fixture.window.activeFocusItem(), fixture.find(QStringLiteral("pageButton")));
    }

    // The focus was on the page's button when the layer opened: Space and typing go into the layer.
    void aKeyWithTheFocusOutsideGoesIntoTheLayer()
    {
        QuickFixture fixture(scene);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.find(QStringLiteral("pageButton"))->forceActiveFocus();
        showLayer(fixture);
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        for (const char c : { 'a', 'b' })
            QTest::keyClick(&fixture.window, c);
        QCOMPARE(fixture.root->property("pagePresses").toInt(), 0);
        QCOMPARE(input(fixture, QStringLiteral("first"))->property("text").toString(), QStringLiteral(" ab"));
    }

    // A popup a control inside the layer opened keeps its keys: they are not pulled back.
    void aPopupOpenedInsideTheLayerKeepsItsKeys()
    {
        QuickFixture fixture(scene);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        showLayer(fixture);
        fixture.find(QStringLiteral("opener"))->forceActiveFocus();
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        QQuickItem *pickerInput = nullptr;
        QTRY_VERIFY((pickerInput = qobject_cast<QQuickItem *>(
                         QuickFixture::findIn(fixture.window.contentItem(), QStringLiteral("pickerInput"))))
            && pickerInput->hasActiveFocus());
        for (const char c : { 'm', 'a', 'y' })
            QTest::keyClick(&fixture.window, c);
        QCOMPARE(pickerInput->property("text").toString(), QStringLiteral("may"));
        QVERIFY(input(fixture, QStringLiteral("first"))->property("text").toString().isEmpty());
    }

    // Return on a focused button is the button's, not the layer's Return shortcut; on a field it is
    // the layer's.
    void returnOnAFocusedButtonIsTheButtons()
    {
        QuickFixture fixture(scene);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        showLayer(fixture);
        fixture.find(QStringLiteral("middle"))->forceActiveFocus();
        QTest::keyClick(&fixture.window, Qt::Key_Return);
        QCOMPARE(fixture.root->property("layerPresses").toInt(), 1);
        QCOMPARE(fixture.root->property("layerSaves").toInt(), 0);
        input(fixture, QStringLiteral("first"))->forceActiveFocus();
        QTest::keyClick(&fixture.window, Qt::Key_Return);
        QCOMPARE(fixture.root->property("layerPresses").toInt(), 1);
        QCOMPARE(fixture.root->property("layerSaves").toInt(), 1);
    }

    // A press on a layer reaches nothing beneath it, whatever lies there: a mouse area, a tap handler
    // (watching the point, or taking it for itself), a text input or edit and its focus, a control, a
    // flickable. The layer holds only a row with a tap handler, which accepts the press without
    // taking it, so nothing in the layer keeps the point from the items beneath; the row's tap still
    // runs. A press beside the row, on the layer's empty part, reaches nothing beneath either, and a
    // turn of the wheel over the layer scrolls nothing beneath.
    void aPressOnALayerReachesNothingBeneath_data()
    {
        QTest::addColumn<QByteArray>("beneath");
        QTest::addColumn<bool>("wheel");
        const QByteArray fill = "objectName: \"beneath\"; anchors.fill: parent; ";
        QTest::newRow("mouse area") << "MouseArea { " + fill + "onPressed: page.reached += 1 }" << false;
        QTest::newRow("tap handler") << "Item { " + fill
                + "TapHandler { onPressedChanged: page.reached += 1; onTapped: page.reached += 1 } }"
                                     << false;
        QTest::newRow("tap handler taking the point") << "Item { " + fill
                + "TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onPressedChanged: page.reached "
                  "+= 1 } }" << false;
        QTest::newRow("text input") << "TextInput { " + fill
                + "text: \"beneath\"; onActiveFocusChanged: page.reached += 1 }"
                                    << false;
        QTest::newRow("text edit") << "TextEdit { " + fill
                + "text: \"beneath\"; onActiveFocusChanged: page.reached += 1 }"
                                   << false;
        QTest::newRow("control") << "Controls.Button { " + fill
                + "focusPolicy: Qt.StrongFocus; onPressedChanged: page.reached += 1; onActiveFocusChanged: "
                  "page.reached += 1 }"
                                 << false;
        QTest::newRow("design system field") << QByteArray(
            "KavloTextField { objectName: \"beneath\"; y: 76; width: 560; onIsFocusedChanged: page.reached += 1 }")
                                             << false;
        QTest::newRow("flickable") << "Flickable { " + fill
                + "contentHeight: 4000; onContentYChanged: page.reached += 1; onMovementStarted: page.reached += 1 }"
                                   << true;
    }
    void aPressOnALayerReachesNothingBeneath()
    {
        QFETCH(QByteArray, beneath);
        QFETCH(bool, wheel);
        QuickFixture fixture(R"(
import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
Item {
    id: page
    width: 640; height: 480
    property int reached: 0
    property int rowTaps: 0
    Item {
        x: 40; y: 100; width: 560; height: 200
        )" + beneath
            + R"(
    }
    Item {
        objectName: "layer"
        anchors.fill: parent
        KavloModal.layer: true
        Item {
            objectName: "row"
            x: 40; y: 180; width: 560; height: 40
            TapHandler { onTapped: page.rowTaps += 1 }
        }
    }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        QCoreApplication::processEvents();
        QQuickItem *row = fixture.find(QStringLiteral("row"));
        const QPoint onRow = fixture.centreOf(row);
        if (wheel) {
            // A turn of the wheel over the row, as the platform sends it.
            QWheelEvent turn(QPointF(onRow), fixture.window.mapToGlobal(QPointF(onRow)), QPoint(), QPoint(0, -360),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&fixture.window, &turn);
        } else {
            QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, onRow);
            QCOMPARE(fixture.root->property("rowTaps").toInt(), 1);
            // Beside the row, on the layer's empty part, over the same item beneath.
            QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, onRow + QPoint(0, 60));
            QTest::mouseDClick(&fixture.window, Qt::LeftButton, {}, onRow + QPoint(0, 60));
        }
        QCoreApplication::processEvents();
        QCOMPARE(fixture.root->property("reached").toInt(), 0);
        QQuickItem *item = fixture.find(QStringLiteral("beneath"));
        QVERIFY(item);
        QQuickItem *focused = fixture.window.activeFocusItem();
        QVERIFY(!focused || (focused != item && !item->isAncestorOf(focused)));
    }

    // A button that turns busy from its own Space stays focused without a warning, and is no stop
    // once the focus has left it.
    void aButtonThatTurnsBusyUnderTheFocusKeepsItQuietly()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Column {
    KavloButton { objectName: "busy"; label: "Create"; onAction: isLoading = true }
    KavloButton { objectName: "other"; label: "Cancel" }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        QQuickItem *busy = fixture.find(QStringLiteral("busy"));
        busy->forceActiveFocus();
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        QVERIFY(busy->property("isLoading").toBool());
        QVERIFY(busy->hasActiveFocus());
        QTest::keyClick(&fixture.window, Qt::Key_Tab);
        QCOMPARE(fixture.window.activeFocusItem(), fixture.find(QStringLiteral("other")));
        QTest::keyClick(&fixture.window, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(!busy->hasActiveFocus());
        QCOMPARE(fixture.window.activeFocusItem(), fixture.find(QStringLiteral("other")));
    }
};

KAVLO_TEST(LayerFocusTest)

} // namespace LayerFocusSuite
#include "LayerFocusTest.moc"
