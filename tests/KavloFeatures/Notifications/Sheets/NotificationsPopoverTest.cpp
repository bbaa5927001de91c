// The notifications popover over a fake of the window's overlay model.

#include "tests/KavloFeatures/Notifications/Sheets/PopoverHost.h"
#include "tests/KavloFeatures/Support/SheetTestSupport.h"
#include "tests/support/KavloTest.h"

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
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:|[Bb]inding loop|QML|TypeError"))); }

    // With many unread notifications the rows scroll inside the window; the banner and "Mark all
    // read" stay on screen and work.
    void manyUnreadKeepMarkAllReadInsideTheWindow()
    {
        SheetWindow w;
        QVERIFY(w.load(popovertest::popoverQml, { { QStringLiteral("rows"), unreadRows(200) } }));
        QQuickItem *markAll = w.item(QStringLiteral("markAllReadButton"));
        QVERIFY(isShown(markAll));
        const QPointF bottom = markAll->mapToScene(QPointF(0, markAll->height()));
        QVERIFY2(bottom.y() <= w.window.height(), qPrintable(QString::number(bottom.y())));
        QVERIFY(isShown(w.item(QStringLiteral("liveUpdatesPausedBanner"))));
        QVERIFY(w.item(QStringLiteral("notificationRows"))->property("contentHeight").toReal()
            > w.item(QStringLiteral("notificationRows"))->height());

        QObject *fake = w.rootItem()->findChild<QObject *>(QStringLiteral("fakeOverlay"));
        w.click(markAll);
        QCOMPARE(fake->property("markedAllRead").toInt(), 1);
        w.click(QStringLiteral("retryLiveUpdatesButton"));
        QCOMPARE(fake->property("retries").toInt(), 1);
        w.click(QStringLiteral("notificationRow"));
        QCOMPARE(fake->property("opened").toString(), QStringLiteral("n0"));
        w.grab(QStringLiteral("popover-many"));
    }

    void nothingUnreadShowsTheCaughtUpTextAndNoButton()
    {
        SheetWindow w;
        QVERIFY(w.load(popovertest::popoverQml, { { QStringLiteral("rows"), unreadRows(0) } }));
        QVERIFY(isShown(w.item(QStringLiteral("allCaughtUp"))));
        QVERIFY(!isShown(w.item(QStringLiteral("markAllReadButton"))));
        QVERIFY(!isShown(w.item(QStringLiteral("notificationRows"))));
    }
};

KAVLO_TEST(NotificationsPopoverTest)

} // namespace NotificationsPopoverSuite
#include "NotificationsPopoverTest.moc"
