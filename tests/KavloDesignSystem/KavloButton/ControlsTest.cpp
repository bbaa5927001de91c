/*
 * Loads small QML scenes into a QuickFixture window, sends them mouse and key events, and reads
 * the results back from the live controls. Items are found by objectName, either one given in the
 * scene or one the control gives its own parts. A check made straight after an action expects the
 * change at once, while the QTRY checks wait for hover, focus or an animation to arrive. Each test
 * builds its own scene, but the motion switch in KavloTokensObject and the theme in
 * KavloThemeObject are shared by the process, so a test that changes them affects what comes after
 * it unless they are put back.
 */
#include "KavloCore/Domain/KavloMessageSegment.h"
#include "KavloDesignSystem/KavloContentSurfaces/KavloAvatarImage.h"
#include "KavloDesignSystem/KavloContentSurfaces/KavloMessageText.h"
#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloSurfaceRole.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QAccessible>
#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace ControlsSuite {

using namespace kavlo;
using kavlo::test::QuickFixture;

namespace {

// Encodes a small one-colour picture in memory, so the avatar test needs no image file. The format
// is named outright because a buffer has no file name to take it from, and the buffer must be open
// for writing before the picture is saved into it.
QByteArray pngBytes()
{
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The picture a button draws: a dimmed button fades it, not its focus ring.
QQuickItem *pictureOf(QQuickItem *button)
{
    // A null button gives null back, so the lookup itself can be made on an item that was not
    // found. The search goes through all descendants, so it does not matter how deep the picture
    // lies.
    return button ? button->findChild<QQuickItem *>(QStringLiteral("buttonPicture")) : nullptr;
}

// Whether some visible item in the window shows `text` (tooltips live in the window's overlay).
bool windowShowsText(QQuickItem *item, const QString &text)
{
    // An item that is not visible ends the search of its branch, since its children cannot be seen
    // either.
    if (!item || !item->isVisible())
        return false;
    // An item without a text property gives an empty string and simply does not match. The width
    // test leaves out text that has not been laid out.
    if (item->property("text").toString() == text && item->width() > 0)
        return true;
    // Goes down the visual children rather than the QObject children, as what is on screen is
    // decided by the visual tree.
    const auto children = item->childItems();
    return std::any_of(
        children.begin(), children.end(), [&](QQuickItem *child) { return windowShowsText(child, text); });
}

// The button counts its actions in the root item, so a test can read from fixture.root how often a
// click got through. Both icons are set so that their disappearance while loading can be seen.
const QByteArray buttonRow = R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 640; height: 480
    property int actions: 0
    KavloButton {
        objectName: "button"
        x: 40; y: 40
        label: "Save"
        icon: "checkmark.circle"
        trailingIcon: "arrow.right"
        onAction: parent.actions += 1
    }
}
)";

} // namespace

// Qt Test calls init before each test and again before each row of a table, so the trap for QML
// warnings is set anew each time. The fixtures are locals, so a scene goes away when its test
// returns, also when a check fails and returns early.
class ControlsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A QML error, type error or binding loop in any control fails the test that shows it.
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    // A row holds a piece of QML that is pasted into the button's body, so its properties are
    // parted by semicolons and it must be valid on one line. The names expected match the chain
    // tested on its own in ControlStylesTest.
    void buttonAccessibilityReadsTheLabelChain_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("name");
        QTest::newRow("accessibility label") << R"(label: "Close"; icon: "xmark"; accessibilityLabel: "Close search")"
                                             << "Close search";
        QTest::newRow("icon button with a label") << R"(variant: "icon"; label: "New task"; icon: "plus")"
                                                  << "New task";
        QTest::newRow("icon name") << R"(variant: "icon"; icon: "folder.badge.plus")"
                                   << "folder badge plus";
        QTest::newRow("nothing") << "variant: \"secondary\""
                                 << "Button";
    }
    void buttonAccessibilityReadsTheLabelChain()
    {
        QFETCH(QString, properties);
        QFETCH(QString, name);
        // The help text is the same in all rows, so the description can be checked against one
        // fixed string whatever the name turns out to be.
        QuickFixture fixture(
            QByteArray("import QtQuick\nimport Kavlo.DesignSystem\nKavloButton { objectName: \"button\"; "
                       "help: \"Opens it.\"; ")
            + properties.toUtf8() + " }");
        auto *button = fixture.find(QStringLiteral("button"));
        QVERIFY(button);
        // Asks the way a screen reader would, not through the control's properties. The interface
        // belongs to Qt's accessibility cache and must not be deleted here.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("Opens it."));
        QCOMPARE(accessible->role(), QAccessible::Button);
    }

    // The label is given but not drawn: on an icon button it serves as the accessible name, as the
    // row "icon button with a label" shows.
    void iconButtonHidesItsLabelAndStaysRound()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
