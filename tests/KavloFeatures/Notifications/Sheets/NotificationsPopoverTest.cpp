// The notifications popover over a fake of the window's overlay model.

#include "tests/KavloFeatures/Notifications/Sheets/PopoverHost.h"
#include "tests/KavloFeatures/Support/SheetTestSupport.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QTest>

namespace NotificationsPopoverSuite {

using namespace kavlo;
using namespace kavlo::sheettest;

namespace {

// Many unread rows, as a busy workspace has them.
QVariantList unreadRows(int count)
{
    QVariantList rows;
    for (int i = 0; i < count; ++i) {
        // Ids count from 0 and titles from 1, so the first row has id n0 and a title ending in 1.
        rows.append(popovertest::notificationRow(QStringLiteral("n%1").arg(i),
            QStringLiteral("Ben mentioned you in #launch %1").arg(i + 1),
            QStringLiteral("Can you check the release notes before the review?")));
    }
    return rows;
}

} // namespace

class NotificationsPopoverTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest drops this setting after each test function, so it is made again before every one. A
    // QML warning then fails the test instead of just being logged.
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    // With many unread notifications the rows scroll inside the window; the banner and "Mark all
    // read" stay on screen and work.
    void manyUnreadKeepMarkAllReadInsideTheWindow()
    {
        SheetWindow w;
        QVERIFY(w.load(popovertest::popoverQml, { { QStringLiteral("rows"), unreadRows(200) } }));
        QQuickItem *markAll = w.item(QStringLiteral("markAllReadButton"));
        QVERIFY(isShown(markAll));
        // The button's lower edge in scene coordinates, which can be compared with the window
        // height. A list that grew with its 200 rows would push it past the window.
        const QPointF bottom = markAll->mapToScene(QPointF(0, markAll->height()));
        QVERIFY2(bottom.y() <= w.window.height(), qPrintable(QString::number(bottom.y())));
        QVERIFY(isShown(w.item(QStringLiteral("liveUpdatesPausedBanner"))));
        // Content taller than the view means that the rows scroll, rather than being squeezed or
        // stretching the popover.
        QVERIFY(w.item(QStringLiteral("notificationRows"))->property("contentHeight").toReal()
            > w.item(QStringLiteral("notificationRows"))->height());

        // The fake overlay counts or stores what the popover asks of it, so each click below is
        // checked by its effect on the model and not by looks.
        QObject *fake = w.rootItem()->findChild<QObject *>(QStringLiteral("fakeOverlay"));
        w.click(markAll);
        QCOMPARE(fake->property("markedAllRead").toInt(), 1);
        w.click(QStringLiteral("retryLiveUpdatesButton"));
        QCOMPARE(fake->property("retries").toInt(), 1);
        // Clicking the first row must pass that row's own id, n0, to the model.
        w.click(QStringLiteral("notificationRow"));
        QCOMPARE(fake->property("opened").toString(), QStringLiteral("n0"));
        w.grab(QStringLiteral("popover-many"));
    }

    // A row's texts take the column's whole width, as the banner and "Mark all read" do: the row is
    // padded 6 above and below, not at its sides.
    void rowsArePaddedAboveAndBelowOnly()
    {
        SheetWindow w;
        QVERIFY(w.load(popovertest::popoverQml, { { QStringLiteral("rows"), unreadRows(3) } }));
        // Positions are measured below, so a frame has to be drawn first for the layout to be
        // final.
        QVERIFY(test::waitForFrame(&w.window));
        QQuickItem *markAll = w.item(QStringLiteral("markAllReadButton"));
        QQuickItem *banner = w.item(QStringLiteral("liveUpdatesPausedBanner"));
        QQuickItem *row = w.item(QStringLiteral("notificationRow"));
        QVERIFY(isShown(markAll) && isShown(banner) && isShown(row));
        // The column's left edge is taken from the button and its right edge from the banner. The
        // banner's own left edge is then checked against the button's, so both describe the same
        // column.
        const qreal columnLeft = markAll->mapToScene(QPointF(0, 0)).x();
        const qreal columnRight = banner->mapToScene(QPointF(banner->width(), 0)).x();
        QCOMPARE(banner->mapToScene(QPointF(0, 0)).x(), columnLeft);
        const QRectF rowArea = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        for (const QString &name : { QStringLiteral("notificationTitle"), QStringLiteral("notificationBody") }) {
            QQuickItem *text = findItem(row, name);
            QVERIFY2(text, qPrintable(name));
            const QRectF area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            // Equal edges on both sides leave no room for side padding in the row.
            QCOMPARE(area.left(), columnLeft);
            QCOMPARE(area.right(), columnRight);
        }
        const QQuickItem *title = findItem(row, QStringLiteral("notificationTitle"));
        const QQuickItem *body = findItem(row, QStringLiteral("notificationBody"));
        // The upper padding is measured from the row's top to the title, the lower from the body's
        // end to the row's bottom. Exact values fail if either text gains a margin of its own.
        QCOMPARE(title->mapToScene(QPointF(0, 0)).y() - rowArea.top(), 6.0);
        QCOMPARE(rowArea.bottom() - body->mapToScene(QPointF(0, body->height())).y(), 6.0);
    }

    void nothingUnreadShowsTheCaughtUpTextAndNoButton()
    {
        SheetWindow w;
        // A count of 0 gives an empty list, so the caught-up text has to replace the button and
        // the rows together.
        QVERIFY(w.load(popovertest::popoverQml, { { QStringLiteral("rows"), unreadRows(0) } }));
        QVERIFY(isShown(w.item(QStringLiteral("allCaughtUp"))));
        QVERIFY(!isShown(w.item(QStringLiteral("markAllReadButton"))));
        QVERIFY(!isShown(w.item(QStringLiteral("notificationRows"))));
    }
};

KAVLO_TEST(NotificationsPopoverTest)

} // namespace NotificationsPopoverSuite
#include "NotificationsPopoverTest.moc"
