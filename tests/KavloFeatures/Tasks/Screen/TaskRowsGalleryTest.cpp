/*
 * Renders a task list row and a board card from one set of texts, in light and dark mode, and
 * checks both the item tree and the grabbed picture. The data function supplies empty, typical,
 * long and unbroken texts; the test puts them in a property map that the scene binds to and waits
 * for a frame before measuring. Every field is then checked for its text, visibility, truncation,
 * bounds and pixels. Afterwards the fields are compared with one another for overlap, vertical
 * order and spacing.
 */
#include "KavloFeatures/Tasks/Screen/KavloTasksScreen.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"

#include <QImage>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QTest>

namespace TaskRowsGallerySuite {

using namespace kavlo;
using namespace kavlo::testing;
using namespace Qt::StringLiterals;

namespace {

// A list row and a board card as the tasks screen lays them out (the card 270 wide), filled from
// one set of texts.
const QByteArray gallery = R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    required property var model
    Column {
        x: 24; y: 24
        spacing: 24
        KavloTaskRow {
            objectName: "row"
            width: 460
            title: model.title
            meta: model.detail
            trailing: model.status
        }
        KavloTaskCard {
            objectName: "card"
            width: 270
            title: model.title
            detail: model.detail
            status: model.status
            priority: model.priority
            dueText: model.hasDue ? model.dueText : undefined
            assignee: model.assignee
            attachmentCount: model.attachmentCount
        }
    }
}
)";

const QString longTitle = u"Write the release notes for the beta, collect every sign-off from design, "
                          "engineering and support, and publish them before the Friday launch review"_s;
// There is no space to wrap at, so the text has to break elsewhere to stay inside its surface.
const QString longWord = u"Supercalifragilisticexpialidocious-release-checklist-with-no-spaces-at-all"_s;
// Twelve times 42 characters make 504, which is more than three lines of a 270 wide card can hold.
const QString longDetail = u"Collect the sign-offs and ship the notes. "_s.repeated(12);

// Scene coordinates let items with different parents be compared. inkWithin() also uses these
// rectangles as pixel positions, which presumes one image pixel for each scene unit.
QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Something is drawn in the rectangle: its lightest and darkest pixels differ as a glyph's stroke
// differs from the surface behind it.
bool inkWithin(const QImage &image, const QRectF &rect)
{
    // Rounds outwards to whole pixels and clips to the image, so image.pixel() is never asked for
    // a point outside it.
    const QRect area = rect.toAlignedRect().intersected(image.rect());
    // The two start at opposite ends so that the first pixel sets both. If the clipped area is
    // empty they stay there, and 0 - 255 = -255 counts as no ink.
    int darkest = 255;
    int lightest = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int level = qGray(image.pixel(x, y));
            darkest = std::min(darkest, level);
            lightest = std::max(lightest, level);
        }
    }
    // A flat surface of level 250 gives 0 and fails; strokes of level 120 on it give 130 and pass.
    // The margin of 60 keeps slight shading from counting as text.
    return lightest - darkest >= 60;
}

} // namespace

class TaskRowsGalleryTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, so every row starts with a new engine on which the tasks screen
    // has been set up.
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        initializeKavloTasksScreen(*engine);
    }
    // The test's ScreenWindow is a local and is gone by the time this runs, so the engine outlives
    // the scene that uses it.
    void cleanup() { engine.reset(); }

    // Each field the row and the card show is drawn with its text whole (wrapped, never cut), inside
    // its surface, except the card's detail, which stops after three lines; the card's count and
    // due date show only when there are some.
    void rowsAndCardsDrawEveryField_data()
    {
        // The column names and types must match the QFETCH lines in the test, which look them up
        // by name.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("dueText");
        QTest::addColumn<QString>("assignee");
        QTest::addColumn<int>("attachmentCount");
        // Four kinds of text in two modes give eight rows. The mode is part of the tag, which
        // keeps the tags, and the picture names made from them, distinct.
        for (const QString &mode : { u"light"_s, u"dark"_s }) {
            // With no text and no count, this row checks that the fields stay empty and that the
            // count and due date are hidden.
            QTest::addRow("empty %s", qPrintable(mode))
                << mode << QString() << QString() << QString() << QString() << QString() << QString() << 0;
            QTest::addRow("typical %s", qPrintable(mode))
                << mode << u"Fix the sign-in crash"_s << u"Happens after a password reset."_s << u"In Progress"_s
                << u"High"_s << u"Mar 12, 2026"_s << u"Ben Ito"_s << 1;
            QTest::addRow("long %s", qPrintable(mode))
                << mode << longTitle << longDetail << u"In Progress"_s << u"Urgent"_s
                << u"Wednesday, September 30, 2026"_s << u"Maximiliane Alexandra von Hohenberg-Castellanos"_s << 120;
            // The long word serves as title, detail and assignee. The due date is left out, so
            // this row also covers a filled card without one.
            QTest::addRow("one long word %s", qPrintable(mode))
                << mode << longWord << longWord << u"Review"_s << u"Low"_s << QString() << longWord << 0;
        }
    }
    void rowsAndCardsDrawEveryField()
    {
        QFETCH(QString, mode);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(QString, status);
        QFETCH(QString, priority);
        QFETCH(QString, dueText);
        QFETCH(QString, assignee);
        QFETCH(int, attachmentCount);
        // Declared before the screen so that it is destroyed after the scene bound to it.
        QQmlPropertyMap texts;
        texts.insert(u"title"_s, title);
        texts.insert(u"detail"_s, detail);
        texts.insert(u"status"_s, status);
        texts.insert(u"priority"_s, priority);
        // The scene reads this flag to pass undefined, not an empty string, as the card's due text
        // when there is no date.
        texts.insert(u"hasDue"_s, !dueText.isEmpty());
        texts.insert(u"dueText"_s, dueText);
        texts.insert(u"assignee"_s, assignee);
        texts.insert(u"attachmentCount"_s, attachmentCount);
        // The row starts at 24 and is 460 wide, so it ends at 484 and fits the 540 wide window.
        ScreenWindow screen(*engine, gallery, &texts, { 540, 980 }, mode);
        QVERIFY(screen.exposed);
        QQuickItem *row = screen.find(u"row"_s);
        QQuickItem *card = screen.find(u"card"_s);
        QVERIFY(row && card);
        // Positions, line counts and the picture are read from here on, so a frame has to be
        // finished first.
        QVERIFY(kavlo::test::waitForFrame(&screen.window));
        // Makes the tag fit for a picture name: "one long word dark" becomes "one-long-word-dark".
        const QString name = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-');
        const QImage shot = QImage(screen.grab(u"gallery-task-row-card-%1"_s.arg(name)));
        QVERIFY(!shot.isNull());

        // A field: its text as given, wrapped within its surface and never cut (unless it may be),
        // and drawn when there is any.
        const auto checkField
            = [&](QQuickItem *surface, const QString &field, const QString &expected, bool mayBeCut) -> QByteArray {
            // The lambda returns a message, empty for success, and the caller turns it into a
            // failure. A QVERIFY in here would leave the lambda and not the test.
            auto *text = qobject_cast<QQuickItem *>(ScreenWindow::findIn(surface, field));
            if (!text)
                return "no " + field.toUtf8();
            // Compared before the check for empty text, so a field that should be empty but shows
            // something is still caught.
            if (text->property("text").toString() != expected)
                return field.toUtf8() + " reads " + text->property("text").toString().toUtf8();
            // An empty field has nothing to see, so visibility, bounds and ink are not asked of
            // it.
            if (expected.isEmpty())
                return {};
            if (!text->isVisible())
                return field.toUtf8() + " is not shown";
            if (!mayBeCut && text->property("truncated").toBool())
                return field.toUtf8() + " is cut";
            const QRectF drawn = sceneRect(text);
            if (!sceneRect(surface).contains(drawn))
                return field.toUtf8() + " runs outside its surface";
            // The properties can all be right while nothing can be seen, for example with text in
            // the colour of its surface; the pixels show that.
            if (!inkWithin(shot, drawn))
                return field.toUtf8() + " is not drawn";
            return {};
        };
        // One expected field: the surface it is looked up in, its object name, its text, and
        // whether it may end in a cut.
        struct Field {
            QQuickItem *surface;
            QString name;
            QString expected;
            bool mayBeCut;
        };
        // The card shows status and priority in capitals while the row keeps the status as given:
        // "IN PROGRESS" on the card, "In Progress" in the row.
        QList<Field> fields { { row, u"taskRowTitle"_s, title, false }, { row, u"taskRowMeta"_s, detail, false },
            { row, u"taskRowTrailing"_s, status, false }, { card, u"taskCardStatus"_s, status.toUpper(), false },
            { card, u"taskCardPriority"_s, priority.toUpper(), false }, { card, u"taskCardTitle"_s, title, false },
            { card, u"taskCardDetail"_s, detail, true }, { card, u"taskCardAssignee"_s, assignee, false } };
        // Added only when the card shows them, as checkField() would report a hidden field with
        // text as not shown.
        if (attachmentCount >= 1)
            fields.append({ card, u"taskCardAttachmentCount"_s, QString::number(attachmentCount), false });
        if (!dueText.isEmpty())
            fields.append({ card, u"taskCardDueText"_s, dueText, false });
        for (const Field &field : fields) {
            const QByteArray failure = checkField(field.surface, field.name, field.expected, field.mayBeCut);
            QVERIFY2(failure.isEmpty(), failure.constData());
        }

        // The fields stand apart: nothing is drawn over anything else.
        const auto rectOf = [](QQuickItem *surface, const QString &name) {
            // sceneRect() dereferences the item, so the name must exist. For the listed fields the
            // loop above has already made sure of that.
            return sceneRect(qobject_cast<QQuickItem *>(ScreenWindow::findIn(surface, name)));
        };
        // An empty field yields an empty rectangle and so drops out of the overlap check, wherever
        // its item lies.
        const auto drawnRectOf = [&](const Field &field) {
            return field.expected.isEmpty() ? QRectF() : rectOf(field.surface, field.name);
        };
        // Starting the second index after the first compares each pair once and never a field with
        // itself. The typical row has ten fields and so 45 pairs.
        for (qsizetype first = 0; first < fields.size(); ++first) {
            for (qsizetype second = first + 1; second < fields.size(); ++second) {
                const QRectF a = drawnRectOf(fields.at(first));
                const QRectF b = drawnRectOf(fields.at(second));
                // Rectangles that merely share an edge do not intersect, so fields may touch.
                QVERIFY2(a.isEmpty() || b.isEmpty() || !a.intersects(b),
                    qPrintable(fields.at(first).name + u" over "_s + fields.at(second).name));
            }
        }
        // Top to bottom: the card's status row, title, detail, then its meta row.
        QVERIFY(rectOf(card, u"taskCardStatus"_s).bottom() <= rectOf(card, u"taskCardTitle"_s).top());
        QVERIFY(rectOf(card, u"taskCardPriority"_s).bottom() <= rectOf(card, u"taskCardTitle"_s).top());
        QVERIFY(rectOf(card, u"taskCardTitle"_s).bottom() <= rectOf(card, u"taskCardDetail"_s).top());
        // Strictly less here, unlike the checks above: some space has to remain between the detail
        // and the meta row.
        QVERIFY(rectOf(card, u"taskCardDetail"_s).bottom() < rectOf(card, u"taskCardMeta"_s).top());
        QVERIFY(rectOf(row, u"taskRowTitle"_s).bottom() <= rectOf(row, u"taskRowMeta"_s).top());
        // The row's texts keep a space of 8 at least, with the row's spacing of 16 on either side of
        // it, before the note at the trailing edge (an empty note leaves them the row).
        for (const QString &text : { u"taskRowTitle"_s, u"taskRowMeta"_s }) {
            // The 40 is 16 + 8 + 16, and the 0.5 allows for fractional positions. With the
            // trailing note starting at 400, a text may reach 360.5.
            if (!status.isEmpty())
                QVERIFY2(
                    rectOf(row, text).right() + 40 <= rectOf(row, u"taskRowTrailing"_s).left() + 0.5, qPrintable(text));
        }

        // Only the card's detail has a line limit: three lines.
        auto *cardDetail = qobject_cast<QQuickItem *>(ScreenWindow::findIn(card, u"taskCardDetail"_s));
        QVERIFY(cardDetail->property("lineCount").toInt() <= 3);
        // Of the test texts, this is the one required to overflow. For the others the limit of
        // three lines is checked but not whether they reach it.
        if (detail == longDetail)
            QVERIFY(cardDetail->property("truncated").toBool() && cardDetail->property("lineCount").toInt() == 3);

        // The whole group is checked in both directions, so it must be hidden at a count of 0 and
        // not just lack a number.
        auto *attachments = qobject_cast<QQuickItem *>(ScreenWindow::findIn(card, u"taskCardAttachments"_s));
        QCOMPARE(attachments->isVisible(), attachmentCount >= 1);
        auto *due = qobject_cast<QQuickItem *>(ScreenWindow::findIn(card, u"taskCardDue"_s));
        QCOMPARE(due->isVisible(), !dueText.isEmpty());
    }

private:
    std::unique_ptr<QQmlEngine> engine;
};

KAVLO_TEST(TaskRowsGalleryTest)

} // namespace TaskRowsGallerySuite
#include "TaskRowsGalleryTest.moc"
