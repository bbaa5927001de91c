// The notifications popover over a fake of the window's overlay model.

#include "tests/KavloFeatures/Support/SheetTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace NotificationsPopoverSuite {

using namespace kavlo;
using namespace kavlo::sheettest;

namespace {

// The popover hangs under the bell at the top right of a window of the smallest size, bounded by
// the window as the overlay layer bounds it.
const QByteArray popoverQml = R"(
import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets
Item {
    id: host
    required property int unreadCount
    property bool paused: true
    KavloSceneBackgroundView { anchors.fill: parent }
    QtObject {
        id: fake
        objectName: "fakeOverlay"
        property var unreadNotifications: {
            const rows = [];
            for (let i = 0; i < host.unreadCount; ++i)
                rows.push({ id: "n" + i, title: "Ben mentioned you in #launch " + (i + 1),
                            body: "Can you check the release notes before the review?" });
            return rows;
        }
        property bool hasNotificationPause: host.paused
        property string notificationPauseDetail: "The notification stream ended unexpectedly. Kavlo retries automatically in a few seconds, or you can retry now."
        property string selectedWorkspaceName: "Acme"
        property int markedAllRead: 0
        property int retries: 0
        property string opened
        function markNotificationsRead() { markedAllRead += 1; }
        function retryNotificationLiveUpdates() { retries += 1; }
        function openNotification(id) { opened = id; }
    }
    NotificationsPopover {
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 48
        overlay: fake
        maximumHeight: host.height - 48 - 16
    }
}
)";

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
        QVERIFY(w.load(popoverQml, { { QStringLiteral("unreadCount"), 200 } }));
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
        QVERIFY(w.load(popoverQml, { { QStringLiteral("unreadCount"), 0 } }));
        QVERIFY(isShown(w.item(QStringLiteral("allCaughtUp"))));
        QVERIFY(!isShown(w.item(QStringLiteral("markAllReadButton"))));
        QVERIFY(!isShown(w.item(QStringLiteral("notificationRows"))));
    }
};

KAVLO_TEST(NotificationsPopoverTest)

} // namespace NotificationsPopoverSuite
#include "NotificationsPopoverTest.moc"
