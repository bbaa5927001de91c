/*
 * Checks how a local read mark changes a plain list of notifications. One list holds four unread
 * items that differ in workspace and destination; it is sorted, marked for one destination in one
 * workspace, then probed through the unread query and its new order.
 */
#include "KavloFeatures/Notifications/Model/NotificationReadState.h"

#include "KavloData/Supabase/Support/SupabaseOrderings.h"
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
        // Two items match both destination and workspace; the third differs in workspace, the last
        // in destination. Either one changing would mean a filter was lost.
        QList<NotificationItem> list { item(a, ws, true, 9, destination), item(b, ws, true, 8, destination),
            item(elsewhere, other, true, 7, destination), item(dashboard, ws, true, 1) };
        sortNotifications(list);
        QVERIFY(hasUnreadNotification(list, destination, ws));
        QVERIFY(markNotificationsReadLocally(list, destination, ws));
        QVERIFY(!hasUnreadNotification(list, destination, ws));
        QVERIFY(hasUnreadNotification(list, destination, other));
        // Marking also reorders: unread rows come first, newest first within each group. The times
        // 9, 8, 7, 1 thus become 7, 1 (still unread), then 9, 8 (now read).
        QCOMPARE(ids(list), (QList<QUuid> { elsewhere, dashboard, a, b }));
        // Nothing matching is unread any more, so a repeated mark reports no change.
        QVERIFY(!markNotificationsReadLocally(list, destination, ws));
    }
};

KAVLO_TEST(NotificationReadStateTest)

} // namespace NotificationReadStateSuite
#include "NotificationReadStateTest.moc"