KavloButton { objectName: "button"; variant: "icon"; size: "large"; label: "New task"; icon: "plus" }
)");
        auto *button = fixture.find(QStringLiteral("button"));
        QVERIFY(button);
        QVERIFY(!fixture.find(QStringLiteral("buttonLabel"))->isVisible());
        // 46 is the height of a large button outside a group. The width may be greater but not
        // smaller, since the minimum width of an icon button is its height.
        QCOMPARE(button->height(), 46.0);
        QVERIFY(button->width() >= button->height());
    }

    void disabledButtonDimsIgnoresClicksAndStillShowsItsHelp()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 640; height: 480
    property int actions: 0
    KavloButton {
        objectName: "button"
        x: 40; y: 40
        label: "Archive"
        isEnabled: false
        help: "Owner/admin only"
        onAction: parent.actions += 1
    }
}
)");
        // Mouse events and hover need a window that is really shown, so tests that send them check
        // this first.
        QVERIFY(fixture.exposed);
        auto *button = fixture.find(QStringLiteral("button"));
        // Disabling fades the picture to 0.45 and not the whole button, which leaves the focus
        // ring at full strength.
        QCOMPARE(pictureOf(button)->opacity(), 0.45);
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(button));
        QCOMPARE(fixture.root->property("actions").toInt(), 0);

        QTest::mouseMove(&fixture.window, fixture.centreOf(button));
        // The button still takes hover while disabled: without it the help that says why it is
        // disabled could never appear. Hover and tooltip come some time after the move, hence the
        // waiting checks.
        QTRY_VERIFY(button->property("isHovered").toBool());
        QTRY_VERIFY(windowShowsText(fixture.window.contentItem(), QStringLiteral("Owner/admin only")));
        // Checked last, once hover has been seen and the tooltip is up, so there has been time for
        // a growth to show.
        QCOMPARE(button->scale(), 1.0);
    }

    // A dimmed button is the same button, fainter: its label keeps its size and place.
    void disabledButtonDrawsItsLabelAtFullSize()
    {
        // The same label is drawn by an enabled and a dimmed button on a white ground, and the two
        // are compared in a picture of the window. Only sizes and places are compared, as the
        // colours are meant to differ.
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Rectangle {
    width: 640; height: 480
    color: "white"
    KavloButton { objectName: "enabled"; x: 40; y: 40; label: "Save changes" }
    KavloButton { objectName: "dimmed"; x: 40; y: 140; label: "Save changes"; isEnabled: false }
}
)");
        QVERIFY(fixture.exposed);
        auto *enabled = fixture.find(QStringLiteral("enabled"));
        auto *dimmed = fixture.find(QStringLiteral("dimmed"));
        QVERIFY(enabled && dimmed);
        // The picture is taken only once the fade has settled, or the dimmed label would be
        // measured half way through it.
        QTRY_COMPARE(pictureOf(dimmed)->opacity(), 0.45);
        QCOMPARE(dimmed->size(), enabled->size());
        const QImage picture = fixture.window.grabWindow();

        // The label's ink: pixels clearly darker than the button's own surface beside its edge.
        const auto inkBounds = [&picture](const QQuickItem *button) {
            // Scene coordinates are used as pixel positions in the grabbed picture, which holds
            // when one unit is one device pixel.
            const QRect area = button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).toRect();
            // The surface's grey is read 8 pixels in from the left edge at mid height. That lies
            // within the 12 of padding of a medium button, so the label does not reach it.
            const int surface = qGray(picture.pixel(area.left() + 8, area.center().y()));
            QRect ink;
            // The bounds are inclusive because QRect's bottom and right are the last row and
            // column inside it.
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    // The threshold is relative to each button's own surface, so fading does not
                    // shift it: on a surface of grey 240, pixels darker than 200 count as ink.
                    if (qGray(picture.pixel(x, y)) < surface - 40)
                        ink |= QRect(x - area.left(), y - area.top(), 1, 1);
                }
            }
            return ink;
        };
        const QRect enabledInk = inkBounds(enabled);
        const QRect dimmedInk = inkBounds(dimmed);
        // Two empty boxes would pass the comparisons below with a difference of 0, so each label
        // must be seen to have left some ink.
        QVERIFY(!enabledInk.isEmpty());
        QVERIFY(!dimmedInk.isEmpty());
        // Two pixels of slack, as the soft edges of fainter letters can fall short of the
        // threshold on either side of the label.
        QVERIFY2(std::abs(dimmedInk.width() - enabledInk.width()) <= 2,
            qPrintable(QStringLiteral("label %1 px wide dimmed, %2 px enabled")
                           .arg(dimmedInk.width())
                           .arg(enabledInk.width())));
        QVERIFY(std::abs(dimmedInk.center().x() - enabledInk.center().x()) <= 2);
    }

    // The count of actions tells the story: 1 after a click at rest, still 1 after a click while
    // loading, 2 after a click once loading is over.
    void loadingButtonKeepsItsLabelButIgnoresClicks()
    {
        QuickFixture fixture(buttonRow);
        auto *button = fixture.find(QStringLiteral("button"));
        QVERIFY(fixture.exposed && button);
        QVERIFY(fixture.find(QStringLiteral("buttonIcon"))->isVisible());
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(button));
        QCOMPARE(fixture.root->property("actions").toInt(), 1);

        button->setProperty("isLoading", true);
        // The spinner takes the place of the icons while the label stays. These checks do not
        // wait: the parts must change together with isLoading.
        QVERIFY(fixture.find(QStringLiteral("buttonSpinner"))->isVisible());
        QVERIFY(!fixture.find(QStringLiteral("buttonIcon"))->isVisible());
        QVERIFY(!fixture.find(QStringLiteral("buttonTrailingIcon"))->isVisible());
        QVERIFY(fixture.find(QStringLiteral("buttonLabel"))->isVisible());
        // Loading turns clicks away as disabling does, but it does not dim the button.
        QCOMPARE(pictureOf(button)->opacity(), 1.0);
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(button));
        QCOMPARE(fixture.root->property("actions").toInt(), 1);

        // Done, it is the button it was: its icon back, no spinner, clicks act again.
        button->setProperty("isLoading", false);
        const QQuickItem *spinner = fixture.find(QStringLiteral("buttonSpinner"));
        // The spinner may be gone altogether or only hidden once loading ends, and either will do.
        QVERIFY(!spinner || !spinner->isVisible());
        QVERIFY(fixture.find(QStringLiteral("buttonIcon"))->isVisible());
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(button));
        QCOMPARE(fixture.root->property("actions").toInt(), 2);
    }

    // With motion off (as the window tests run) a change the controls animate lands at once; with
    // motion on, as the program runs, it still animates over the token's duration.
    void motionOffLandsAnimatedChangesAtOnce_data()
    {
        // The rows cross motion on and off with two animation names. The fast property uses
        // fastDuration in each row, so only the second animation follows the name.
        QTest::addColumn<bool>("motion");
        QTest::addColumn<QString>("animation");
        QTest::newRow("motion on, fast") << true << QStringLiteral("fast");
        QTest::newRow("motion on, spring") << true << QStringLiteral("bounce");
        QTest::newRow("motion off, fast") << false << QStringLiteral("fast");
        QTest::newRow("motion off, spring") << false << QStringLiteral("bounce");
    }
    void motionOffLandsAnimatedChangesAtOnce()
    {
        QFETCH(bool, motion);
        QFETCH(QString, animation);
        // Motion is switched before the scene is loaded, so the durations are already right when
        // the Behaviors first read them. The guard switches it on again however the test ends,
        // since the switch is shared by the tests that follow.
        KavloTokensObject::setMotionEnabled(motion);
        const auto restore = qScopeGuard([] { KavloTokensObject::setMotionEnabled(true); });
        const QString qml = QStringLiteral(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 200; height: 200
    property real fast: 0
    property real named: 0
    Behavior on fast { NumberAnimation { duration: KavloTokens.fastDuration } }
    Behavior on named { NumberAnimation { duration: KavloTokens.animationDuration("%1") } }
}
)");
        // The animation's name is filled into the scene's %1, so each row loads its own QML.
        QuickFixture fixture(qml.arg(animation).toUtf8());
        QVERIFY(fixture.exposed);
        fixture.root->setProperty("fast", 1.0);
        fixture.root->setProperty("named", 1.0);
        // Setting a property with a Behavior starts the animation instead of writing the value.
        // Read back straight away, it still has its old value of 0, while with motion off it must
        // already be 1 without any wait.
        if (motion) {
            QCOMPARE(fixture.root->property("fast").toReal(), 0.0);
            QCOMPARE(fixture.root->property("named").toReal(), 0.0);
        } else {
            QCOMPARE(fixture.root->property("fast").toReal(), 1.0);
            QCOMPARE(fixture.root->property("named").toReal(), 1.0);
        }
        // With motion on the same values are reached in the end, so the animation is shown to
        // finish and not only to start.
        QTRY_COMPARE(fixture.root->property("fast").toReal(), 1.0);
        QTRY_COMPARE(fixture.root->property("named").toReal(), 1.0);
    }

    // The surface is absent at rest, shows while hovered and goes again. The scale of 1.01 is that
    // of a hovered button outside a group.
    void ghostButtonGainsItsSurfaceAndGrowsOnHover()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 640; height: 480
    KavloButton { objectName: "button"; x: 40; y: 40; variant: "ghost"; label: "Cancel" }
}
)");
        QVERIFY(fixture.exposed);
        auto *button = fixture.find(QStringLiteral("button"));
        auto *surface = fixture.find(QStringLiteral("buttonSurface"));
        QVERIFY(!surface->isVisible());
        QTest::mouseMove(&fixture.window, fixture.centreOf(button));
        QTRY_VERIFY(surface->isVisible());
        QTRY_COMPARE(button->scale(), 1.01);
        // A point well away from the button, so the hover ends and both changes have to run
        // backwards.
        QTest::mouseMove(&fixture.window, QPoint(600, 400));
        QTRY_VERIFY(!surface->isVisible());
        QTRY_COMPARE(button->scale(), 1.0);
    }

    // Three buttons alike but for where they stand. The one in the action group takes the group's
    // medium height of 32, while the one on its own keeps 38, and so does the one in a toolbar
    // with groupsActions off. The buttons set no context themselves, so the group has to hand it
    // to them.
    void toolbarGroupGivesItsButtonsTheGroupMetrics()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Column {
    KavloToolbarActionGroup {
        KavloButton { objectName: "grouped"; variant: "secondary"; label: "Filter" }
    }
    KavloButton { objectName: "alone"; variant: "secondary"; label: "Filter" }
    KavloGlassToolbar {
        title: "Plain"
        groupsActions: false
        KavloButton { objectName: "ungrouped"; variant: "secondary"; label: "Filter" }
    }
}
)");
        QCOMPARE(fixture.find(QStringLiteral("grouped"))->height(), 32.0);
        QCOMPARE(fixture.find(QStringLiteral("grouped"))->property("buttonContext").toString(),
            QStringLiteral("toolbarGroup"));
        QCOMPARE(fixture.find(QStringLiteral("alone"))->height(), 38.0);
        QCOMPARE(fixture.find(QStringLiteral("ungrouped"))->height(), 38.0);
    }

    void segmentedControlWritesOnEveryClickAndHandsHoverOver()
    {
        // The handler appends with concat, which makes a new array, so assigning it changes the
        // property. It also writes the selection back, as a caller would.
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 640; height: 200
    property var written: []
    KavloToolbarSegmentedControl {
        objectName: "control"
        x: 20; y: 20; width: 600
        title: "View"
        options: ["List", "Board", "Calendar"]
        selection: "List"
        onActivated: option => { parent.written = parent.written.concat([option]); selection = option; }
    }
}
)");
        QVERIFY(fixture.exposed);
        auto *control = fixture.find(QStringLiteral("control"));
        auto *first = fixture.find(QStringLiteral("segment0"));
        auto *second = fixture.find(QStringLiteral("segment1"));
        auto *third = fixture.find(QStringLiteral("segment2"));
        QVERIFY(control && first && second && third);
        // The segments share out the control's width but none is narrower than 72, and their
        // height is fixed at 34.
        QVERIFY(first->width() >= 72 && first->height() == 34);

        // The already selected segment still writes, every time.
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(first));
        // The first click is on the option already selected and the second repeats it, so a
        // control that reported only changes would write neither.
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(first));
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(third));
        QCOMPARE(fixture.root->property("written").toStringList(),
            QStringList({ QStringLiteral("List"), QStringLiteral("List"), QStringLiteral("Calendar") }));

        // Hover goes straight from one segment to its neighbour. The index has to end on the new
        // one, so the old segment's leaving must not clear it after the other has set it, and -1
        // means that none is hovered.
        QTest::mouseMove(&fixture.window, fixture.centreOf(second));
        QTRY_COMPARE(control->property("hoveredOptionIndex").toInt(), 1);
        QTest::mouseMove(&fixture.window, fixture.centreOf(first));
        QTRY_COMPARE(control->property("hoveredOptionIndex").toInt(), 0);
        QTest::mouseMove(&fixture.window, QPoint(600, 180));
        QTRY_COMPARE(control->property("hoveredOptionIndex").toInt(), -1);
    }

    // A segment's rounded shape (radius 12) is its hit area: a click in its corner outside the curve
    // reaches what lies beneath and chooses nothing; one just inside the curve chooses the segment.
    void aSegmentsCornerIsNotPartOfIt()
    {
        // The MouseArea is declared before the control and so lies beneath it, where it counts the
        // clicks the control lets through.
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 640; height: 200
    property var written: []
    property int beneath: 0
    MouseArea { anchors.fill: parent; onClicked: parent.beneath += 1 }
    KavloToolbarSegmentedControl {
        objectName: "control"
        x: 20; y: 20; width: 600
        options: ["List", "Board"]
        selection: "Board"
        onActivated: option => { parent.written = parent.written.concat([option]); }
    }
}
)");
        QVERIFY(fixture.exposed);
        auto *first = fixture.find(QStringLiteral("segment0"));
        QVERIFY(first);
        // Takes a point in the segment's own coordinates to the window, so the clicks can be given
        // relative to its corner.
        const auto at = [&](qreal x, qreal y) { return first->mapToScene(QPointF(x, y)).toPoint(); };
        // The corner's curve has its centre at (12, 12). The point (1, 1) is 11 × √2, about 15.6,
        // away from it and so outside the radius of 12, and the click goes to the area beneath.
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, at(1, 1));
        QCOMPARE(fixture.root->property("written").toStringList(), QStringList());
        QCOMPARE(fixture.root->property("beneath").toInt(), 1);
        // (5, 5) is 7 × √2, about 9.9, from the centre and so inside the curve, though still
        // within the corner's square. A hit area cut too generously would fail here.
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, at(5, 5));
        QCOMPARE(fixture.root->property("written").toStringList(), QStringList({ QStringLiteral("List") }));
    }

    // A dimmed button is the whole button dimmed, its shadow too.
    void aDimmedButtonKeepsItsShadow()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 640; height: 200
    KavloButton { objectName: "dimmed"; x: 40; y: 40; variant: "secondary"; label: "Save"; isEnabled: false }
}
)");
        QVERIFY(fixture.exposed);
        auto *surface = fixture.find(QStringLiteral("buttonSurface"));
        QVERIFY(surface);
        QList<QQuickItem *> shadows;
        // The shadow is looked for among the surface's direct children by its class name, so
        // renaming that type or wrapping it in another item means changing this test. It only
        // counts if it can be seen: visible, not fully transparent and with a colour that has some
        // alpha.
        for (QQuickItem *child : surface->childItems()) {
            if (QString::fromLatin1(child->metaObject()->className()).contains(QLatin1String("Shadow"))
                && child->isVisible() && child->opacity() > 0 && child->property("color").value<QColor>().alpha() > 0)
                shadows.append(child);
        }
        // Exactly one, so a shadow that is missing and one drawn twice both fail.
        QCOMPARE(shadows.size(), 1);
        QCOMPARE(pictureOf(fixture.find(QStringLiteral("dimmed")))->opacity(), 0.45);
    }

    // Escape and the close button are two ways to the same signal. The count goes to 1 and then to
    // 2, so each raises it once and neither sets off the other.
    void searchPanelDismissesOnceForEscapeAndOnceForClose()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 800; height: 400
    property int dismissals: 0
    KavloSearchPanel {
        objectName: "panel"
        x: 20; y: 20
        resultCount: 0
        onDismiss: parent.dismissals += 1
    }
}
)");
        QVERIFY(fixture.exposed);
        auto *panel = fixture.find(QStringLiteral("panel"));
        // The scene sets no width, so this is the panel's own.
        QCOMPARE(panel->width(), 580.0);
        QCOMPARE(fixture.find(QStringLiteral("searchCount"))->property("text").toString(), QStringLiteral("0 results"));
        auto *input = fixture.find(QStringLiteral("searchInput"));
        // Key events go to the item with active focus, so the input must have it before anything
        // is typed.
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());
        // Iterating over a QByteArray stops before the closing null character, which a bare string
        // literal would hand over as one more key. The text holds tags to show that the query is
        // kept as typed.
        for (const char character : QByteArrayLiteral("<b>launch</b>"))
            QTest::keyClick(&fixture.window, character);
        QCOMPARE(panel->property("query").toString(), QStringLiteral("<b>launch</b>"));
        QTest::keyClick(&fixture.window, Qt::Key_Escape);
        QCOMPARE(fixture.root->property("dismissals").toInt(), 1);
        // The close button is clicked with the query still in place, since Escape only reported
        // the wish to dismiss and left the panel as it was.
        QTest::mouseClick(
            &fixture.window, Qt::LeftButton, {}, fixture.centreOf(fixture.find(QStringLiteral("searchCloseButton"))));
        QCOMPARE(fixture.root->property("dismissals").toInt(), 2);
        // The panel never clears or trims the text itself.
        QCOMPARE(panel->property("query").toString(), QStringLiteral("<b>launch</b>"));
    }

    void textFieldFloatsItsLabelAndMasksSecureEntry()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Column {
    width: 400
    KavloTextField { objectName: "email"; width: 300; placeholder: "Email"; icon: "envelope" }
    KavloTextField { objectName: "password"; width: 300; placeholder: "Password"; isSecure: true; text: "hunter22" }
}
)");
        QVERIFY(fixture.exposed);
        auto *email = fixture.find(QStringLiteral("email"));
        // Both fields name their inner parts alike, so the parts are looked up from the field and
        // not from the whole scene.
        auto *label = email->findChild<QQuickItem *>(QStringLiteral("floatingLabel"));
        auto *inField = email->findChild<QQuickItem *>(QStringLiteral("inFieldPlaceholder"));
        auto *input = email->findChild<QQuickItem *>(QStringLiteral("fieldInput"));
        QVERIFY(label && inField && input);
        QVERIFY(!label->isVisible());
        QVERIFY(inField->isVisible());
        // The border is a grouped property, an object of its own, so it is fetched as a QObject
        // before its width can be read.
        auto *border
            = email->findChild<QQuickItem *>(QStringLiteral("fieldBorder"))->property("border").value<QObject *>();
        // At rest a line of one device pixel at a scale of one.
        QCOMPARE(border->property("width").toDouble(), 1.0);

        input->forceActiveFocus();
        QTRY_VERIFY(label->isVisible());
        // The floating label shows the placeholder in capitals, while the accessible name below
        // stays "Email" as it was given.
        QCOMPARE(label->property("text").toString(), QStringLiteral("EMAIL"));
        // The in-field placeholder fades out as the label fades in.
        QTRY_VERIFY(!inField->isVisible());
        // Focus adds a whole device pixel to it: two at a scale of one.
        QTRY_COMPARE(border->property("width").toDouble(), 2.0);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(input);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Email"));

        // Typed text lands in the field's text; a secure field masks what it shows.
        for (const char character : QByteArrayLiteral("mira@kavlo.app"))
            QTest::keyClick(&fixture.window, character);
        QCOMPARE(email->property("text").toString(), QStringLiteral("mira@kavlo.app"));
        auto *password = fixture.find(QStringLiteral("password"));
        auto *secret = password->findChild<QQuickItem *>(QStringLiteral("fieldInput"));
        // What is shown is masked, but the text property must still hold the real entry, as that
        // is what a form reads.
        QCOMPARE(secret->property("displayText").toString().contains(QStringLiteral("hunter")), false);
        QCOMPARE(secret->property("text").toString(), QStringLiteral("hunter22"));
        // Text without focus keeps the floating label.
        QVERIFY(password->findChild<QQuickItem *>(QStringLiteral("floatingLabel"))->isVisible());
    }

    // The floating label's room is kept while the label is hidden: a field's input stands in the same
    // place empty or holding text, with the keys or without, so nothing below it moves as it takes or
    // loses them (a click on the control below a field that held the keys lands on it).
    void aFieldKeepsItsLabelsRoom()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Column {
    width: 400
    KavloTextField { objectName: "name"; width: 300; placeholder: "Name" }
    KavloTextField { objectName: "topic"; width: 300; placeholder: "Topic" }
}
)");
        QVERIFY(fixture.exposed);
        auto *name = fixture.find(QStringLiteral("name"));
        auto *topic = fixture.find(QStringLiteral("topic"));
        auto *input = name->findChild<QQuickItem *>(QStringLiteral("fieldInput"));
        // Takes the input's position in the window and the top of the next field. Either would
        // move if the label's room came and went, so each state below is compared with this pair
        // as measured at rest.
        const auto place = [&] { return std::pair(input->mapToScene(QPointF(0, 0)), topic->y()); };
        const auto atRest = place();
        input->forceActiveFocus();
        // Waits until the label is fully shown, so the place is measured after the fade and not
        // during it.
        QTRY_COMPARE(name->findChild<QQuickItem *>(QStringLiteral("floatingLabel"))->opacity(), 1.0);
        QCOMPARE(place(), atRest);
        QTest::keyClick(&fixture.window, 'a');
        QCOMPARE(name->property("text").toString(), QStringLiteral("a"));
        // Moving the focus to the other field leaves the first one holding text without the keys,
        // the third state of the four.
        topic->findChild<QQuickItem *>(QStringLiteral("fieldInput"))->forceActiveFocus();
        QTRY_VERIFY(!input->hasActiveFocus());
        QCOMPARE(place(), atRest);
        // Emptied and without focus, the field is back at rest: the label has to disappear while
        // its room stays.
        name->setProperty("text", QString());
        QTRY_VERIFY(!name->findChild<QQuickItem *>(QStringLiteral("floatingLabel"))->isVisible());
        QCOMPARE(place(), atRest);
    }

    // A focused field's label, in the accent, stands above the field on the sheet or page round it,
    // never on the field's own fill: it reads there as a label made readable aims to, whichever the
    // field's style and the theme. (A solid field's label once took its shade from the field's dark fill
    // and read at 4.3:1 on the task editor's sheet in dark.)
    void aFocusedFieldsLabelReadsOnTheSurfaceRoundIt_data()
    {
        QTest::addColumn<QString>("surfaceStyle");
        QTest::addColumn<QString>("mode");
        // Crosses both field styles with both modes, which makes four rows, each named after its
        // pair.
        for (const char *style : { "glass", "solid" }) {
            for (const char *mode : { "light", "dark" })
                QTest::addRow("%s, %s", style, mode) << QString::fromLatin1(style) << QString::fromLatin1(mode);
        }
    }
    void aFocusedFieldsLabelReadsOnTheSurfaceRoundIt()
    {
        QFETCH(QString, surfaceStyle);
        QFETCH(QString, mode);
        // The mode lives in the shared theme object, so the guard resets it even when a check
        // below returns early.
        const auto restore = qScopeGuard([] { KavloThemeObject::instance()->setModeOverride({}); });
        QuickFixture fixture(QStringLiteral(R"(
import QtQuick
import Kavlo.DesignSystem
KavloTextField { objectName: "title"; width: 300; placeholder: "Title"; surfaceStyle: "%1" }
)")
                                 .arg(surfaceStyle)
                                 .toUtf8(),
            QSize(400, 200), mode);
        QVERIFY(fixture.exposed);
        auto *title = fixture.find(QStringLiteral("title"));
        auto *label = title->findChild<QQuickItem *>(QStringLiteral("floatingLabel"));
        title->findChild<QQuickItem *>(QStringLiteral("fieldInput"))->forceActiveFocus();
        // The colour is read only when the label has fully appeared, as it changes along with the
        // focus.
        QTRY_COMPARE(label->opacity(), 1.0);
        const QColor colour = label->property("color").value<QColor>();
        // 21:1, black on white, is the highest contrast there is, so the first backdrop always
        // replaces it. The smallest ratio over the backdrops is kept, because the label must be
        // readable on the worst of them.
        double least = 21;
        for (const QColor &behind : KavloThemeObject::instance()->surfaceBackdrops(KavloSurfaceRole::overlay, true))
            least = std::min(least, KavloColor::contrastRatio(colour, behind));
        QVERIFY2(least >= KavloColor::readableLabelContrast - 0.01,
            qPrintable(QStringLiteral("%1 at %2:1").arg(colour.name()).arg(least, 0, 'f', 2)));
    }

    void switchingTheModeRedrawsEveryBinding()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Column {
    KavloText { objectName: "text"; text: "Hello" }
    KavloGlassSurface { objectName: "surface"; width: 100; height: 40; role: "sidebar"; cornerRadius: 12 }
    KavloButton { objectName: "button"; variant: "secondary"; label: "Save" }
}
)");
        auto *theme = KavloThemeObject::instance();
        auto *text = fixture.find(QStringLiteral("text"));
        auto *surface = fixture.find(QStringLiteral("surface"));
        auto *label = fixture.find(QStringLiteral("buttonLabel"));
        // The surface keeps its colours in a map, so the fill is taken out by key. It is a lambda
        // because the map has to be read again after the mode changes.
        const auto glassFill
            = [&] { return surface->property("look").toMap().value(QStringLiteral("glassFill")).value<QColor>(); };
        QCOMPARE(text->property("color").value<QColor>(), theme->textPrimary());
        QCOMPARE(glassFill(), theme->fill(QStringLiteral("sidebar")));
        // Kept so that the next check can prove the theme really changed. Otherwise the
        // comparisons with the theme's own values could hold with nothing redrawn.
        const QColor lightText = theme->textPrimary();

        theme->setModeOverride(QStringLiteral("dark"));
        QVERIFY(theme->textPrimary() != lightText);
        QCOMPARE(text->property("color").value<QColor>(), theme->textPrimary());
        QCOMPARE(glassFill(), theme->fill(QStringLiteral("sidebar")));
        // The button's label is given time to reach its colour, while the plain text and the
        // surface must have theirs as soon as the mode is set.
        QTRY_COMPARE(label->property("color").value<QColor>(), theme->textPrimary());
    }

    void profileAvatarFallsBackOnBytesThatAreNoImage()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
