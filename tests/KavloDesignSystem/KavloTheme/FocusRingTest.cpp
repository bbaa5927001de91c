#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
#include "KavloDesignSystem/KavloTheme/KavloSceneBackgroundView.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace FocusRingSuite {

using namespace kavlo;
using kavlo::test::QuickFixture;

namespace {

// A form as the sheets lay it out, on the window's backdrop: a button, a field, a picker, a task row
// a list made focusable, and a second field the mouse clicks into.
const QByteArray form = R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 760; height: 260
    KavloSceneBackgroundView { anchors.fill: parent }
    KavloButton { objectName: "button"; x: 40; y: 40; label: "Save"; variant: "secondary" }
    KavloTextField {
        objectName: "field"
        x: 180; y: 30; width: 220
        placeholder: "Name"
        // Reached by Tab as a form's field is; the scope hands the focus to its input.
        activeFocusOnTab: true
    }
    KavloComboBox { objectName: "picker"; x: 440; y: 38; width: 180; model: ["Backlog", "In progress", "Done"] }
    KavloTaskRow {
        objectName: "row"
        x: 40; y: 130; width: 340
        title: "Write the launch plan"; meta: "Due Friday"; trailing: "High"
        activeFocusOnTab: true
    }
    KavloTextField { objectName: "notes"; x: 440; y: 120; width: 280; placeholder: "Notes" }
}
)";

QQuickItem *ringOf(QQuickItem *control)
{
    return qobject_cast<QQuickItem *>(QuickFixture::findIn(control, QStringLiteral("focusRing")));
}

QList<QQuickItem *> shownRings(QQuickItem *root)
{
    QList<QQuickItem *> shown;
    if (!root || !root->isVisible())
        return shown;
    if (root->objectName() == QLatin1String("focusRing"))
        shown.append(root);
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        shown.append(shownRings(child));
    return shown;
}

// Tab from wherever the focus is until `target` holds it; false when a whole round of the chain
// passes without reaching it.
bool tabTo(QuickFixture &fixture, QQuickItem *target)
{
    for (int press = 0; press < 16 && !target->hasActiveFocus(); ++press)
        QTest::keyClick(&fixture.window, Qt::Key_Tab);
    return target->hasActiveFocus();
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A form in a scrolling area, as the sheets lay one out: fields with their floating labels and help
// lines, and a picker under a small label of its own. Above the area a heading, as the task editor
// has; or, with `covered`, a header and a footer drawn over the area's top and bottom, with margins
// that let the content's ends scroll out from under them.
QByteArray scrollingForm(bool covered)
{
    return QByteArray(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 420; height: 340
    KavloText { objectName: "heading"; x: 20; y: 8; text: "Edit Task"; textStyle: "title3" }
    Flickable {
        objectName: "area"
        x: 20; y: )")
        + (covered ? "8" : "48") + R"(; width: 380; height: )" + (covered ? "324" : "240") + R"(
        contentHeight: column.height + 8
)" + (covered ? "        topMargin: 48; bottomMargin: 48\n" : "")
        + R"(        clip: true
        Column {
            id: column
            x: 8; y: 4
            width: 340
            spacing: 16
            Repeater {
                model: 3
                KavloTextField {
                    required property int index
                    objectName: "field" + index
                    width: 340
                    placeholder: "Title " + index
                    text: "Filled in " + index
                    helperText: "Shown to the team."
                    activeFocusOnTab: true
                }
            }
            Column {
                spacing: 4
                KavloText { objectName: "pickerLabel"; text: "PRIORITY"; textStyle: "caption1" }
                KavloComboBox { objectName: "picker"; width: 200; model: ["Low", "High"] }
            }
            Repeater {
                model: 3
                KavloButton { required property int index; objectName: "action" + index; label: "Action " + index }
            }
        }
    }
)"
        + (covered ? R"(
    Rectangle { objectName: "header"; x: 10; y: 0; width: 400; height: 56; color: "#d0d6e0" }
    Rectangle { objectName: "footer"; x: 10; y: 284; width: 400; height: 56; color: "#d0d6e0" }
)"
                   : "")
        + R"(
}
)";
}

double contrast(const QColor &first, const QColor &second)
{
    return KavloColor::contrastRatio(first, second);
}

double distance(const QColor &first, const QColor &second)
{
    return std::max(
        { qAbs(first.red() - second.red()), qAbs(first.green() - second.green()), qAbs(first.blue() - second.blue()) });
}

} // namespace

class FocusRingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    void ringShowsOnTabAndNotAfterAClick_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("button") << "button";
        QTest::newRow("field") << "field";
        QTest::newRow("picker") << "picker";
        QTest::newRow("row") << "row";
    }
    void ringShowsOnTabAndNotAfterAClick()
    {
        QFETCH(QString, control);
        QuickFixture fixture(form, QSize(760, 260));
        QVERIFY(fixture.exposed);
        auto *target = fixture.find(control);
        auto *notes = fixture.find(QStringLiteral("notes"));
        QVERIFY(target && notes);
        QVERIFY(ringOf(target));

        // Tab: the focused control, and it alone, shows its ring.
        QVERIFY(tabTo(fixture, target));
        QTRY_VERIFY(ringOf(target)->isVisible());
        QCOMPARE(shownRings(fixture.root.get()), QList<QQuickItem *> { ringOf(target) });

        // A click into a field moves the focus there without a ring, and takes the old one away.
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(notes));
        QTRY_VERIFY(notes->hasActiveFocus());
        QVERIFY(!ringOf(target)->isVisible());
        QVERIFY(!ringOf(notes)->isVisible());
        QVERIFY(shownRings(fixture.root.get()).isEmpty());

        // Back by Shift+Tab, and the ring is there again.
        QVERIFY(!target->hasActiveFocus());
        for (int press = 0; press < 16 && !target->hasActiveFocus(); ++press)
            QTest::keyClick(&fixture.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(target->hasActiveFocus());
        QTRY_VERIFY(ringOf(target)->isVisible());
    }

    // A focus that code moves (an overlay focusing its first field, a list following the arrows)
    // shows the ring when keys drive the window and not when the mouse does.
    void focusMovedByCodeFollowsTheLastInput()
    {
        QuickFixture fixture(form, QSize(760, 260));
        QVERIFY(fixture.exposed);
        auto *button = fixture.find(QStringLiteral("button"));
        auto *notes = fixture.find(QStringLiteral("notes"));
        QVERIFY(button && notes);

        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(notes));
        QTRY_VERIFY(notes->hasActiveFocus());
        button->forceActiveFocus();
        QVERIFY(button->hasActiveFocus());
        QVERIFY(!ringOf(button)->isVisible());

        notes->forceActiveFocus();
        QTest::keyClick(&fixture.window, Qt::Key_A);
        QCOMPARE(notes->property("text").toString(), QStringLiteral("a"));
        button->forceActiveFocus();
        QVERIFY(button->hasActiveFocus());
        QTRY_VERIFY(ringOf(button)->isVisible());

        // A press of the mouse after that, even on nothing that takes the focus, makes the next move
        // a pointer's.
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, QPoint(700, 240));
        notes->forceActiveFocus();
        QVERIFY(notes->hasActiveFocus());
        QVERIFY(!ringOf(notes)->isVisible());
    }

    // The keys moving within the control that holds them (the arrows between a switch's segments or a
    // list's rows, Home, End, the pages) show where they are, though the focus does not move: after a
    // click, a letter typed keeps the ring away, a move of the keys brings it.
    void aMoveOfTheKeysWithinAControlShowsTheRing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Right") << int(Qt::Key_Right);
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Home") << int(Qt::Key_Home);
        QTest::newRow("Page Down") << int(Qt::Key_PageDown);
    }
    void aMoveOfTheKeysWithinAControlShowsTheRing()
    {
        QFETCH(int, key);
        QuickFixture fixture(form, QSize(760, 260));
        QVERIFY(fixture.exposed);
        auto *notes = fixture.find(QStringLiteral("notes"));
        QVERIFY(notes);
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(notes));
        QTRY_VERIFY(notes->hasActiveFocus());
        QTest::keyClick(&fixture.window, Qt::Key_A);
        QCOMPARE(notes->property("text").toString(), QStringLiteral("a"));
        QVERIFY(!ringOf(notes)->isVisible());
        QTest::keyClick(&fixture.window, Qt::Key(key));
        QVERIFY(notes->hasActiveFocus());
        QTRY_VERIFY(ringOf(notes)->isVisible());
    }

    // Tab and Shift+Tab through a scrolling column: each control the keys reach is scrolled into
    // view, so its ring is seen, and the area stays within its content.
    void keysBringTheFocusedControlIntoView()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 360; height: 200
    Flickable {
        objectName: "area"
        x: 20; y: 20; width: 300; height: 150
        contentHeight: column.height + 16
        clip: true
        Column {
            id: column
            x: 8; y: 8
            spacing: 24
            Repeater {
                model: 8
                KavloButton { required property int index; objectName: "action" + index; label: "Action " + index }
            }
        }
    }
}
)",
            QSize(360, 200));
        QVERIFY(fixture.exposed);
        auto *area = fixture.find(QStringLiteral("area"));
        QVERIFY(area);
        const auto inView = [&](QQuickItem *item) {
            const QRectF rect = item->mapRectToItem(area, QRectF(0, 0, item->width(), item->height()));
            return rect.top() >= 0 && rect.bottom() <= area->height();
        };
        const qreal end = area->property("contentHeight").toReal() - area->height();
        for (int index = 0; index < 8; ++index) {
            auto *action = fixture.find(QStringLiteral("action%1").arg(index));
            QVERIFY(tabTo(fixture, action));
            QTRY_VERIFY2(inView(action), qPrintable(QString::number(index)));
            QVERIFY(area->property("contentY").toReal() <= end);
        }
        QVERIFY(area->property("contentY").toReal() > 0);
        auto *first = fixture.find(QStringLiteral("action0"));
        for (int press = 0; press < 8 && !first->hasActiveFocus(); ++press)
            QTest::keyClick(&fixture.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(first->hasActiveFocus());
        QTRY_VERIFY(inView(first));
        QVERIFY(area->property("contentY").toReal() >= 0);
    }

    void revealedOffsetShowsTheStretchWithItsRoom_data()
    {
        QTest::addColumn<RevealAxis>("axis");
        QTest::addColumn<double>("expected");
        // A viewport of 200 over content whose offsets run from 0 to 600.
        const RevealAxis view { .offset = 100, .viewport = 200, .maximum = 600, .marginBefore = 30, .marginAfter = 8 };
        const auto with = [&](double start, double end, auto change) {
            RevealAxis axis = view;
            axis.start = start;
            axis.end = end;
            change(axis);
            return axis;
        };
        const auto same = [](RevealAxis &) {};
        QTest::newRow("seen with its room: stays") << with(140, 200, same) << 100.0;
        QTest::newRow("below the fold: its end and room at the bottom") << with(320, 360, same) << 168.0;
        QTest::newRow("above: its start and the room for a label at the top") << with(60, 90, same) << 30.0;
        QTest::newRow("seen but its label is not: the label comes in") << with(110, 150, same) << 80.0;
        QTest::newRow("under a header drawn over the top")
            << with(130, 170, [](RevealAxis &axis) { axis.coveredBefore = 50; }) << 50.0;
        QTest::newRow("under a footer drawn over the bottom")
            << with(240, 280, [](RevealAxis &axis) { axis.coveredAfter = 40; }) << 128.0;
        QTest::newRow("taller than what is seen: its top") << with(400, 700, same) << 400.0;
        QTest::newRow("taller and filling the view: stays") << with(50, 400, same) << 100.0;
        QTest::newRow("never before the first offset") << with(10, 40, same) << 0.0;
        QTest::newRow("never past the last offset") << with(780, 800, same) << 600.0;
        QTest::newRow("room shrinks alike where it does not all fit") << with(300, 481, [](RevealAxis &axis) {
            axis.marginBefore = 20;
            axis.marginAfter = 20;
        }) << 290.5;
    }
    void revealedOffsetShowsTheStretchWithItsRoom()
    {
        QFETCH(RevealAxis, axis);
        QFETCH(double, expected);
        QCOMPARE(KavloFocusVisibility::revealedOffset(axis), expected);
    }

    // Tab down a scrolling form and Shift+Tab back up it: every control the keys reach is seen whole
    // with the label it carries above it, clear of the heading above the area or of a header and a
    // footer drawn over it.
    void keysBringTheWholeControlIntoViewClearOfHeaders_data()
    {
        QTest::addColumn<bool>("covered");
        QTest::newRow("heading above the area") << false;
        QTest::newRow("header and footer over the area") << true;
    }
    void keysBringTheWholeControlIntoViewClearOfHeaders()
    {
        QFETCH(bool, covered);
        QuickFixture fixture(scrollingForm(covered), QSize(420, 340));
        QVERIFY(fixture.exposed);
        auto *area = fixture.find(QStringLiteral("area"));
        QVERIFY(area);
        QRectF seen = sceneRect(area);
        if (covered) {
            seen.setTop(sceneRect(fixture.find(QStringLiteral("header"))).bottom());
            seen.setBottom(sceneRect(fixture.find(QStringLiteral("footer"))).top());
        }
        // The control, with a label above it that is not its own where it has one.
        struct Stop {
            QString name;
            QString label;
        };
        const QList<Stop> stops { { QStringLiteral("field0"), {} }, { QStringLiteral("field1"), {} },
            { QStringLiteral("field2"), {} }, { QStringLiteral("picker"), QStringLiteral("pickerLabel") },
            { QStringLiteral("action0"), {} }, { QStringLiteral("action1"), {} }, { QStringLiteral("action2"), {} } };
        const auto wholeIsSeen = [&](const Stop &stop) {
            QRectF whole = sceneRect(fixture.find(stop.name));
            if (!stop.label.isEmpty())
                whole = whole.united(sceneRect(fixture.find(stop.label)));
            return whole.top() >= seen.top() - 0.5 && whole.bottom() <= seen.bottom() + 0.5;
        };
        for (const Stop &stop : stops) {
            QVERIFY(tabTo(fixture, fixture.find(stop.name)));
            QTRY_VERIFY2(wholeIsSeen(stop), qPrintable(stop.name));
            QCOMPARE(shownRings(fixture.root.get()).size(), 1);
        }
        QVERIFY(area->property("contentY").toReal() > 0);
        for (auto stop = stops.crbegin(); stop != stops.crend(); ++stop) {
            QQuickItem *control = fixture.find(stop->name);
            for (int press = 0; press < 16 && !control->hasActiveFocus(); ++press)
                QTest::keyClick(&fixture.window, Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(control->hasActiveFocus());
            QTRY_VERIFY2(wholeIsSeen(*stop), qPrintable(stop->name));
            QCOMPARE(shownRings(fixture.root.get()).size(), 1);
        }
    }

    // A row wider than its area scrolls sideways to the control the keys reach.
    void keysBringAControlBesideTheAreaIntoView()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 400; height: 120
    Flickable {
        objectName: "area"
        x: 20; y: 20; width: 300; height: 80
        contentWidth: row.width + 16
        clip: true
        Row {
            id: row
            x: 8; y: 20
            spacing: 24
            Repeater {
                model: 6
                KavloButton { required property int index; objectName: "action" + index; label: "Action " + index }
            }
        }
    }
}
)",
            QSize(400, 120));
        QVERIFY(fixture.exposed);
        auto *area = fixture.find(QStringLiteral("area"));
        const auto inView = [&](QQuickItem *item) {
            const QRectF rect = item->mapRectToItem(area, QRectF(0, 0, item->width(), item->height()));
            return rect.left() >= 0 && rect.right() <= area->width();
        };
        for (int index = 0; index < 6; ++index) {
            auto *action = fixture.find(QStringLiteral("action%1").arg(index));
            QVERIFY(tabTo(fixture, action));
            QTRY_VERIFY2(inView(action), qPrintable(QString::number(index)));
        }
        QVERIFY(area->property("contentX").toReal() > 0);
    }

    // Screenshots of each control with its ring in both modes, written beside the gallery's for
    // review; the ring's stroke is drawn in the theme's focus colour and stands out from what lies
    // behind it by at least the 3:1 an outline needs.
    void ringIsDrawnReadablyInBothModes_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("mode");
        for (const char *mode : { "light", "dark" }) {
            for (const char *control : { "button", "field", "picker", "row" })
                QTest::addRow("%s %s", control, mode) << control << mode;
        }
    }
    void ringIsDrawnReadablyInBothModes()
    {
        QFETCH(QString, control);
        QFETCH(QString, mode);
        // The pictures are compared pixel by pixel, so each is taken with the focus's look fully in:
        // a field's floating label moves the field's box down as it eases in, and a picture taken
        // on the way (as a loaded machine may take it) puts the box elsewhere than the other does.
        KavloTokensObject::setMotionEnabled(false);
        const auto restoreMotion = qScopeGuard([] { KavloTokensObject::setMotionEnabled(true); });
        QuickFixture fixture(form, QSize(760, 260), mode);
        QVERIFY(fixture.exposed);
        auto *target = fixture.find(control);
        QVERIFY(target);
        QQuickItem *ring = ringOf(target);
        QVERIFY(ring);

        // The control with the focus as a click leaves it, without a ring: the look the ring must
        // stand out from.
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, QPoint(740, 250));
        target->forceActiveFocus();
        QVERIFY(target->hasActiveFocus());
        QVERIFY(!ring->isVisible());
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        const QImage before = fixture.window.grabWindow().convertToFormat(QImage::Format_RGB32);

        // Away into the notes by the mouse, and back by Tab.
        auto *notes = fixture.find(QStringLiteral("notes"));
        QTest::mouseClick(&fixture.window, Qt::LeftButton, {}, fixture.centreOf(notes));
        QTRY_VERIFY(notes->hasActiveFocus());
        QVERIFY(tabTo(fixture, target));
        QTRY_VERIFY(ring->isVisible());
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        const QImage shot = fixture.window.grabWindow().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(QStringLiteral(KAVLO_GALLERY_OUTPUT_DIR));
        const QString path = QStringLiteral(KAVLO_GALLERY_OUTPUT_DIR "/focus-ring-%1-%2.png").arg(control, mode);
        QVERIFY(shot.save(path));

        const QColor expected = KavloThemeObject::instance()->focusRing();
        const QRectF outline = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        const int middleY = int(outline.center().y());
        const int middleX = int(outline.center().x());
        // The middle of each straight side of the ring: a pixel wholly inside its two-pixel stroke,
        // wherever a fractional width puts it.
        const QList<QPoint> onTheStroke { { int(outline.left() + 1), middleY }, { int(outline.right() - 1), middleY },
            { middleX, int(outline.top() + 1) }, { middleX, int(outline.bottom() - 1) } };
        for (const QPoint &point : onTheStroke) {
            const QColor drawn = shot.pixelColor(point);
            const QColor behind = before.pixelColor(point);
            const QByteArray where = QByteArray::number(point.x()) + "," + QByteArray::number(point.y()) + ": "
                + drawn.name().toLatin1() + " on " + behind.name().toLatin1() + ", ring colour "
                + expected.name().toLatin1();
            QVERIFY2(distance(drawn, expected) <= 24, where);
            QVERIFY2(contrast(drawn, behind) >= 2.8, where);
        }
        // Inside the ring's gap the control is drawn as before: the ring covers nothing of it.
        const QPoint inside(int(outline.left()) + 6, middleY);
        QVERIFY2(distance(shot.pixelColor(inside), before.pixelColor(inside)) <= 6,
            shot.pixelColor(inside).name().toLatin1());
    }

    // A sheet on the backdrop has round corners: the window shows through beyond the curve, and the
    // backdrop reaches every edge between the corners.
    void roundedBackdropCutsItsCornersOnly_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void roundedBackdropCutsItsCornersOnly()
    {
        QFETCH(QString, mode);
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 400; height: 300
    KavloSceneBackgroundView { objectName: "sheet"; x: 40; y: 30; width: 320; height: 240; cornerRadius: 24 }
}
)",
            QSize(400, 300), mode);
        QVERIFY(fixture.exposed);
        const QColor clear(255, 0, 255);
        fixture.window.setColor(clear);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        const QImage shot = fixture.window.grabWindow().convertToFormat(QImage::Format_RGB32);

        const auto isClear = [&](int x, int y) { return distance(shot.pixelColor(x, y), clear) <= 8; };
        // Beyond the curve at each corner.
        QVERIFY(isClear(41, 31));
        QVERIFY(isClear(358, 31));
        QVERIFY(isClear(41, 268));
        QVERIFY(isClear(358, 268));
        // Along each edge between the corners, and inside the curve.
        for (const QPoint point :
            { QPoint(200, 31), QPoint(200, 268), QPoint(41, 150), QPoint(358, 150), QPoint(52, 42), QPoint(347, 257) })
            QVERIFY2(!isClear(point.x(), point.y()), shot.pixelColor(point).name().toLatin1());
        // Outside the sheet the window is untouched.
        QVERIFY(isClear(20, 150));
        QVERIFY(isClear(380, 150));
    }
};

KAVLO_TEST(FocusRingTest)

} // namespace FocusRingSuite
#include "FocusRingTest.moc"
