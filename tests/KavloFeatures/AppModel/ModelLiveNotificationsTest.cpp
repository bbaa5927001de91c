// The open workspace's notifications over the live notification repository on the loopback
// backend, from the workspace load's list through the real stream: what the backend holds past the
// list's first page reaches the badge, and a catch-up read that fails shows nothing and loses nothing.

#include "KavloData/Supabase/Notifications/SupabaseNotificationRepository.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/ChatTablesDouble.h"
#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QTest>

#include <nlohmann/json.hpp>
#include <string>

namespace ModelLiveNotificationsSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

using RealtimeEvent = SupabaseConversationRealtimeStreamEvent;

std::string idText(const QUuid &id)
{
    return lowercaseUUIDString(id).toStdString();
}

//! A mention of the user in the open workspace, `id` minutes after 10:00.
nlohmann::json notificationRow(int id, bool isRead)
{
    return { { "id", idText(testID(id)) }, { "workspace_id", idText(Seed::kavloWorkspaceID) },
        { "user_id", idText(Seed::tovhalID) }, { "type", "mention" }, { "title", "Mentioned" },
        { "body", "in #design" }, { "destination_kind", "dashboard" }, { "is_read", isRead },
        { "created_at",
            QDateTime::fromString(QStringLiteral("2024-03-05T10:00:00Z"), Qt::ISODate)
                .addSecs(60 * id)
                .toString(Qt::ISODate)
                .toStdString() } };
}

// The preview's services around the live notification repository, its feed driven by the test:
// 250 notifications, the ten unread the oldest, so the list's first page holds them all and the
// newest 190 read ones.
struct LiveNotificationsModel {
    ChatDataCallFixture live;
    ChatTablesDouble tables { live.backend, Seed::tovhalID };
    std::shared_ptr<QList<AsyncStream<RealtimeEvent>::Continuation>> feeds
        = std::make_shared<QList<AsyncStream<RealtimeEvent>::Continuation>>();
    ModelHarness harness;

    LiveNotificationsModel()
    {
        for (int id = 1; id <= 250; ++id)
            tables.notifications.push_back(notificationRow(id, id > 10));
        auto open = [feeds = feeds](QUuid) {
            auto made = AsyncStream<RealtimeEvent>::makeStream();
            feeds->append(made.second);
            return std::move(made.first);
        };
        harness.notifications
            = std::make_shared<SupabaseNotificationRepository>(live.notifications, std::move(open), harness.clock);
    }

    ~LiveNotificationsModel() { harness.model.reset(); }

    [[nodiscard]] KavloAppModel &ready()
    {
        KavloAppModel &app = harness.make();
        harness.bootstrap();
        [&] { QTRY_COMPARE(app.appPhase(), KavloAppPhase::ready); }();
        [&] { QTRY_COMPARE(feeds->size(), 1); }();
        return app;
    }

    [[nodiscard]] qsizetype listReads() const
    {
        return live.backend.requests("GET", QStringLiteral("/rest/v1/notifications")).size();
    }
};

} // namespace

class ModelLiveNotificationsTest : public QObject {
    Q_OBJECT

private slots:
    // While the feed is down, one of the old unread notifications is read on another device and
    // sorts past the first page, another is removed there: once the feed joins again, the badge
    // counts what the backend holds, the read one still listed, as read, and the removed one gone.
    void theBadgeIsTheBackendsPastTheFirstPage()
    {
        LiveNotificationsModel model;
        KavloAppModel &app = model.ready();
        WorkspaceNotifications &notifications = *app.workspaceNotifications();
        QCOMPARE(notifications.list()->rowCount(), 200);
        QCOMPARE(notifications.list()->unreadCount(), 10);
        model.feeds->constLast().yield(RealtimeEvent::connected());
        QTRY_COMPARE(model.listReads(), 2);

        model.feeds->constLast().yield(RealtimeEvent::disconnected(QStringLiteral("gone")));
        model.tables.notifications.at(2)["is_read"] = true;
        model.tables.notifications.erase(model.tables.notifications.begin() + 4);
        model.feeds->constLast().yield(RealtimeEvent::connected());
        QTRY_COMPARE(notifications.list()->unreadCount(), 8);
        QVERIFY(notifications.list()->indexOfID(testID(5)) < 0);
        const qsizetype read = notifications.list()->indexOfID(testID(3));
        QVERIFY(read >= 0);
        QVERIFY(!notifications.list()->at(read).isUnread);
        QVERIFY(!notifications.liveUpdates().pauseDetail());
    }

    // The notification list cannot be read as the feed joins again: the window shows no banner and
    // the stream goes on; its own retry reads what was stored meanwhile once the backend answers.
    void aFailedCatchUpShowsNothingAndLosesNothing()
    {
        LiveNotificationsModel model;
        KavloAppModel &app = model.ready();
        WorkspaceNotifications &notifications = *app.workspaceNotifications();
        model.feeds->constLast().yield(RealtimeEvent::connected());
        QTRY_COMPARE(model.listReads(), 2);

        model.feeds->constLast().yield(RealtimeEvent::disconnected(QStringLiteral("gone")));
        model.tables.failNotificationReads = true;
        model.tables.notifications.push_back(notificationRow(300, false));
        model.feeds->constLast().yield(RealtimeEvent::connected());
        QTRY_COMPARE(model.listReads(), 3);
        // The failure in, the stream waits for its retry; were it ended, the banner would show at
        // once and a new stream open after the model's 2 s.
        for (int turn = 0; turn < 20; ++turn) {
            model.harness.clock->advance(std::chrono::milliseconds(100));
            runPendingTurns();
            QVERIFY(!notifications.liveUpdates().pauseDetail());
        }
        QCOMPARE(model.feeds->size(), 1);
        model.tables.failNotificationReads = false;
        QTRY_VERIFY((model.harness.clock->advance(std::chrono::milliseconds(500)), runPendingTurns(),
            notifications.list()->indexOfID(testID(300)) >= 0));
        QCOMPARE(notifications.list()->unreadCount(), 11);
        QVERIFY(!notifications.liveUpdates().pauseDetail());
        QCOMPARE(model.feeds->size(), 1);
    }
};

KAVLO_TEST(ModelLiveNotificationsTest)

} // namespace ModelLiveNotificationsSuite

#include "ModelLiveNotificationsTest.moc"
