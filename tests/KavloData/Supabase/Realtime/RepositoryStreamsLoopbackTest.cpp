// The task and notification streams end to end, over the transport each repository opens for
// itself against the loopback WebSocket double: the channel joins the repository's tables, and a
// row change sent by the backend reaches the consumer as an event.

#include "KavloData/Supabase/Notifications/SupabaseNotificationRepository.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskRepository.h"
#include "tests/KavloData/Supabase/Realtime/RealtimeFeedDouble.h"
#include "tests/KavloData/Supabase/Realtime/RealtimeTestSupport.h"
#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

#include <chrono>

namespace RepositoryStreamsLoopbackSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

//! The tables the join frame subscribes to, in order, each filtered on workspace 1.
QStringList joinedTables(const QByteArray &joinFrame)
{
    const nlohmann::json frame = parseFrame(joinFrame);
    QStringList tables;
    for (const nlohmann::json &entry : frame.at("payload").at("config").at("postgres_changes")) {
        if (entry.value("filter", std::string()) != "workspace_id=eq." + rowID(1))
            return { u"unfiltered"_s };
        tables.append(QString::fromStdString(entry.at("table").get<std::string>()));
    }
    return tables;
}

} // namespace

class RepositoryStreamsLoopbackTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void taskRowChangeArrivesAsUpsert()
    {
        ChatDataCallFixture fixture;
        nlohmann::json task = taskRowJSON(5, 1, 3);
        auto &tasks = fixture.backend.on("GET", "/rest/v1/tasks").reply(200, rowsAnswer({ task }));
        fixture.backend.on("GET", "/rest/v1/task_subtasks").reply(200, "[]");
        SupabaseTaskRepository repository(fixture.tasks, {}, { 15, 60, 2 }, fixture.clock);
        StreamConsumer<TaskEvent> consumer(repository.taskEvents(testID(1)));

        QVERIFY(fixture.backend.waitForWebSockets(1));
        QVERIFY(fixture.backend.waitForWebSocketBinaryFrames(0, 2));
        QCOMPARE(joinedTables(fixture.backend.webSocketBinaryFrames(0).at(1)),
            (QStringList { u"tasks"_s, u"task_subtasks"_s, u"task_attachments"_s, u"task_activity_events"_s }));
        fixture.backend.sendBinary(0, joinOkFrame());
        // The catch-up poll after joining.
        QVERIFY(eventually([&] { return tasks.requestCount() == 2; }));

        settle();

        task["title"] = "Ship today";
        tasks.reply(200, rowsAnswer({ task }));
        fixture.backend.sendBinary(0, postgresChangeFrame("tasks", "UPDATE", task));
        // The change opens a 120 ms batch window once the frame has made its way through the
        // transport, however many event-loop turns that takes; the transport's own timers come and
        // go meanwhile, so the test waits for a sleeper due within the window. Moving the clock
        // blindly instead would also run the heartbeat into a reconnect, whose catch-up poll would
        // then answer in place of the change.
        QVERIFY(eventually([&] {
            const std::optional<Timestamp> wake = fixture.clock->nextWakeTime();
            return wake && *wake <= fixture.clock->now() + 120ms;
        }));
        fixture.clock->advance(120ms);
        QVERIFY(eventually([&] { return consumer.record->elements.size() == 1; }));
        const TaskEvent event = consumer.record->elements.first();
        QCOMPARE(event.kind(), TaskEvent::Kind::taskUpserted);
        QCOMPARE(event.task().title, u"Ship today"_s);
        QCOMPARE(tasks.requests().last().queryItemValue(u"id"), u"eq."_s + filterID(5));
    }

    void notificationRowChangeArrivesAsUpsert()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/auth/v1/user")
            .reply(ScriptedResponse::json(200,
                jsonBytes({ { "id", rowID(4) }, { "email", "ada@example.com" },
                    { "email_confirmed_at", "2024-01-01T00:00:00Z" } })));
        SupabaseNotificationRepository repository(fixture.notifications, {}, fixture.clock);
        StreamConsumer<NotificationEvent> consumer(repository.notificationEvents(testID(1)));

        QVERIFY(fixture.backend.waitForWebSockets(1));
        QVERIFY(fixture.backend.waitForWebSocketBinaryFrames(0, 2));
        QCOMPARE(joinedTables(fixture.backend.webSocketBinaryFrames(0).at(1)), QStringList { u"notifications"_s });
        fixture.backend.sendBinary(0, joinOkFrame());
        const nlohmann::json row { { "id", rowID(61) }, { "workspace_id", rowID(1) }, { "user_id", rowID(4) },
            { "type", "thread_reply" }, { "title", " Reply " }, { "destination_kind", "conversation" },
            { "destination_id", rowID(20) }, { "is_read", false }, { "created_at", "2024-03-05T14:07:09Z" } };
        fixture.backend.sendBinary(0, postgresChangeFrame("notifications", "INSERT", row));

        QVERIFY(eventually([&] { return consumer.record->elements.size() == 1; }));
        const std::optional<NotificationItem> item = consumer.record->elements.first().notification();
        QVERIFY(item);
        QCOMPARE(item->id(), testID(61));
        QCOMPARE(item->type, NotificationType::threadReply);
        QCOMPARE(item->title, u"Reply"_s);
        QCOMPARE(item->destination, SearchResultDestination::conversation(testID(20)));
        QVERIFY(item->isUnread);
    }
};

KAVLO_TEST(RepositoryStreamsLoopbackTest)

} // namespace RepositoryStreamsLoopbackSuite
#include "RepositoryStreamsLoopbackTest.moc"
