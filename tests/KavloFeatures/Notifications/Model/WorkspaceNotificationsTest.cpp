/*
 * Exercises the notification part of a workspace against a fake host: installed lists, live
 * events, local and remote read marks, stream pauses and opening by id. Changes reach the list
 * model, the unread view follows it, and a listChanged signal is expected for each real change.
 * Work started through the host runs in the fixture's task scope, so a test calls settle before it
 * looks at results or answers the next fake repository request. Where installing is only
 * preparation, the signal spy is cleared first so that the counts cover the step under test.
 */
#include "KavloFeatures/Notifications/Model/WorkspaceNotifications.h"

#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Notifications/Model/NotificationListModel.h"
#include "KavloFeatures/Notifications/Model/UnreadNotificationsModel.h"
#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace WorkspaceNotificationsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

struct Navigation {
    SearchResultDestination destination;
    QUuid workspaceID;
};

// The part over the chat tests' fake host (phase, open workspace, notification repository and its
// stream, toasts); navigation is recorded and its work runs in the fixture's own scope.
struct NotificationsFixture {
    // Member order matters from here down: the notifications part is built from the clock and
    // host, and its callbacks use the navigations and job scope, so these come first and are
    // destroyed after it. The spy needs the finished part and comes last.
    ManualClock clock { epoch + 1000s };
    FakeChatHost host;
    QUuid workspace = *host.workspaceID;
    QList<Navigation> navigations;
    TaskScope jobs;
    WorkspaceNotifications notifications {
        WorkspaceNotifications::Host {
            [this] { return host.notificationsSupported; },
            [this]() -> NotificationRepository & { return host.notificationRepository_; },
            [this]() -> LiveNotificationControls * { return host.liveNotifications ? &host.marker : nullptr; },
            [this](SearchResultDestination destination, QUuid workspaceID) -> QCoro::Task<bool> {
                navigations.append({ std::move(destination), workspaceID });
                co_return true;
            },
            [this](TaskHandle::Body body) { jobs.start(std::move(body)); },
        },
        host, clock, 2s
    };
    QSignalSpy listChanges { &notifications, &WorkspaceNotifications::listChanged };

    // Each call makes a new id, so two items with the same title are still different rows. All
    // share one creation time; a test that cares about order sets its own.
    NotificationItem item(const QString &title, bool unread = true,
        SearchResultDestination destination = SearchResultDestination::dashboard(),
        std::optional<QUuid> workspaceID = std::nullopt) const
    {
        return NotificationItem(QUuid::createUuid(), workspaceID.value_or(workspace), title, QString(),
            NotificationType::mention, unread, epoch, std::move(destination));
    }

    // Reads the model's rows in their order, so comparing titles checks sorting as well as
    // content.
    [[nodiscard]] QStringList titles() const
    {
        QStringList rows;
        for (const NotificationItem &row : notifications.list()->values())
            rows.append(row.title);
        return rows;
    }
};

