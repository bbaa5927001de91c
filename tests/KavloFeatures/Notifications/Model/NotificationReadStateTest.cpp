#include "KavloFeatures/Notifications/Model/NotificationReadState.h"

#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace NotificationReadStateSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

NotificationItem item(const QUuid &id, const QUuid &workspace, bool unread, double seconds,
    SearchResultDestination destination = SearchResultDestination::dashboard())
{
    return NotificationItem(id, workspace, QStringLiteral("t"), QStringLiteral("b"), NotificationType::mention, unread,
        at(seconds), destination);
}

QList<QUuid> ids(const QList<NotificationItem> &items)
{
    QList<QUuid> out;
    for (const NotificationItem &i : items)
        out.append(i.id());
    return out;
}

} // namespace

class NotificationReadStateTest final : public QObject {
    Q_OBJECT

private slots:
    void unreadFirstThenNewerThenId()
    {
        const QUuid ws = QUuid::createUuid();
        const QUuid low { 0x10000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        const QUuid high { 0xF0000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        const QUuid readNew = QUuid::createUuid();
        const QUuid unreadOld = QUuid::createUuid();
        const QList<NotificationItem> sorted = sortedNotifications({ item(readNew, ws, false, 9),
            item(high, ws, true, 5), item(unreadOld, ws, true, 1), item(low, ws, true, 5) });
        QCOMPARE(ids(sorted), (QList<QUuid> { low, high, unreadOld, readNew }));
    }

    void markingReadTouchesOnlyTheDestinationInTheWorkspace()
    {
        const QUuid ws = QUuid::createUuid();
        const QUuid other = QUuid::createUuid();
        const QUuid conversationID = QUuid::createUuid();
        const auto destination = SearchResultDestination::conversation(conversationID);
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        const QUuid elsewhere = QUuid::createUuid();
        const QUuid dashboard = QUuid::createUuid();
        QList<NotificationItem> list
            = sortedNotifications({ item(a, ws, true, 9, destination), item(b, ws, true, 8, destination),
                item(elsewhere, other, true, 7, destination), item(dashboard, ws, true, 1) });
        QVERIFY(hasUnreadNotification(list, destination, ws));
        QVERIFY(markNotificationsReadLocally(list, destination, ws));
        QVERIFY(!hasUnreadNotification(list, destination, ws));
        QVERIFY(hasUnreadNotification(list, destination, other));
        QCOMPARE(ids(list), (QList<QUuid> { elsewhere, dashboard, a, b }));
        QVERIFY(!markNotificationsReadLocally(list, destination, ws));
    }
};

KAVLO_TEST(NotificationReadStateTest)

} // namespace NotificationReadStateSuite
#include "NotificationReadStateTest.moc"