KavloProfileAvatar { objectName: "avatar"; size: 40; symbol: "bolt.circle" }
)");
        auto *avatar = fixture.find(QStringLiteral("avatar"));
        auto *fallback = fixture.find(QStringLiteral("avatarFallback"));
        QVERIFY(fallback->isVisible());

        // The bytes begin like a PNG file but cannot be decoded, so looking at the first few of
        // them is not enough: the avatar must fall back whenever no picture comes out.
        avatar->setProperty("imageData", QByteArrayLiteral("\x89PNG but truncated"));
        QVERIFY(!avatar->property("showsPicture").toBool());
        QVERIFY(fallback->isVisible());

        // Good bytes after bad ones, on the same avatar: the earlier failure must not stick, and
        // the fallback symbol has to give way.
        avatar->setProperty("imageData", pngBytes());
        QVERIFY(avatar->property("showsPicture").toBool());
        QVERIFY(!fallback->isVisible());
    }

    void bubbleShowsMarkupAsTyped_data()
    {
        // Each row holds something a rich text view would swallow or convert: tags, entities and a
        // link. A reader must see the characters the sender typed.
        QTest::addColumn<QString>("text");
        QTest::newRow("tags") << "<b>Ship</b> it";
        QTest::newRow("entities") << "Q&amp;A &lt;now&gt;";
        QTest::newRow("link markup") << "<a href=\"https://example.com\">click</a>";
    }
    void bubbleShowsMarkupAsTyped()
    {
        QFETCH(QString, text);
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
KavloMessageBubble { objectName: "bubble"; width: 600; author: "Mira"; timestamp: "09:41" }
)");
        auto *bubble = fixture.find(QStringLiteral("bubble"));
        // The second value marks a mention. The body is thus one plain run with a space at its
        // end, followed by one mention.
        const QVariantList segments {
            QVariant::fromValue(KavloMessageSegment(text + QStringLiteral(" "), false)),
            QVariant::fromValue(KavloMessageSegment(QStringLiteral("@lenna"), true)),
        };
        bubble->setProperty("bodySegments", segments);
        bubble->setProperty("bodyText", QStringLiteral("ignored while there are segments"));
        auto *runs = bubble->findChild<KavloMessageText *>(QStringLiteral("bubbleRuns"));
        QVERIFY(runs);
        // Markup taken as HTML would lose its tags or have its entities turned into signs, so
        // equal plain text shows that nothing was interpreted.
        QCOMPARE(runs->plainText(), text + QStringLiteral(" @lenna"));

        // Mentions differ from plain runs only in colour.
        QTextDocument *document = runs->document()->textDocument();
        QColor mentionColour;
        QColor plainColour;
        // Qt keeps neighbouring characters of the same format in one fragment. The mention comes
        // up as a fragment of its own only because its colour differs, and the loop sorts the
        // colours by the fragment's text.
        for (auto it = document->begin().begin(); !it.atEnd(); ++it) {
            const auto fragment = it.fragment();
            (fragment.text() == QStringLiteral("@lenna") ? mentionColour : plainColour)
                = fragment.charFormat().foreground().color();
        }
        QCOMPARE(mentionColour, KavloThemeObject::instance()->accentTint());
        QCOMPARE(plainColour, KavloThemeObject::instance()->textPrimary());
        QCOMPARE(fixture.find(QStringLiteral("bubbleCaption"))->property("text").toString(),
            QStringLiteral("Mira \u00B7 09:41"));
    }

    // Without segments the body text is shown instead, and again as typed, tags included.
    void bubbleFallsBackToBodyTextAndShowsOnlyWhatItHas()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
