#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestkeyboard.h>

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

// A page of controls that each act differently on a key (a picker opens its list on the release of
// Space, a design-system button acts on every press, auto-repeats included, a platform button on the
// release that follows a press, a text input types), and over it a layer of either kind, an item or
// a popup, whose button closes it on its press and which Escape closes.
const QByteArray pageUnderALayer = R"(
import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
Item {
    id: page
    width: 640; height: 480
    property bool layerShown: false
    property bool popupLayer: false
    property int buttonActions: 0
    property int controlClicks: 0
    property bool useNamedReturn: false
    Column {
        x: 10; y: 10; spacing: 8
        Controls.ComboBox { objectName: "picker"; width: 160; model: ["One", "Two"] }
        KavloButton { objectName: "button"; label: "Page"; onAction: page.buttonActions += 1 }
        Controls.Button {
            objectName: "control"; text: "Control"; focusPolicy: Qt.StrongFocus
            onClicked: page.controlClicks += 1
        }
        TextInput { objectName: "input"; width: 160; height: 24; activeFocusOnTab: true }
        Row {
            objectName: "group"
            spacing: 8
            KavloButton { objectName: "opener"; label: "Opener" }
            KavloButton { id: named; objectName: "named"; label: "Named" }
        }
    }
    Item {
        id: itemLayer
        objectName: "itemLayer"
        anchors.fill: parent
        visible: page.layerShown && !page.popupLayer
        KavloModal.layer: visible
        KavloModal.returnFocusTo: page.useNamedReturn ? named : null
        KavloButton { objectName: "closeInItem"; x: 300; y: 10; label: "Cancel"; onAction: page.layerShown = false }
        Shortcut {
            enabled: itemLayer.KavloModal.frontmost
            sequences: [StandardKey.Cancel]
            onActivated: page.layerShown = false
        }
    }
    onLayerShownChanged: if (popupLayer) layerShown ? popup.open() : popup.close()
    Controls.Popup {
        id: popup
        x: 300; y: 200
        modal: true
        focus: true
        closePolicy: Controls.Popup.CloseOnEscape
        contentItem: Column {
            objectName: "popupContent"
            KavloModal.layer: popup.visible
            KavloModal.returnFocusTo: page.useNamedReturn ? named : null
            KavloButton { objectName: "closeInPopup"; label: "Done"; onAction: popup.close() }
        }
        onClosed: page.layerShown = false
    }
}
)";

// A popup whose content is made when it first opens, as the notifications popover's is: a list
// whose rows (its only controls) are built in the layout pass of the frame after it shows.
const QByteArray popupWithRowsMadeOnOpening = R"(
import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
Item {
    width: 640; height: 480
    property bool shown: false
    KavloButton { objectName: "pageButton"; x: 10; y: 10; label: "Page" }
    onShownChanged: shown ? popup.open() : popup.close()
    Component {
        id: rows
        ListView {
            width: 200; height: 160
            model: 3
            delegate: KavloButton { required property int index; objectName: "row" + index; label: "Row " + index }
        }
    }
    Controls.Popup {
        id: popup
        x: 300; y: 10
        modal: true
        focus: true
        closePolicy: Controls.Popup.CloseOnEscape
        contentItem: Loader {
            id: content
            KavloModal.layer: popup.visible
            active: false
        }
        onAboutToShow: {
            if (!content.active) {
                content.sourceComponent = rows;
                content.active = true;
            }
        }
    }
}
)";

// A page with a group of buttons (the middle one opens the part), a field elsewhere, and a part shown
// in place beside them while `partShown`: a plain item that hides, or (`loaded`) one a Loader makes
// and destroys. The part has a field and a button that closes it.
const QByteArray pageWithAPartInPlace = R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: page
    width: 640; height: 480
    property bool partShown: false
    property bool loaded: false
    property bool useNamedReturn: false
    Column {
        objectName: "group"
        x: 10; y: 10; spacing: 8
        KavloButton { objectName: "first"; label: "First" }
        KavloButton { objectName: "opener"; label: "Opener"; onAction: page.partShown = true }
        KavloButton { id: named; objectName: "named"; label: "Named" }
    }
    KavloTextField { objectName: "elsewhere"; x: 10; y: 300; width: 200 }
    component Part: Column {
        spacing: 8
        KavloTextField { objectName: "partField"; width: 200 }
        KavloButton { objectName: "partClose"; label: "Close"; onAction: page.partShown = false }
    }
    Part {
        x: 300; y: 10
        visible: page.partShown && !page.loaded
        KavloModal.inPlace: visible
        KavloModal.returnFocusTo: page.useNamedReturn ? named : null
    }
    Loader {
        objectName: "partLoader"
        x: 300; y: 10
        active: page.partShown && page.loaded
        KavloModal.inPlace: active
        KavloModal.returnFocusTo: page.useNamedReturn ? named : null
        sourceComponent: Part {}
    }
}
)";

// A sidebar row that chose a screen, and the screen a navigation showed: its first control, and the
// item it opened, which its `takeKeys()` puts the keys on while `opensItem` holds.
const QByteArray screenAfterANavigation = R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: page
    width: 640; height: 480
    property bool opensItem: true
    KavloButton { objectName: "sidebarRow"; x: 10; y: 10; label: "Row" }
    Column {
        id: screen
        objectName: "screen"
        x: 200; y: 10; spacing: 8
        function takeKeys() {
            if (!page.opensItem)
                return false
            opened.forceActiveFocus(Qt.OtherFocusReason)
            return true
        }
        KavloButton { objectName: "screenFirst"; label: "First" }
        KavloButton { id: opened; objectName: "opened"; label: "Opened" }
    }
}
)";

// A press of `key` with `repeats` auto-repeats and its release, as the platform sends a held key.
void holdKey(QWindow *window, Qt::Key key, int repeats, Qt::KeyboardModifiers modifiers = {})
{
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ")
        : key == Qt::Key_Escape               ? QStringLiteral("\x1b")
                                              : QStringLiteral("\r");
    // The event loop turns between the events, as it does between a held key's repeats.
    const auto send = [&](QEvent::Type type, bool autoRepeat) {
        qt_handleKeyEvent(window, type, key, modifiers, text, autoRepeat);
        QCoreApplication::processEvents();
    };
    send(QEvent::KeyPress, false);
    for (int repeat = 0; repeat < repeats; ++repeat) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
}

} // namespace

