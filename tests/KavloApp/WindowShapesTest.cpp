#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"

#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace WindowShapesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Texts set in a style, placed in the window the way a screen places them: one line of the style,
// a paragraph wrapping onto three lines, and a plain text in the style's font alone.
const QByteArray textsQml = R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: texts
    property string textStyle
    property string paragraph
    property real paragraphWidth
    z: 1000
    KavloText { objectName: "singleLine"; textStyle: texts.textStyle; text: "Kavlo" }
    KavloText {
        objectName: "paragraph"
        y: 100
        width: texts.paragraphWidth
        textStyle: texts.textStyle
        wrapMode: Text.Wrap
        text: texts.paragraph
    }
    Text { objectName: "fontAlone"; y: 300; font: KavloTokens.font(texts.textStyle); text: "Kavlo" }
}
)";

QQuickItem *child(QQuickItem *root, const char *name)
{
    return root->findChild<QQuickItem *>(QLatin1String(name));
}

// A point in `item`, in the window, `x` and `y` in from its top-left corner (from its right or bottom
// edge when negative).
QPointF pointIn(const QQuickItem *item, qreal x, qreal y)
{
    return item->mapToScene(QPointF(x < 0 ? item->width() + x : x, y < 0 ? item->height() + y : y));
}

} // namespace