KavloMessageBubble {
    objectName: "bubble"; width: 700; author: "Lenna"; timestamp: "10:02"
    bodyText: "Plain <i>body</i>"
    linkedTaskTitle: ""
    replyCount: 0
}
)");
        auto *bubble = fixture.find(QStringLiteral("bubble"));
        auto *runs = bubble->findChild<KavloMessageText *>(QStringLiteral("bubbleRuns"));
        QCOMPARE(runs->plainText(), QStringLiteral("Plain <i>body</i>"));
        // No replies and no attachments were given, so their rows are hidden rather than shown as
        // empty.
        QVERIFY(!fixture.find(QStringLiteral("bubbleReplies"))->isVisible());
        QVERIFY(!fixture.find(QStringLiteral("bubbleAttachments"))->isVisible());
        // A present but empty title still shows the pill.
        QVERIFY(fixture.find(QStringLiteral("bubbleLinkedTask"))->isVisible());
        // In a wide row the card is 460 points plus its padding, however short the message.
        QCOMPARE(fixture.find(QStringLiteral("bubbleCard"))->width(), 484.0);
        bubble->setProperty("replyCount", 3);
        QCOMPARE(fixture.find(QStringLiteral("bubbleReplies"))->property("text").toString(),
            QStringLiteral("3 thread replies"));
        // Read aloud, a message that ends its own sentence is not given a second stop.
        bubble->setProperty("bodyText", QStringLiteral("Ship it."));
        bubble->setProperty("linkedTaskTitle", QStringLiteral("Beta"));
        // The parts are joined into sentences. "Ship it." already has its stop and gets only a
        // space, while "Linked task: Beta" has none and is given one before the replies are read.
        QCOMPARE(
            bubble->property("spokenText").toString(), QStringLiteral("Ship it. Linked task: Beta. 3 thread replies"));
    }
};

KAVLO_TEST(ControlsTest)

} // namespace ControlsSuite
#include "ControlsTest.moc"