// While a layer is open, the keys stay in it: Tab and Shift+Tab cycle through its stops only (text
// fields among them), a key pressed with the focus left outside goes into it, a control's own popup
// keeps its keys, a focused button takes Return before the layer's shortcut, and the page's command
// keys wait. A key that closes a layer acts once, and the focus goes back where it was.
class LayerFocusTest final : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(kavlo::test::qmlWarningsAnd(QStringLiteral("activeFocusOnTab"))); }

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
        // Opened, the layer gives its first stop the keys; from there round and round, two cycles.
        QTRY_COMPARE(fixture.window.activeFocusItem(), order.constFirst());
        int at = forward ? 1 : int(order.size()) - 1;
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

    // A layer gives its first stop the keys as it opens, also when that stop is a list's row built
    // after the layer shows, and again at every opening, whichever of its controls had the keys when it
    // last closed; closed, it gives them back to the page.
    void aLayerGivesItsFirstStopTheKeysEachTimeItOpens()
    {
        QuickFixture fixture(popupWithRowsMadeOnOpening);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        QQuickItem *pageButton = fixture.find(QStringLiteral("pageButton"));
        pageButton->forceActiveFocus(Qt::TabFocusReason);
        for (int opening = 0; opening < 2; ++opening) {
            fixture.root->setProperty("shown", true);
            QTRY_VERIFY(fixture.window.activeFocusItem());
            QTRY_COMPARE(fixture.window.activeFocusItem()->objectName(), QStringLiteral("row0"));
            QTest::keyClick(&fixture.window, Qt::Key_Tab);
            QCOMPARE(fixture.window.activeFocusItem()->objectName(), QStringLiteral("row1"));
            fixture.root->setProperty("shown", false);
            QTRY_COMPARE(fixture.window.activeFocusItem(), pageButton);
        }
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

    // A key that closes a layer acts once: held down (auto-repeats) or not, neither its repeats nor
    // its release reach the control the focus goes back to, whatever that control does with a key,
    // and the focus is back on it afterwards.
    void aKeyThatClosesALayerActsOnce_data()
    {
        QTest::addColumn<bool>("popupLayer");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("repeats");
        for (const bool popupLayer : { false, true }) {
            for (const char *control : { "picker", "button", "control", "input" }) {
                for (const auto &[key, keyName] :
                    { std::pair(Qt::Key_Space, "Space"), std::pair(Qt::Key_Return, "Return"),
                        std::pair(Qt::Key_Enter, "Enter"), std::pair(Qt::Key_Escape, "Escape") }) {
                    for (const int repeats : { 0, 3 }) {
                        QTest::addRow("%s layer, %s, %s%s", popupLayer ? "popup" : "item", control, keyName,
                            repeats ? " held" : "")
                            << popupLayer << QString::fromLatin1(control) << int(key) << repeats;
                    }
                }
            }
        }
    }
    void aKeyThatClosesALayerActsOnce()
    {
        QFETCH(bool, popupLayer);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, repeats);
        QuickFixture fixture(pageUnderALayer);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.root->setProperty("popupLayer", popupLayer);
        QQuickItem *pageControl = fixture.find(control);
        pageControl->forceActiveFocus(Qt::TabFocusReason);
        showLayer(fixture);
        QQuickItem *close = nullptr;
        QTRY_VERIFY((close = qobject_cast<QQuickItem *>(QuickFixture::findIn(fixture.window.contentItem(),
                         popupLayer ? QStringLiteral("closeInPopup") : QStringLiteral("closeInItem"))))
            && close->isVisible());
        close->forceActiveFocus(Qt::TabFocusReason);

        holdKey(&fixture.window, Qt::Key(key), repeats);
        QTRY_VERIFY(!fixture.root->property("layerShown").toBool());
        QTRY_COMPARE(fixture.window.activeFocusItem(), pageControl);
        // A barrier: a later key reaches the page control, so anything held back earlier would have
        // arrived by now.
        QTest::keyClick(&fixture.window, Qt::Key_Shift);
        QCoreApplication::processEvents();
        QCOMPARE(fixture.root->property("buttonActions").toInt(), 0);
        QCOMPARE(fixture.root->property("controlClicks").toInt(), 0);
        QVERIFY(!fixture.find(QStringLiteral("picker"))
                     ->property("popup")
                     .value<QObject *>()
                     ->property("visible")
                     .toBool());
        QCOMPARE(fixture.find(QStringLiteral("input"))->property("text").toString(), QString());
    }

    // The page's own keys are untouched: with no layer, Space acts on a picker on its release and on
    // a design-system button on each press, as before.
    void withoutALayerTheKeysActAsBefore()
    {
        QuickFixture fixture(pageUnderALayer);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.find(QStringLiteral("button"))->forceActiveFocus(Qt::TabFocusReason);
        holdKey(&fixture.window, Qt::Key_Space, 2);
        QCOMPARE(fixture.root->property("buttonActions").toInt(), 3);
        fixture.find(QStringLiteral("control"))->forceActiveFocus(Qt::TabFocusReason);
        holdKey(&fixture.window, Qt::Key_Space, 0);
        QCOMPARE(fixture.root->property("controlClicks").toInt(), 1);
        QQuickItem *picker = fixture.find(QStringLiteral("picker"));
        picker->forceActiveFocus(Qt::TabFocusReason);
        holdKey(&fixture.window, Qt::Key_Space, 0);
        QTRY_VERIFY(picker->property("popup").value<QObject *>()->property("visible").toBool());
    }

    // Closed, a layer gives the focus back: to the control named to take it, else to the control
    // that had it when the layer opened, else (that control gone from the screen) to the first stop
    // of the nearest part of the page that held it.
    void focusGoesBackWhenTheLayerCloses_data()
    {
        QTest::addColumn<bool>("popupLayer");
        QTest::addColumn<bool>("useNamedReturn");
        QTest::addColumn<bool>("hideOpener");
        QTest::addColumn<QString>("focusAfter");
        for (const bool popupLayer : { false, true }) {
            const char *kind = popupLayer ? "popup" : "item";
            QTest::addRow("%s layer: the opener", kind) << popupLayer << false << false << QStringLiteral("opener");
            QTest::addRow("%s layer: the control named", kind)
                << popupLayer << true << false << QStringLiteral("named");
            QTest::addRow("%s layer: the opener hidden meanwhile", kind)
                << popupLayer << false << true << QStringLiteral("named");
        }
    }
    void focusGoesBackWhenTheLayerCloses()
    {
        QFETCH(bool, popupLayer);
        QFETCH(bool, useNamedReturn);
        QFETCH(bool, hideOpener);
        QFETCH(QString, focusAfter);
        QuickFixture fixture(pageUnderALayer);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.root->setProperty("popupLayer", popupLayer);
        fixture.root->setProperty("useNamedReturn", useNamedReturn);
        QQuickItem *opener = fixture.find(QStringLiteral("opener"));
        opener->forceActiveFocus(Qt::TabFocusReason);
        showLayer(fixture);
        // The focus moves into the layer, as a sheet's first field takes it.
        QTest::keyClick(&fixture.window, Qt::Key_Tab);
        QVERIFY(!opener->hasActiveFocus());
        if (hideOpener)
            opener->setVisible(false);
        QTest::keyClick(&fixture.window, Qt::Key_Escape);
        QTRY_VERIFY(!fixture.root->property("layerShown").toBool());
        QTRY_COMPARE(fixture.window.activeFocusItem(), fixture.find(focusAfter));
    }

    // The page's command keys wait with the commands while a layer is up: they reach no field in the
    // layer, which would type the letter (Alt+F) or edit with the chord (Ctrl+K); other keys still
    // type, and with the layer closed the command takes its key again.
    void commandKeysWaitUnderALayer_data()
    {
        QTest::addColumn<bool>("popupLayer");
        QTest::newRow("item layer") << false;
        QTest::newRow("popup layer") << true;
    }
    void commandKeysWaitUnderALayer()
    {
        QFETCH(bool, popupLayer);
        QuickFixture fixture(R"(
import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
Item {
    id: page
    width: 640; height: 480
    property bool layerShown: true
    property bool popupLayer: false
    property int searches: 0
    property int keysInLayer: 0
    Item {
        id: commands
        KavloModal.commandKeys: ["Ctrl+K", "Alt+F"]
        Shortcut { sequences: ["Ctrl+K"]; enabled: commands.KavloModal.frontmost; onActivated: page.searches += 1 }
    }
    Component {
        id: field
        TextInput {
            objectName: "layerInput"
            width: 200; height: 24
            text: "abc"
            focus: true
            // The keys themselves, not the modifiers held with them.
            Keys.onPressed: event => {
                if (event.key !== Qt.Key_Alt && event.key !== Qt.Key_Control)
                    page.keysInLayer += 1;
            }
        }
    }
    Item {
        objectName: "itemLayer"
        anchors.fill: parent
        visible: page.layerShown && !page.popupLayer
        KavloModal.layer: visible
        Loader { sourceComponent: page.popupLayer ? null : field; focus: true }
    }
    Controls.Popup {
        id: popup
        visible: page.layerShown && page.popupLayer
        modal: true
        focus: true
        contentItem: Loader {
            KavloModal.layer: popup.visible
            sourceComponent: page.popupLayer ? field : null
            focus: true
        }
    }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.root->setProperty("popupLayer", popupLayer);
        QQuickItem *input = nullptr;
        QTRY_VERIFY((input = qobject_cast<QQuickItem *>(
                         QuickFixture::findIn(fixture.window.contentItem(), QStringLiteral("layerInput"))))
            && input->isVisible());
        input->forceActiveFocus();
        QCoreApplication::processEvents();
        input->setProperty("cursorPosition", 1);
        QTest::keyClick(&fixture.window, Qt::Key_F, Qt::AltModifier);
        QTest::keyClick(&fixture.window, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(input->property("text").toString(), QStringLiteral("abc"));
        QCOMPARE(fixture.root->property("keysInLayer").toInt(), 0);
        QCOMPARE(fixture.root->property("searches").toInt(), 0);
        QTest::keyClick(&fixture.window, Qt::Key_X);
        QCOMPARE(input->property("text").toString(), QStringLiteral("axbc"));

        fixture.root->setProperty("layerShown", false);
        QCoreApplication::processEvents();
        QTest::keyClick(&fixture.window, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(fixture.root->property("searches").toInt(), 1);
    }

    // A part shown in place (an inline editor, a thread panel) holds no keys, but as it closes with
    // the keys inside it, or on nothing shown, it gives them back as a layer does: to the control named
    // to take them, else to its opener, else (the opener gone from the screen) to the first stop of the
    // nearest part of the page that held it; with the ring when the user works with the keys. Keys the
    // user took elsewhere stay there.
    void aPartShownInPlaceGivesTheKeysBackWhenItCloses_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<bool>("clickAway");
        QTest::addColumn<bool>("hideOpener");
        QTest::addColumn<bool>("useNamedReturn");
        QTest::addColumn<QString>("focusAfter");
        for (const bool loaded : { false, true }) {
            const char *kind = loaded ? "made by a Loader" : "hidden";
            QTest::addRow("%s, closed from the keys: the opener", kind)
                << loaded << true << false << false << false << QStringLiteral("opener");
            QTest::addRow("%s, closed by a click: the opener, no ring", kind)
                << loaded << false << false << false << false << QStringLiteral("opener");
            QTest::addRow("%s, the user clicked elsewhere: left there", kind)
                << loaded << false << true << false << false << QStringLiteral("elsewhere");
            QTest::addRow("%s, the opener hidden: the first stop of its group", kind)
                << loaded << true << false << true << false << QStringLiteral("first");
            QTest::addRow("%s, the control named", kind)
                << loaded << true << false << false << true << QStringLiteral("named");
        }
    }
    void aPartShownInPlaceGivesTheKeysBackWhenItCloses()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, byKeys);
        QFETCH(bool, clickAway);
        QFETCH(bool, hideOpener);
        QFETCH(bool, useNamedReturn);
        QFETCH(QString, focusAfter);
        QuickFixture fixture(pageWithAPartInPlace);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.root->setProperty("loaded", loaded);
        fixture.root->setProperty("useNamedReturn", useNamedReturn);
        QQuickItem *opener = fixture.find(QStringLiteral("opener"));
        opener->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        QVERIFY(fixture.root->property("partShown").toBool());
        QObject *noted = qmlAttachedPropertiesObject<kavlo::KavloModal>(loaded
                ? fixture.find(QStringLiteral("partLoader"))
                : fixture.find(QStringLiteral("partField"))->parentItem());
        QCOMPARE(noted->property("keysCameFrom").value<QQuickItem *>(), opener);
        // The part's view moves the keys into it. The controls of the part shown: the Loader's, when it
        // makes one (the hidden part holds controls of the same names).
        const auto inPart = [&](const QString &name) {
            return qobject_cast<QQuickItem *>(
                loaded ? QuickFixture::findIn(fixture.find(QStringLiteral("partLoader")), name) : fixture.find(name));
        };
        QTRY_VERIFY(inPart(QStringLiteral("partField")));
        qobject_cast<QQuickItem *>(
            QuickFixture::findIn(inPart(QStringLiteral("partField")), QStringLiteral("fieldInput")))
            ->forceActiveFocus(Qt::OtherFocusReason);
        if (hideOpener)
            opener->setVisible(false);
        QQuickItem *close = inPart(QStringLiteral("partClose"));
        QVERIFY(close && close->isVisible());
        if (clickAway) {
            QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(input(fixture, focusAfter)));
            QVERIFY(input(fixture, focusAfter)->hasActiveFocus());
            fixture.root->setProperty("partShown", false);
        } else if (byKeys) {
            close->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&fixture.window, Qt::Key_Space);
        } else {
            QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(close));
        }
        QVERIFY(!fixture.root->property("partShown").toBool());
        // The keys go back on a later turn: wait for one queued after it.
        bool turned = false;
        QMetaObject::invokeMethod(
            qApp, [&] { turned = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(turned);
        QQuickItem *expected = clickAway ? input(fixture, focusAfter) : fixture.find(focusAfter);
        QCOMPARE(fixture.window.activeFocusItem(), expected);
        QCOMPARE(kavlo::KavloFocusVisibility::instance()->fromKeyboard(), byKeys);
    }

    // A screen a navigation showed takes the keys: on the item it opened (its `takeKeys()`), else on
    // its first control. Keys resting on a control still shown (the sidebar row that chose the
    // screen) stay, unless the navigation opened an item chosen elsewhere (a notification, a search
    // result, a push route): then they go to that item, also from a control of the screen itself
    // (which was shown already, on another item). A screen that opens no item leaves keys already on
    // it where they are.
    void aScreenANavigationShowedTakesTheKeys_data()
    {
        QTest::addColumn<bool>("openedItem");
        QTest::addColumn<QString>("keysBefore");
        QTest::addColumn<bool>("opensItem");
        QTest::addColumn<QString>("keysAfter");
        QTest::newRow("a screen, the keys on nothing") << false << QString() << true << QStringLiteral("opened");
        QTest::newRow("a screen, the keys on the row that chose it")
            << false << QStringLiteral("sidebarRow") << true << QStringLiteral("sidebarRow");
        QTest::newRow("a screen opening nothing, the keys on nothing")
            << false << QString() << false << QStringLiteral("screenFirst");
        QTest::newRow("an item opened, the keys on a row")
            << true << QStringLiteral("sidebarRow") << true << QStringLiteral("opened");
        QTest::newRow("an item opened, the keys on the screen shown")
            << true << QStringLiteral("screenFirst") << true << QStringLiteral("opened");
        QTest::newRow("a screen opening nothing, the keys on it")
            << true << QStringLiteral("screenFirst") << false << QStringLiteral("screenFirst");
        QTest::newRow("a screen opening nothing, the keys on a row")
            << true << QStringLiteral("sidebarRow") << false << QStringLiteral("screenFirst");
    }
    void aScreenANavigationShowedTakesTheKeys()
    {
        QFETCH(bool, openedItem);
        QFETCH(QString, keysBefore);
        QFETCH(bool, opensItem);
        QFETCH(QString, keysAfter);
        QuickFixture fixture(screenAfterANavigation);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.root->setProperty("opensItem", opensItem);
        if (!keysBefore.isEmpty())
            fixture.find(keysBefore)->forceActiveFocus(Qt::TabFocusReason);
        QObject *screen = qmlAttachedPropertiesObject<kavlo::KavloModal>(fixture.find(QStringLiteral("screen")));
        QVERIFY(screen);
        QVERIFY(
            QMetaObject::invokeMethod(screen, openedItem ? "receiveKeysForOpenedItem" : "receiveKeysAfterNavigation"));
        // The screen is shown and holds its controls: the frame after the call hands the keys over.
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QTRY_COMPARE(fixture.window.activeFocusItem(), fixture.find(keysAfter));
    }

    // A navigation of a screen whose keys wait for it to be built anew (a gate shown in place of the
    // workspace's shell as it loads again) ends the wait: the screen takes the keys as after any other.
    void aNavigationEndsTheWaitForARebuild()
    {
        QuickFixture fixture(screenAfterANavigation);
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.root->setProperty("opensItem", false);
        QObject *screen = qmlAttachedPropertiesObject<kavlo::KavloModal>(fixture.find(QStringLiteral("screen")));
        QVERIFY(screen);
        QVERIFY(QMetaObject::invokeMethod(screen, "holdKeysForRebuild"));
        QVERIFY(QMetaObject::invokeMethod(screen, "receiveKeysAfterNavigation"));
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QTRY_COMPARE(fixture.window.activeFocusItem(), fixture.find(QStringLiteral("screenFirst")));
    }

    // A part that leaves the window with its page gives nothing back: what shows now places the keys.
    void aPartThatLeavesTheWindowGivesNothingBack()
    {
        QuickFixture fixture(pageWithAPartInPlace);
        QVERIFY(fixture.exposed);
        fixture.root->setProperty("loaded", true);
        QQuickItem *opener = fixture.find(QStringLiteral("opener"));
        opener->forceActiveFocus(Qt::TabFocusReason);
        fixture.root->setProperty("partShown", true);
        QTRY_VERIFY(fixture.find(QStringLiteral("partField")));
        input(fixture, QStringLiteral("partField"))->forceActiveFocus(Qt::OtherFocusReason);
        QQuickItem *loader = fixture.find(QStringLiteral("partLoader"));
        loader->setParentItem(nullptr);
        bool turned = false;
        QMetaObject::invokeMethod(
            qApp, [&] { turned = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(turned);
        QVERIFY(!opener->hasActiveFocus());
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

    // The control that holds the keys goes with its own action (a Remove whose row the list builds anew,
    // a button that hides itself, a choice that sorts the list again): the keys go to the same control
    // built anew, else to the stop nearest to where it stood (the row now in a removed one's place, the
    // one before when the last went), in its layer or on the page, with the ring, rather than resting on
    // nothing a user sees; never to a control that destroys, such as the next row's Remove.
    void theKeysGoToTheNearestControlWhenTheirControlGoes_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("nearest");
        QTest::addColumn<QString>("name");
        QTest::newRow("destroyed in a layer")
            << QStringLiteral("remove1") << QStringLiteral("row1") << QStringLiteral("Teodor");
        QTest::newRow("the last destroyed in a layer")
            << QStringLiteral("remove2") << QStringLiteral("row1") << QStringLiteral("Lenna");
        // Each row's Promote is named alike, as a list's delegates are: its accessible name says whose.
        QTest::newRow("sorted again in a layer")
            << QStringLiteral("row2/promote") << QStringLiteral("promote") << QStringLiteral("Promote Teodor");
        QTest::newRow("hidden on the page")
            << QStringLiteral("lone") << QStringLiteral("pageNear") << QStringLiteral("Near");
    }
    void theKeysGoToTheNearestControlWhenTheirControlGoes()
    {
        QFETCH(QString, control);
        QFETCH(QString, nearest);
        QFETCH(QString, name);
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: scene
    width: 640; height: 480
    property bool layerShown: false
    property var rows: ["Alex", "Lenna", "Teodor"]
    property bool loneShown: true
    KavloButton { objectName: "pageFar"; x: 10; y: 10; label: "Far" }
    KavloButton { objectName: "pageNear"; x: 400; y: 360; label: "Near" }
    KavloButton { objectName: "lone"; x: 400; y: 410; label: "Lone"; visible: scene.loneShown; onAction: scene.loneShown = false }
    Item {
        objectName: "layer"
        anchors.fill: parent
        visible: scene.layerShown
        KavloModal.layer: visible
        Column {
            x: 200; y: 40; spacing: 8
            Repeater {
                model: scene.rows
                // A row is a stop of its own, read by its name; its controls follow it.
                Item {
                    id: row
                    required property string modelData
                    required property int index
                    objectName: "row" + index
                    width: 420; height: 40
                    activeFocusOnTab: true
                    Accessible.name: modelData
                    Row {
                        anchors.right: parent.right
                        spacing: 8
                        KavloButton {
                            objectName: "promote"
                            label: "Promote"
                            accessibilityLabel: "Promote " + row.modelData
                            onAction: scene.rows = [row.modelData].concat(scene.rows.filter(name => name !== row.modelData))
                        }
                        KavloButton {
                            objectName: "remove" + row.index
                            label: "Remove"
                            accessibilityLabel: "Remove " + row.modelData
                            variant: "destructive"
                            onAction: scene.rows = scene.rows.filter(name => name !== row.modelData)
                        }
                    }
                }
            }
        }
        KavloButton { objectName: "layerFar"; x: 10; y: 440; label: "Done" }
    }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        if (!control.startsWith(QLatin1String("lone"))) {
            showLayer(fixture);
            QTRY_VERIFY(fixture.window.activeFocusItem() && fixture.window.activeFocusItem()->objectName() == u"row0");
        }
        // "row/control": a control named alike in each row, found in the row named.
        const QStringList path = control.split(QLatin1Char('/'));
        const QPointer<QQuickItem> gone = path.size() == 2
            ? qobject_cast<QQuickItem *>(QuickFixture::findIn(fixture.find(path.constFirst()), path.constLast()))
            : fixture.find(control);
        QVERIFY(gone);
        QTest::keyClick(&fixture.window, Qt::Key_Tab);
        gone->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        QTRY_VERIFY(!gone || !gone->isVisible());
        const auto landed = [&] {
            QQuickItem *focused = fixture.window.activeFocusItem();
            const QAccessibleInterface *element = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            return element && focused != gone.data() && focused->objectName() == nearest
                && element->text(QAccessible::Name) == name;
        };
        QTRY_VERIFY2(landed(), qPrintable(fixture.window.activeFocusItem()->objectName()));
        QVERIFY(fixture.window.activeFocusItem()->isVisible());
        QVERIFY(kavlo::KavloFocusVisibility::instance()->fromKeyboard());
    }

    // What a control's action opens or makes (`KavloKeys.landsOn`) takes the keys as it shows, with the
    // ring when the action came from the keys: a field the action shows, the field of a line the action
    // makes (named only once the line is made); a second press of the key does not act on the control.
    void whatAnActionOpensOrMakesTakesTheKeys_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("landing");
        QTest::newRow("shown") << QStringLiteral("show") << QStringLiteral("shownField");
        QTest::newRow("made") << QStringLiteral("add") << QStringLiteral("line1");
        // Its first build takes longer than any count of frames would wait.
        QTest::newRow("made late") << QStringLiteral("addLate") << QStringLiteral("line1");
    }
    void whatAnActionOpensOrMakesTakesTheKeys()
    {
        QFETCH(QString, control);
        QFETCH(QString, landing);
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: scene
    width: 640; height: 480
    property bool shown: false
    property var lines: ["line0"]
    KavloButton { objectName: "show"; x: 10; y: 10; label: "Show"; KavloKeys.landsOn: shownField; onAction: scene.shown = true }
    TextInput { id: shownField; objectName: "shownField"; x: 10; y: 60; width: 100; height: 24; visible: scene.shown }
    KavloButton {
        objectName: "add"; x: 200; y: 10; label: "Add"
        KavloKeys.changesData: true
        KavloKeys.landsOn: lineRows.count === scene.lines.length && lineRows.count > 1 ? lineRows.itemAt(lineRows.count - 1) : null
        onAction: scene.lines = scene.lines.concat(["line" + scene.lines.length])
    }
    property bool lineAsked: false
    KavloButton {
        objectName: "addLate"; x: 400; y: 10; label: "Add later"
        KavloKeys.changesData: true
        KavloKeys.landsOn: lineRows.count > 1 ? lineRows.itemAt(lineRows.count - 1) : null
        onAction: scene.lineAsked = true
    }
    Column {
        x: 200; y: 60
        Repeater {
            id: lineRows
            model: scene.lines
            TextInput { required property string modelData; objectName: modelData; width: 100; height: 24; activeFocusOnTab: true }
        }
    }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        QQuickItem *acting = fixture.find(control);
        acting->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        if (control == u"addLate") {
            QTRY_VERIFY(fixture.root->property("lineAsked").toBool());
            for (int frame = 0; frame < 6; ++frame)
                QVERIFY(kavlo::test::waitForFrame(&fixture.window));
            fixture.root->setProperty("lines", QStringList { QStringLiteral("line0"), QStringLiteral("line1") });
        }
        QTRY_VERIFY2(fixture.window.activeFocusItem() && fixture.window.activeFocusItem()->objectName() == landing,
            qPrintable(fixture.window.activeFocusItem() ? fixture.window.activeFocusItem()->objectName()
                                                        : QStringLiteral("no item holds the keys")));
        QVERIFY(kavlo::KavloFocusVisibility::instance()->fromKeyboard());
        QTest::keyClick(&fixture.window, Qt::Key_X);
        QCOMPARE(fixture.window.activeFocusItem()->property("text").toString(), QStringLiteral("x"));
        QCOMPARE(fixture.root->property("lines").toStringList().size(), control == u"show" ? 1 : 2);
    }

    // Tab and Shift+Tab in a multi-line field move on along the tab chain, on the page as in a layer,
    // and type nothing into it.
    void tabLeavesAMultiLineField_data()
    {
        QTest::addColumn<bool>("inALayer");
        QTest::newRow("on the page") << false;
        QTest::newRow("in a layer") << true;
    }
    void tabLeavesAMultiLineField()
    {
        QFETCH(bool, inALayer);
        QuickFixture fixture(R"(
import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
Item {
    width: 640; height: 480
    property bool layerShown: false
    Item {
        anchors.fill: parent
        visible: parent.layerShown
        KavloModal.layer: visible
        KavloButton { objectName: "layerBefore"; x: 300; y: 10; label: "Before" }
        TextEdit { objectName: "layerText"; x: 300; y: 60; width: 200; height: 60; activeFocusOnTab: true }
        KavloButton { objectName: "layerAfter"; x: 300; y: 140; label: "After" }
    }
    KavloButton { objectName: "before"; x: 10; y: 10; label: "Before" }
    Controls.TextArea { objectName: "text"; x: 10; y: 60; width: 200; height: 60 }
    KavloButton { objectName: "after"; x: 10; y: 140; label: "After" }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        if (inALayer)
            showLayer(fixture);
        const QString prefix = inALayer ? QStringLiteral("layer") : QString();
        const auto named = [&](const QString &name) {
            return fixture.find(inALayer ? prefix + name.at(0).toUpper() + name.mid(1) : name);
        };
        QQuickItem *text = named(QStringLiteral("text"));
        text->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&fixture.window, Qt::Key_Tab);
        QCOMPARE(fixture.window.activeFocusItem(), named(QStringLiteral("after")));
        text->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&fixture.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(fixture.window.activeFocusItem(), named(QStringLiteral("before")));
        QCOMPARE(text->property("text").toString(), QString());
    }

    // The control with the keys goes with its own action and a key comes at once, before the event
    // loop has turned (a second Return 0.3 s after a Delete, on a line built for the first time): the
    // keys rest on the stop nearest to it by then, which takes the key, and the sheet's default action
    // (a Return shortcut) takes nothing. Where no stop is left, the key is nobody's: it changes no data.
    void aKeyThatComesAsTheKeysMoveReachesTheirStop_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("landing");
        QTest::newRow("the last line's Delete") << QStringLiteral("delete1") << QStringLiteral("title0");
        QTest::newRow("the only stop") << QStringLiteral("lone") << QString();
    }
    void aKeyThatComesAsTheKeysMoveReachesTheirStop()
    {
        QFETCH(QString, control);
        QFETCH(QString, landing);
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: scene
    width: 640; height: 480
    property var lines: ["one", "two"]
    property bool loneShown: false
    property bool linesShown: true
    property int saves: 0
    // A sheet's own scope, which Qt Quick gives the keys to as it takes a line out of the scene.
    FocusScope {
        id: sheet
        objectName: "sheet"
        anchors.fill: parent
        KavloModal.layer: true
        Column {
            x: 20; y: 20; spacing: 8
            visible: scene.linesShown
            Repeater {
                model: scene.lines
                Row {
                    required property string modelData
                    required property int index
                    spacing: 8
                    TextInput {
                        objectName: "title" + parent.index
                        width: 200; height: 30
                        activeFocusOnTab: true
                        KavloKeys.keepsReturn: true
                        text: parent.modelData
                    }
                    KavloButton {
                        objectName: "delete" + parent.index
                        variant: "icon"; icon: "trash"
                        accessibilityLabel: "Delete " + parent.modelData
                        KavloKeys.takesAway: true
                        onAction: scene.lines = scene.lines.filter(line => line !== parent.modelData)
                    }
                }
            }
        }
        KavloButton {
            objectName: "lone"; x: 20; y: 200; label: "Discard"
            visible: scene.loneShown
            KavloKeys.takesAway: true
            onAction: scene.loneShown = false
        }
        Shortcut {
            enabled: sheet.KavloModal.frontmost
            sequences: ["Return"]
            onActivated: scene.saves += 1
        }
    }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        if (control == u"lone") {
            // The sheet's only stop: its lines hidden.
            fixture.root->setProperty("linesShown", false);
            fixture.root->setProperty("loneShown", true);
            QCoreApplication::processEvents();
        }
        QQuickItem *acting = fixture.find(control);
        QVERIFY(acting);
        acting->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        // Both keys before any turn of the event loop: no frame, no posted event comes between.
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        QTest::keyClick(&fixture.window, Qt::Key_Return);
        QQuickItem *focused = fixture.window.activeFocusItem();
        const QString rests = focused ? focused->objectName() : QStringLiteral("no item");
        QCOMPARE(fixture.root->property("saves").toInt(), 0);
        if (!landing.isEmpty())
            QVERIFY2(
                focused && focused->objectName() == landing, qPrintable(QStringLiteral("the keys rest on ") + rests));
        for (int frame = 0; frame < 3; ++frame)
            QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(fixture.root->property("saves").toInt(), 0);
        QCOMPARE(fixture.root->property("lines").toStringList().size(), control == u"lone" ? 2 : 1);
    }

    // The keys land in passing while the control they rested on is built anew later than any frame
    // count would wait (a list's rows made again once its model answers): they rest on the nearest
    // stop meanwhile, and move on to the control built anew when it comes, unless a key came first.
    void theKeysMoveOnToTheirControlBuiltAnew_data()
    {
        QTest::addColumn<bool>("keyMeanwhile");
        QTest::newRow("nothing pressed meanwhile") << false;
        QTest::newRow("a key pressed meanwhile") << true;
    }
    void theKeysMoveOnToTheirControlBuiltAnew()
    {
        QFETCH(bool, keyMeanwhile);
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: scene
    width: 640; height: 480
    property var rows: ["Alex", "Lenna"]
    KavloButton { objectName: "far"; x: 10; y: 400; label: "Far" }
    Column {
        x: 200; y: 40; spacing: 8
        Repeater {
            model: scene.rows
            KavloButton {
                required property string modelData
                objectName: "pin"
                label: "Pin"
                accessibilityLabel: "Pin " + modelData
                // Answered later: the rows go at once, and come back once the model has them.
                onAction: scene.rows = []
            }
        }
    }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        QQuickItem *pin = nullptr;
        for (QQuickItem *child : fixture.root->childItems().at(1)->childItems()) {
            if (child->objectName() == u"pin" && child->property("modelData").toString() == u"Lenna")
                pin = child;
        }
        QVERIFY(pin);
        pin->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        QTRY_COMPARE(fixture.window.activeFocusItem(), fixture.find(QStringLiteral("far")));
        for (int frame = 0; frame < 6; ++frame)
            QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        if (keyMeanwhile)
            QTest::keyClick(&fixture.window, Qt::Key_Shift);
        fixture.root->setProperty("rows", QStringList { QStringLiteral("Alex"), QStringLiteral("Lenna") });
        const auto onLennasPin = [&] {
            QQuickItem *focused = fixture.window.activeFocusItem();
            return focused && focused->objectName() == u"pin" && focused->property("modelData").toString() == u"Lenna";
        };
        if (keyMeanwhile) {
            for (int frame = 0; frame < 3; ++frame)
                QVERIFY(kavlo::test::waitForFrame(&fixture.window));
            QCOMPARE(fixture.window.activeFocusItem(), fixture.find(QStringLiteral("far")));
        } else {
            QTRY_VERIFY2(onLennasPin(), qPrintable(fixture.window.activeFocusItem()->objectName()));
            QVERIFY(kavlo::KavloFocusVisibility::instance()->fromKeyboard());
        }
    }

    // No landing the rule chooses rests on a control that takes something away: a declared fall back
    // that is one (a toast's, the stop before it in the tab chain: the inspector's Delete) passes on to
    // the stop before it; a layer's first control and the keys a closing layer gives back to the part
    // that held its opener pass on to the stop after it. The user's own Tab still reaches it.
    void noLandingRestsOnAControlThatTakesAway_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("landing");
        QTest::newRow("a toast's fall back") << QStringLiteral("toast") << QStringLiteral("edit");
        QTest::newRow("a layer's first control") << QStringLiteral("layer") << QStringLiteral("cancel");
        QTest::newRow("given back to the opener's part") << QStringLiteral("given back") << QStringLiteral("advance");
    }
    void noLandingRestsOnAControlThatTakesAway()
    {
        QFETCH(QString, path);
        QFETCH(QString, landing);
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: scene
    width: 640; height: 480
    property bool toastShown: true
    property bool layerShown: false
    property bool openerShown: true
    KavloButton { objectName: "edit"; x: 10; y: 10; label: "Edit" }
    Column {
        id: inspector
        objectName: "inspector"
        x: 10; y: 60; spacing: 8
        KavloButton { id: deleteButton; objectName: "delete"; label: "Delete"; variant: "destructive" }
        KavloButton { objectName: "advance"; label: "Advance status"; KavloKeys.changesData: true }
        KavloButton {
            objectName: "opener"; label: "Open"; visible: scene.openerShown
            onAction: { scene.openerShown = false; scene.layerShown = true }
        }
    }
    // Declares the stop before it in the tab chain as a toast does; here the Delete.
    KavloButton {
        objectName: "toast"; x: 300; y: 400; label: "Dismiss"
        visible: scene.toastShown
        KavloKeys.fallBackTo: deleteButton
        onAction: scene.toastShown = false
    }
    Item {
        objectName: "layer"
        anchors.fill: parent
        visible: scene.layerShown
        KavloModal.layer: visible
        Column {
            x: 300; y: 10; spacing: 8
            KavloButton { objectName: "remove"; label: "Remove"; variant: "destructive" }
            KavloButton { objectName: "cancel"; label: "Cancel"; onAction: scene.layerShown = false }
        }
    }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        // Reached by the user's own Tab, a Delete holds the keys.
        fixture.find(QStringLiteral("opener"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&fixture.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(&fixture.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(fixture.window.activeFocusItem(), fixture.find(QStringLiteral("delete")));
        if (path == u"toast") {
            fixture.find(QStringLiteral("toast"))->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&fixture.window, Qt::Key_Space);
        } else {
            fixture.find(QStringLiteral("opener"))->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&fixture.window, Qt::Key_Space);
            if (path == u"given back") {
                QTRY_COMPARE(fixture.window.activeFocusItem(), fixture.find(QStringLiteral("cancel")));
                QTest::keyClick(&fixture.window, Qt::Key_Space);
            }
        }
        QTRY_VERIFY2(fixture.window.activeFocusItem() && fixture.window.activeFocusItem()->objectName() == landing,
            qPrintable(fixture.window.activeFocusItem() ? fixture.window.activeFocusItem()->objectName()
                                                        : QStringLiteral("no item holds the keys")));
        for (int frame = 0; frame < 3; ++frame)
            QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QCOMPARE(fixture.window.activeFocusItem()->objectName(), landing);
    }

    // What a control acts on (`actsOn`) turns while it stands (the inspector's Delete, now of the next
    // task): the keys leave it, for the nearest stop whose press changes no data. A control that says
    // where its keys go as it goes (`fallBackTo`) hands them there at once, in the same turn.
    void actsOnAndFallBackToTakeEffect_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("landing");
        QTest::newRow("actsOn turns") << QStringLiteral("deleteTask") << QStringLiteral("openTask");
        QTest::newRow("fallBackTo as it goes") << QStringLiteral("retry") << QStringLiteral("list");
    }
    void actsOnAndFallBackToTakeEffect()
    {
        QFETCH(QString, control);
        QFETCH(QString, landing);
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: scene
    width: 640; height: 480
    property int task: 1
    property bool retryShown: true
    KavloButton { objectName: "advance"; x: 10; y: 10; label: "Advance"; KavloKeys.changesData: true }
    KavloButton { objectName: "openTask"; x: 10; y: 60; label: "Open" }
    KavloButton {
        objectName: "deleteTask"; x: 10; y: 110; label: "Delete"
        KavloKeys.actsOn: scene.task
        onAction: scene.task += 1
    }
    KavloButton { objectName: "near"; x: 300; y: 110; label: "Near" }
    ListView {
        id: list
        objectName: "list"
        x: 300; y: 200; width: 200; height: 100
        activeFocusOnTab: true
        model: 2
        delegate: Item { width: 200; height: 40 }
    }
    KavloButton {
        objectName: "retry"; x: 300; y: 320; label: "Retry"; visible: scene.retryShown
        KavloKeys.fallBackTo: list
        onAction: scene.retryShown = false
    }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.find(control)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        if (control == u"retry")
            QVERIFY2(fixture.find(landing)->hasActiveFocus(),
                qPrintable(fixture.window.activeFocusItem() ? fixture.window.activeFocusItem()->objectName()
                                                            : QStringLiteral("no item holds the keys")));
        QTRY_VERIFY2(fixture.find(landing)->hasActiveFocus(),
            qPrintable(fixture.window.activeFocusItem() ? fixture.window.activeFocusItem()->objectName()
                                                        : QStringLiteral("no item holds the keys")));
        QVERIFY(kavlo::KavloFocusVisibility::instance()->fromKeyboard());
    }

    // `landsOn` declared on a control that has no `action` signal cannot take effect, and says so.
    void landsOnWithoutAnActionWarns()
    {
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("KavloKeys.landsOn has no effect: the control has no action\\(\\) signal")));
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 640; height: 480
    Item { objectName: "plain"; width: 40; height: 40; activeFocusOnTab: true; KavloKeys.landsOn: field }
    TextInput { id: field; y: 60; width: 100; height: 24 }
}
)");
        QVERIFY(fixture.exposed);
    }

    // A control whose action takes it away and hands the keys to a list (a navigation's screen putting
    // them on its calendar): the list passes them on to its current delegate, which is no stop of its
    // own, and they stay there, in the list, rather than being taken for lost and moved to the stop
    // nearest to where the control stood.
    void keysHandedIntoAListStayThere()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: scene
    width: 640; height: 480
    property bool openerShown: true
    KavloButton { objectName: "near"; x: 400; y: 10; label: "Near" }
    KavloButton {
        objectName: "opener"; x: 400; y: 60; label: "Open"; visible: scene.openerShown
        onAction: { scene.openerShown = false; days.forceActiveFocus(Qt.OtherFocusReason); }
    }
    ListView {
        id: days
        objectName: "days"
        x: 10; y: 120; width: 300; height: 300
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: "Days"
        model: 3
        delegate: Item { objectName: "day"; width: 300; height: 40 }
    }
}
)");
        QVERIFY(fixture.exposed);
        fixture.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        QQuickItem *days = fixture.find(QStringLiteral("days"));
        fixture.find(QStringLiteral("opener"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&fixture.window, Qt::Key_Space);
        QTRY_VERIFY(days->hasActiveFocus());
        for (int frame = 0; frame < 5; ++frame)
            QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QQuickItem *focused = fixture.window.activeFocusItem();
        QVERIFY2(days->hasActiveFocus() && focused && days->isAncestorOf(focused),
            qPrintable(
                QStringLiteral("the keys rest on ") + (focused ? focused->objectName() : QStringLiteral("nothing"))));
    }
};

KAVLO_TEST(LayerFocusTest)

} // namespace LayerFocusSuite
#include "LayerFocusTest.moc"