// The shapes the screens give things, as a person meets them in a real window: how high a text's
// lines stand, how wide the editor sheets are, and where a rounded control takes the pointer.
class WindowShapesTest final : public RealWindowTestCase {
    Q_OBJECT

private slots:
    // A styled text keeps its font's own line height; the lines of one that wraps stand the style's
    // line spacing apart (its line height less its font's size).
    void textKeepsItsFontsLineAndSpacesItsLines_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<qreal>("spacing");
        QTest::newRow("body") << QStringLiteral("body") << qreal(7);
        QTest::newRow("caption1") << QStringLiteral("caption1") << qreal(2);
        QTest::newRow("caption2") << QStringLiteral("caption2") << qreal(3);
    }
    void textKeepsItsFontsLineAndSpacesItsLines()
    {
        QFETCH(QString, style);
        QFETCH(qreal, spacing);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QQmlComponent component(&w.ready.engine);
        component.setData(textsQml, QUrl());
        std::unique_ptr<QObject> created(component.createWithInitialProperties({
            { QStringLiteral("textStyle"), style },
            { QStringLiteral("paragraph"),
                QStringLiteral("Tasks and threads stand side by side in one window, so a team can talk over "
                               "its work where the work is.") },
            { QStringLiteral("paragraphWidth"), 240 },
        }));
        auto *texts = qobject_cast<QQuickItem *>(created.get());
        QVERIFY2(texts, qPrintable(component.errorString()));
        texts->setParentItem(w.window()->contentItem());
        QVERIFY(w.waitForFrame());

        const qreal ownLine = child(texts, "fontAlone")->height();
        QVERIFY(ownLine > 0);
        QCOMPARE(child(texts, "singleLine")->height(), ownLine);
        // The paragraph is three lines at the window's width for it, whatever the style.
        QQuickItem *paragraph = child(texts, "paragraph");
        const int lines = paragraph->property("lineCount").toInt();
        QVERIFY2(lines >= 3, qPrintable(QString::number(lines)));
        paragraph->setWidth(paragraph->width() * lines / 3.0);
        QVERIFY(w.waitForFrame());
        QTRY_COMPARE(paragraph->property("lineCount").toInt(), 3);
        // Three lines of the font's own height, the spacing between each two and none after the last.
        QCOMPARE(paragraph->height(), 3 * ownLine + 2 * spacing);
    }

    // A message's text is set in the body font alone: the lines of one that wraps stand at the
    // font's own spacing, with nothing between them.
    void aMessageBodyKeepsTheFontsOwnLines()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(w.click(w.itemWithText(QStringLiteral("design-review"))));
        QList<QQuickItem *> wrapped;
        QVERIFY(waitUntil([&] {
            wrapped = findAllShown(w.window()->contentItem(), QStringLiteral("bubbleBody"));
            wrapped.removeIf([](const QQuickItem *body) { return body->property("lineCount").toInt() < 2; });
            return !wrapped.isEmpty();
        }));

        QQmlComponent component(&w.ready.engine);
        component.setData(R"(
import QtQuick
import Kavlo.DesignSystem
Text { font: KavloTokens.font("body"); text: "Kavlo" }
)",
            QUrl());
        std::unique_ptr<QObject> created(component.create());
        auto *plain = qobject_cast<QQuickItem *>(created.get());
        QVERIFY2(plain, qPrintable(component.errorString()));
        plain->setParentItem(w.window()->contentItem());
        QVERIFY(w.waitForFrame());
        const qreal ownLine = plain->height();
        for (const QQuickItem *body : std::as_const(wrapped)) {
            const int lines = body->property("lineCount").toInt();
            const qreal height = body->property("contentHeight").toReal();
            // Within a point a line: the document measures its lines to fractions of a point.
            QVERIFY2(std::abs(height - lines * ownLine) <= lines,
                qPrintable(
                    QStringLiteral("%1 lines %2 high, a line of the font %3").arg(lines).arg(height).arg(ownLine)));
        }
    }

    // The task editor and project management sheets share one frame: 480 to 640 wide, taking the
    // width the window offers, so 640 in any window at least 1180 wide.
    void bothEditorSheetsTakeTheWidthOffered_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QSize>("size");
        QTest::newRow("task editor, smallest window") << QStringLiteral("taskEditorSheet") << QSize(1180, 760);
        QTest::newRow("task editor") << QStringLiteral("taskEditorSheet") << QSize(1400, 900);
        QTest::newRow("project management, smallest window")
            << QStringLiteral("projectManagementSheet") << QSize(1180, 760);
        QTest::newRow("project management") << QStringLiteral("projectManagementSheet") << QSize(1400, 900);
    }
    void bothEditorSheetsTakeTheWidthOffered()
    {
        QFETCH(QString, sheet);
        QFETCH(QSize, size);
        RealWindow w;
        QVERIFY(w.load(size));
        if (sheet == QLatin1String("taskEditorSheet")) {
            QVERIFY(w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
        } else {
            w.model().tasksController()->presentProjectManagementSheet();
            w.settle();
        }
        QVERIFY(waitUntil([&] { return isShown(w.item(sheet)) && w.waitStill(w.item(sheet)); }));
        QCOMPARE(w.item(sheet)->width(), 640.0);
        const QRectF area = w.item(sheet)->mapRectToScene(QRectF(0, 0, 640, w.item(sheet)->height()));
        QCOMPARE(area.center().x(), size.width() / 2.0);
    }

    // A rounded control takes the pointer inside its rounded shape only: hovering or clicking in a
    // corner outside the curve neither lights it nor works it.
    void roundedControlsTakeThePointerInsideTheirShapeOnly_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("inside");
        // A sidebar row: the whole padded row, rounded with radius 16.
        QTest::newRow("sidebar row, top-left corner") << QStringLiteral("tasksRow") << QPointF(1, 1) << false;
        QTest::newRow("sidebar row, bottom-right corner") << QStringLiteral("tasksRow") << QPointF(-1, -1) << false;
        QTest::newRow("sidebar row, just inside the curve") << QStringLiteral("tasksRow") << QPointF(6, 6) << true;
        // A segment of the tasks view picker: rounded with radius 12.
        QTest::newRow("segment, top-left corner") << QStringLiteral("segment0") << QPointF(1, 1) << false;
        QTest::newRow("segment, just inside the curve") << QStringLiteral("segment0") << QPointF(5, 5) << true;
    }
    void roundedControlsTakeThePointerInsideTheirShapeOnly()
    {
        QFETCH(QString, control);
        QFETCH(QPointF, offset);
        QFETCH(bool, inside);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
        QQuickItem *target = nullptr;
        std::function<bool()> worked;
        if (control == QLatin1String("tasksRow")) {
            target = w.item(control);
            worked = [&] { return w.model().selection() == SidebarSelection::tasks(); };
        } else {
            QVERIFY(w.key(Qt::Key_2, Qt::ControlModifier));
            QVERIFY(waitUntil([&] { return isShown(w.item(control)) && w.waitStill(w.item(control)); }));
            target = w.item(control);
            worked = [&] { return target->property("isSelected").toBool(); };
        }
        QVERIFY(isShown(target) && w.waitStill(target));
        QVERIFY(!worked());
        const QPointF point = pointIn(target, offset.x(), offset.y());

        QVERIFY(w.input->moveTo(point));
        w.settle();
        QCOMPARE(target->property("isHovered").toBool(), inside);
        QVERIFY(w.input->click(point));
        w.settle();
        // A click that works the control does so at once; one that misses leaves it as it was.
        if (inside)
            QVERIFY(waitUntil(worked));
        else
            QVERIFY(!worked());
    }

    // A file staged for the message shows whole above the composer, at the window's least size too:
    // its chip, with its capsule's edge, lies inside the row that scrolls the chips and inside the
    // composer.
    void aStagedFileShowsWholeAboveTheComposer_data() { addWindowSizeRows(); }
    void aStagedFileShowsWholeAboveTheComposer()
    {
        QFETCH(QSize, size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("launch-notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Notes for the launch.\n");
        file.close();
        RealWindow w;
        QVERIFY(w.load(size));
        KavloAppModel &model = w.model();
        model.selectConversation(model.chat().conversations()->conversations().constFirst().id());
        w.settle(std::chrono::seconds(1));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        model.chatComposer()->importComposerAttachments({ QUrl::fromLocalFile(path) });
        w.settle(std::chrono::seconds(1));
        QQuickItem *chip = nullptr;
        QTRY_VERIFY(isShown(chip = w.item(QStringLiteral("draftChip"))));
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("shapes-staged-file"));
        QQuickItem *row = w.item(QStringLiteral("draftChips"));
        QVERIFY(row);
        // The capsule's rim reaches past the chip's own box.
        const QRectF chipArea = chip->mapRectToScene(chip->boundingRect()).adjusted(0, -1, 0, 1);
        const QRectF rowArea = row->mapRectToScene(row->boundingRect());
        QVERIFY2(rowArea.contains(chipArea),
            qPrintable(QStringLiteral("chip %1,%2 %3x%4 in a row %5,%6 %7x%8")
                           .arg(chipArea.x())
                           .arg(chipArea.y())
                           .arg(chipArea.width())
                           .arg(chipArea.height())
                           .arg(rowArea.x())
                           .arg(rowArea.y())
                           .arg(rowArea.width())
                           .arg(rowArea.height())));
        for (QQuickItem *it = row->parentItem(); it; it = it->parentItem()) {
            if (it->clip())
                QVERIFY2(it->mapRectToScene(it->boundingRect()).contains(chipArea), qPrintable(it->objectName()));
        }
    }
};

KAVLO_WINDOW_TEST(WindowShapesTest)

} // namespace WindowShapesSuite
#include "WindowShapesTest.moc"