class WorkspaceNotificationsTest final : public QObject {
    Q_OBJECT

private slots:
    // Each event changes one row of the open workspace's list and says so; anything else leaves
    // the list and its listeners alone.
    void anEventChangesTheOpenWorkspacesList_data()
    {
        // The changes column counts listChanged signals after the install, so a row with 0 proves
        // that ignored events stay silent too.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("changes");
        QTest::newRow("an upsert of the open workspace") << u"new"_s << QStringList { u"New"_s, u"Listed"_s } << 1;
        QTest::newRow("an upsert of the listed row") << u"update"_s << QStringList { u"Listed again"_s } << 1;
        QTest::newRow("another workspace's notification") << u"other"_s << QStringList { u"Listed"_s } << 0;
        QTest::newRow("a removal of the listed row") << u"remove"_s << QStringList {} << 1;
        QTest::newRow("a removal of an unknown row") << u"unknown"_s << QStringList { u"Listed"_s } << 0;
    }
    void anEventChangesTheOpenWorkspacesList()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, titles);
        QFETCH(int, changes);
        NotificationsFixture f;
        NotificationItem listed = f.item(u"Listed"_s);
        f.notifications.install({ listed });
        // Installing has already signalled once; without this every count would be one too high.
        f.listChanges.clear();

        NotificationItem newer = f.item(u"New"_s);
        // Sixty seconds newer than the listed item and also unread, so an upsert must place it
        // above, not append it.
        newer.createdAt = epoch + 60s;
        // The copy keeps the id, which makes the upsert replace the row instead of adding a second
        // one.
        NotificationItem again = listed;
        again.title = u"Listed again"_s;
        // All five events are built for each data row and one is picked by name. Every name in the
        // data table needs an entry, as the lookup below is dereferenced without a check.
        const QMap<QString, NotificationEvent> events {
            { u"new"_s, NotificationEvent::notificationUpserted(newer) },
            { u"update"_s, NotificationEvent::notificationUpserted(again) },
            { u"other"_s,
                NotificationEvent::notificationUpserted(
                    f.item(u"Elsewhere"_s, true, SearchResultDestination::dashboard(), QUuid::createUuid())) },
            { u"remove"_s, NotificationEvent::notificationRemoved(listed.id()) },
            { u"unknown"_s, NotificationEvent::notificationRemoved(QUuid::createUuid()) },
        };

        // Through the stream, as the backend delivers it.
        f.notifications.liveUpdates().start(f.workspace);
        // The subscription opens on a later turn; until then there is no stream to send the event
        // into.
        settle();
        QCOMPARE(f.host.notificationRepository_.eventStreams.size(), 1);
        f.host.notificationRepository_.eventStreams.last().yield(*events.constFind(event));
        settle();
        QCOMPARE(f.titles(), titles);
        QCOMPARE(f.listChanges.size(), changes);
    }

    void installingResetsTheListOnceAndTheUnreadViewFollows()
    {
        NotificationsFixture f;
        QSignalSpy resets(f.notifications.list(), &QAbstractItemModel::modelReset);
        f.notifications.install({ f.item(u"Read"_s, false), f.item(u"Unread"_s) });
        // Two rows arrive in a single model reset and a single signal, not one per row.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(f.listChanges.size(), 1);
        QCOMPARE(f.notifications.unread()->rowCount(), 1);

        // Installing an empty list over a filled one is a change like any other: both views empty
        // and listeners are told a second time.
        f.notifications.install({});
        QCOMPARE(f.notifications.list()->rowCount(), 0);
        QCOMPARE(f.notifications.unread()->rowCount(), 0);
        QCOMPARE(f.listChanges.size(), 2);
    }

    void aLocalReadMarkTellsOnlyWhenARowChanged()
    {
        NotificationsFixture f;
        const SearchResultDestination conversation = SearchResultDestination::conversation(QUuid::createUuid());
        f.notifications.install({ f.item(u"Mention"_s, true, conversation) });
        f.listChanges.clear();
        f.notifications.markReadLocally(conversation, f.workspace);
        QCOMPARE(f.listChanges.size(), 1);
        QCOMPARE(f.notifications.unread()->rowCount(), 0);
        // The row is already read, so the second mark changes nothing and the count stays at 1.
        f.notifications.markReadLocally(conversation, f.workspace);
        QCOMPARE(f.listChanges.size(), 1);
    }

    void markAllReadInstallsTheListFetchedAgain()
    {
        NotificationsFixture f;
        f.notifications.install({ f.item(u"Unread"_s) });
        f.listChanges.clear();
        f.notifications.readMarks().markAllRead();
        settle();
        // Marking and fetching are two requests in sequence. The list is asked for after the first
        // has been answered, so the gates are opened in this order with a settle between them.
        f.host.notificationRepository_.markAll.open({});
        settle();
        f.host.notificationRepository_.lists.open({ f.item(u"Read"_s, false) });
        settle();
        // The row titled Read exists only in the fetched answer, so its presence shows that the
        // old list was replaced and not just marked. The single signal below comes from that one
        // install.
        QCOMPARE(f.titles(), QStringList { u"Read"_s });
        QCOMPARE(f.notifications.unread()->rowCount(), 0);
        QCOMPARE(f.listChanges.size(), 1);
    }

    void theStreamsPauseIsTold()
    {
        NotificationsFixture f;
        QSignalSpy pauses(&f.notifications, &WorkspaceNotifications::pauseDetailChanged);
        f.notifications.liveUpdates().start(f.workspace);
        settle();
        // Ending the stream with an error makes its message the pause detail. A reset then removes
        // the detail and must signal too, or a view would go on showing the pause.
        f.host.notificationRepository_.eventStreams.last().finish(backendError(u"Socket closed."_s));
        settle();
        QCOMPARE(pauses.size(), 1);
        QCOMPARE(f.notifications.liveUpdates().pauseDetail(), std::optional<QString>(u"Socket closed."_s));
        f.notifications.liveUpdates().reset();
        QCOMPARE(pauses.size(), 2);
        QCOMPARE(f.notifications.liveUpdates().pauseDetail(), std::nullopt);
    }

    void openingByIdGoesToTheListedNotificationsDestination_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("opens");
        QTest::newRow("lower-case") << u"lower"_s << true;
        QTest::newRow("upper-case") << u"upper"_s << true;
        QTest::newRow("not listed") << u"unlisted"_s << false;
        QTest::newRow("not an id") << u"garbage"_s << false;
    }
    void openingByIdGoesToTheListedNotificationsDestination()
    {
        QFETCH(QString, spelling);
        QFETCH(bool, opens);
        NotificationsFixture f;
        // Differs from the open workspace, so the test can tell that navigation uses the
        // notification's own workspace.
        const QUuid elsewhere = QUuid::createUuid();
        const NotificationItem assigned
            = f.item(u"Task assigned"_s, true, SearchResultDestination::task(QUuid::createUuid()), elsewhere);
        f.notifications.install({ assigned });
        // Both spellings come from the same id, so the lookup must not depend on letter case. The
        // unlisted id is well formed but matches no row, while the last text is no id at all;
        // neither may navigate.
        const QString text = spelling == u"lower"_s ? uppercaseUUIDString(assigned.id()).toLower()
            : spelling == u"upper"_s                ? uppercaseUUIDString(assigned.id())
            : spelling == u"unlisted"_s             ? uppercaseUUIDString(QUuid::createUuid())
                                                    : u"not-a-uuid"_s;
        f.notifications.openNotification(text);
        QVERIFY(f.navigations.isEmpty()); // started on a later turn, not inside the call
        settle();
        QCOMPARE(f.navigations.size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(f.navigations.first().destination, assigned.destination);
            QCOMPARE(f.navigations.first().workspaceID, elsewhere);
        }
        QVERIFY(f.notifications.list()->values().first().isUnread); // opening does not read it
    }
};

KAVLO_TEST(WorkspaceNotificationsTest)

} // namespace WorkspaceNotificationsSuite
#include "WorkspaceNotificationsTest.moc"
