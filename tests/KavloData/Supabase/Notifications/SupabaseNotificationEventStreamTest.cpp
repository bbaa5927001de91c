// The live notification stream over an in-memory realtime feed: which row changes become events
// (the workspace and the signed-in user, both record forms, undecodable records dropped), that an
// outage ends nothing, and how the stream ends with its user read or its feed.

#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Notifications/SupabaseNotificationRepository.h"
#include "tests/KavloData/Supabase/Realtime/RealtimeFeedDouble.h"
#include "tests/support/ChatTablesDouble.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QDateTime>
#include <QTest>

#include <algorithm>

namespace SupabaseNotificationEventStreamSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using RealtimeEvent = SupabaseConversationRealtimeStreamEvent;
using EventType = SupabaseRealtimePostgresChangeEventType;

// Checks how realtime row changes and repeated list reads turn into notification events for one
// user in one workspace. The table-driven test calls the static conversion directly; the others
// build a repository over a scripted backend and a feed double, and a consumer records what the
// stream delivers. A test waits until the feed has been opened before it sends anything, since the
// stream reads the user first. Where retries matter, the fixture's clock is moved by hand, so
// waits are exact. Events are compared as short strings, in order.
constexpr int signedInUser = 4;

//! The auth user answer for `testID(signedInUser)`.
QByteArray authUserJSON()
{
    // The id has to be that of `signedInUser`: the stream learns from this answer whose changes to
    // let through.
    return jsonBytes({ { "id", rowID(signedInUser) }, { "email", "ada@example.com" },
        { "email_confirmed_at", "2024-01-01T00:00:00Z" } });
}

// The defaults make an unread row that belongs to the signed-in user in workspace 1, so a test
// names only what differs. The creation time is the same for every id; tests that depend on the
// order of the list replace it.
nlohmann::json notificationJSON(int id, int workspace = 1, int user = signedInUser, bool isRead = false)
{
    return { { "id", rowID(id) }, { "workspace_id", rowID(workspace) }, { "user_id", rowID(user) },
        { "type", "mention" }, { "title", "Mentioned" }, { "body", "in #general" }, { "is_read", isRead },
        { "created_at", "2024-03-05T14:07:09Z" } };
}

//! "+61 unread", "+61 read" or "-61".
QString summary(const NotificationEvent &event)
{
    // An event with a notification id is a removal; any other event must carry a notification,
    // which is dereferenced below without a check. The number is the last twelve digits of the
    // UUID read as decimal, so an ending of 000000000061 gives 61.
    if (const std::optional<QUuid> removed = event.notificationID())
        return u"-%1"_s.arg(uppercaseUUIDString(*removed).right(12).toInt());
    const NotificationItem item = *event.notification();
    return u"+%1 %2"_s.arg(uppercaseUUIDString(item.id()).right(12).toInt())
        .arg(item.isUnread ? u"unread"_s : u"read"_s);
}

// Keeps the order of arrival, so comparing the result checks the sequence of the events as well as
// their content.
QStringList summaries(const QList<NotificationEvent> &events)
{
    QStringList result;
    for (const NotificationEvent &event : events)
        result.append(summary(event));
    return result;
}

} // namespace

// Has no fields: each test that opens a stream builds its own backend, feed and repository, so
// nothing carries over from one to the next.
class SupabaseNotificationEventStreamTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the table, the kind of change, the new record, the old record and the
    // expected summary. `none` stands for a record that is absent, and `nothing` for a change that
    // must yield no event.
    void rowChanges_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<EventType>("type");
        QTest::addColumn<QByteArray>("newRecord");
        QTest::addColumn<QByteArray>("oldRecord");
        QTest::addColumn<QString>("expected");
        const QByteArray none;
        const QByteArray own = jsonBytes(notificationJSON(61));
        const QByteArray ownRead = jsonBytes(notificationJSON(61, 1, signedInUser, true));
        const QByteArray otherUser = jsonBytes(notificationJSON(62, 1, 5));
        const QByteArray otherWorkspace = jsonBytes(notificationJSON(63, 2));
        // Only the keys, with no title, type or time: a removal has to be recognised from the ids
        // alone, since a full notification could not be built from this record.
        const QByteArray deleted
            = jsonBytes({ { "id", rowID(61) }, { "workspace_id", rowID(1) }, { "user_id", rowID(signedInUser) } });
        // A complete row apart from its type, so the type alone is the reason it is dropped.
        nlohmann::json unknownTypeRow = notificationJSON(64);
        unknownTypeRow["type"] = "reminder";
        const QByteArray unknownType = jsonBytes(unknownTypeRow);
        nlohmann::json taskWithoutIDRow = notificationJSON(65);
        // Names a task as the destination but gives no task id, which makes the row undecodable
        // although its other fields are good.
        taskWithoutIDRow["destination_kind"] = "task";
        const QByteArray taskWithoutID = jsonBytes(taskWithoutIDRow);
        // Well-formed JSON whose id is not a UUID. It fails in decoding rather than in parsing,
        // and serves both as a record to drop and as a new record that forces the use of the old
        // one.
        const QByteArray broken = R"({"id":"nope"})";
        const QString nothing;

        QTest::newRow("insert") << u"notifications"_s << EventType::insert << own << none << u"+61 unread"_s;
        QTest::newRow("marked read") << u"notifications"_s << EventType::update << ownRead << own << u"+61 read"_s;
        // The new record does not decode, so the event is built from the old one, which is unread;
        // hence "+61 unread" for an update.
        QTest::newRow("update read from the old record")
            << u"notifications"_s << EventType::update << broken << own << u"+61 unread"_s;
        QTest::newRow("another user of the workspace")
            << u"notifications"_s << EventType::insert << otherUser << none << nothing;
        QTest::newRow("another workspace")
            << u"notifications"_s << EventType::insert << otherWorkspace << none << nothing;
        QTest::newRow("unknown type") << u"notifications"_s << EventType::insert << unknownType << none << nothing;
        QTest::newRow("task destination without id")
            << u"notifications"_s << EventType::insert << taskWithoutID << none << nothing;
        QTest::newRow("record that does not decode")
            << u"notifications"_s << EventType::insert << broken << none << nothing;
        QTest::newRow("no record at all") << u"notifications"_s << EventType::update << none << none << nothing;
        QTest::newRow("delete") << u"notifications"_s << EventType::del << none << deleted << u"-61"_s;
        // The reverse of the case above: the old record is missing, and the id to remove is taken
        // from the new one.
        QTest::newRow("delete without old record, new one carries the keys")
            << u"notifications"_s << EventType::del << deleted << none << u"-61"_s;
        // The user check holds for removals too. Otherwise the consumer would be told to remove a
        // notification that was never its own.
        QTest::newRow("delete of another user's notification")
            << u"notifications"_s << EventType::del << none << otherUser << nothing;
        QTest::newRow("another table") << u"tasks"_s << EventType::insert << own << none << nothing;
    }

    // Needs no stream or backend: workspace and user are passed in, where a running stream would
    // use the requested workspace and the user it read.
    void rowChanges()
    {
        QFETCH(QString, table);
        QFETCH(EventType, type);
        QFETCH(QByteArray, newRecord);
        QFETCH(QByteArray, oldRecord);
        QFETCH(QString, expected);
        const SupabaseRealtimePostgresChange change = publicTableChange(table, type, newRecord, oldRecord);

        const std::optional<NotificationEvent> event
            = SupabaseNotificationRepository::notificationEvent(change, testID(1), testID(signedInUser));

        // No event becomes an empty string, which is what the rows that expect nothing hold.
        QCOMPARE(event ? summary(*event) : QString(), expected);
    }

    void outageEndsNothingAndOnlyOwnChangesArrive()
    {
        ChatDataCallFixture fixture;
        auto &user = fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, authUserJSON()));
        const auto feed = std::make_shared<RealtimeFeedDouble>();
        // Built without the fixture's clock, and the stream below is begun without a list, so only
        // the feed supplies events here.
        SupabaseNotificationRepository repository(fixture.notifications, feed->opener());
        StreamConsumer<NotificationEvent> consumer(repository.notificationEvents(testID(1)));
        QVERIFY(eventually([&] { return feed->openCount() == 1; }));
        // The user has been read exactly once by the time the feed is open.
        QCOMPARE(user.requestCount(), 1);
        QCOMPARE(feed->workspaces, QList<QUuid> { testID(1) });

        feed->send(RealtimeEvent::connected());
        feed->change(u"notifications"_s, EventType::insert, notificationJSON(61));
        feed->send(RealtimeEvent::disconnected(u"Realtime websocket connection closed."_s));
        // Sent between the disconnect and the next connect, and for user 5: it must leave no trace
        // in the events.
        feed->change(u"notifications"_s, EventType::insert, notificationJSON(62, 1, 5));
        feed->send(RealtimeEvent::connected());
        // Repeated changes are repeated events: the stream keeps no memory.
        feed->change(u"notifications"_s, EventType::update, notificationJSON(61, 1, signedInUser, true));
        feed->change(u"notifications"_s, EventType::update, notificationJSON(61, 1, signedInUser, true));
        // A removal with only an old record. Id 66 never appeared on this stream, yet its removal
        // is passed on, in keeping with a stream that remembers nothing.
        feed->change(u"notifications"_s, EventType::del, nullptr, notificationJSON(66));

        QVERIFY(eventually([&] { return consumer.record->elements.size() == 4; }));
        // Gives a surplus event time to arrive; without it the comparison could run just as the
        // fourth event came in and miss a fifth.
        settle();
        QCOMPARE(summaries(consumer.record->elements),
            (QStringList { u"+61 unread"_s, u"+61 read"_s, u"+61 read"_s, u"-66"_s }));
        QVERIFY(!consumer.record->ended);
        // The same feed carried on through the outage and was not opened a second time.
        QCOMPARE(feed->openCount(), 1);
    }

    // The consumer read the list, then one was read, one came and one went before the feed joined:
    // begun from what the consumer read, the stream announces all three once the feed is in
    // touch, and, after an outage, what was stored while it was down. A list that cannot be read
    // then ends nothing and shows nothing: the stream tries again after its own wait, and catches up
    // at the next join, whichever comes first.
    void catchesUpFromTheConsumersListOnEveryJoin()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, authUserJSON()));
        // Shared with the backend's handler, so a change made here shows in the next list read.
        auto rows = std::make_shared<std::vector<nlohmann::json>>(
            std::vector<nlohmann::json> { notificationJSON(61), notificationJSON(62) });
        auto failing = std::make_shared<bool>(false);
        // Answers every list read with all current rows, whatever the query asks for, or with a
        // 503 while `failing` is set.
        fixture.backend.on("GET", "/rest/v1/notifications").replyWith([rows, failing](const RecordedRequest &) {
            if (*failing)
                return ScriptedResponse::json(503, R"({"message":"notifications are unavailable"})");
            nlohmann::json answer = nlohmann::json::array();
            for (const nlohmann::json &row : *rows)
                answer.push_back(row);
            return ScriptedResponse::json(200, jsonBytes(answer));
        });
        const auto feed = std::make_shared<RealtimeFeedDouble>();
        SupabaseNotificationRepository repository(fixture.notifications, feed->opener(), fixture.clock);
        // The consumer's starting point: 61 and 62, both unread. The rows are changed only after
        // this read, so the stream has a difference to find.
        const QList<NotificationItem> read = syncWait(repository.notifications(testID(1)));
        QCOMPARE(read.size(), 2);
        *rows = { notificationJSON(61, 1, signedInUser, true), notificationJSON(63) };

        StreamConsumer<NotificationEvent> consumer(repository.notificationEvents(testID(1), read));
        QVERIFY(eventually([&] { return feed->openCount() == 1; }));
        feed->send(RealtimeEvent::connected());
        QVERIFY(eventually([&] { return consumer.record->elements.size() == 3; }));
        // Compared with the list held, 62 is gone, 63 is new and 61 has become read. The removal
        // comes first, then the new notification, then the changed one.
        QCOMPARE(summaries(consumer.record->elements), (QStringList { u"-62"_s, u"+63 unread"_s, u"+61 read"_s }));

        // Told over the feed, then stored while it was down.
        rows->push_back(notificationJSON(64));
        // 64 is stored and also announced over the feed, so the read at the next join finds it
        // again. It must not be announced twice; only 65, stored during the outage, is new then.
        feed->change(u"notifications"_s, EventType::insert, notificationJSON(64));
        feed->send(RealtimeEvent::disconnected(u"Realtime websocket connection closed."_s));
        rows->push_back(notificationJSON(65));
        feed->send(RealtimeEvent::connected());
        QVERIFY(eventually([&] { return consumer.record->elements.size() == 5; }));
        settle();
        // Skips the three events already checked, leaving 64 from the feed and 65 from the
        // catch-up.
        QCOMPARE(summaries(consumer.record->elements).mid(3), (QStringList { u"+64 unread"_s, u"+65 unread"_s }));

        // Counts all list reads since the fixture was made, so each check below works from a count
        // taken just before.
        const auto reads = [&] { return fixture.backend.requests("GET", u"/rest/v1/notifications").size(); };
        *failing = true;
        qsizetype before = reads();
        feed->send(RealtimeEvent::connected());
        // The retry waits once the failure is in.
        const auto retryDue = [&](std::chrono::microseconds wait) {
            // The next wake time shows that the stream is already asleep on its retry. Moving the
            // clock before that would start the wait from the later time, and the exact check
            // below would fail.
            return eventually([&] { return fixture.clock->nextWakeTime() == fixture.clock->now() + wait; });
        };
        QVERIFY(retryDue(SupabaseNotificationRepository::catchUpRetryWait(0)));
        QCOMPARE(reads(), before + 1);
        // Stored while the read failed, and read by the retry once the wait is over.
        *failing = false;
        rows->push_back(notificationJSON(66));
        // One microsecond short of the wait there must be no further read; the last microsecond,
        // added below, sets the retry off.
        fixture.clock->advance(SupabaseNotificationRepository::catchUpRetryWait(0) - 1us);
        settle();
        QCOMPARE(reads(), before + 1);
        fixture.clock->advance(1us);
        QVERIFY(eventually([&] { return consumer.record->elements.size() == 6; }));
        QCOMPARE(summaries(consumer.record->elements).mid(5), QStringList { u"+66 unread"_s });

        // A failed read again; the next join catches up before the retry is due.
        *failing = true;
        before = reads();
        feed->send(RealtimeEvent::connected());
        // The first wait again and not a longer one: the successful retry in between has reset the
        // count of failures.
        QVERIFY(retryDue(SupabaseNotificationRepository::catchUpRetryWait(0)));
        *failing = false;
        rows->push_back(notificationJSON(67));
        // This join reads the list while the retry is still waiting, and so delivers 67 without
        // the clock having moved.
        feed->send(RealtimeEvent::connected());
        QVERIFY(eventually([&] { return consumer.record->elements.size() == 7; }));
        // Far enough for the waiting retry to have come due, had it survived the join.
        fixture.clock->advance(SupabaseNotificationRepository::longestCatchUpRetryDelay);
        settle();
        QCOMPARE(summaries(consumer.record->elements).mid(6), QStringList { u"+67 unread"_s });
        // One failed read and one at the join. A third would mean that the retry still ran after
        // the catch-up had succeeded.
        QCOMPARE(reads(), before + 2);
        QVERIFY(!consumer.record->ended);
    }

    // With more than the list's first page, a notification the consumer holds past it reaches it
    // when it is read or removed while the feed is down: the list cut at its limit is followed by a
    // read of those the consumer holds that it lacks, so the unread count is the backend's.
    void aNotificationPastTheFirstPageStillReachesTheConsumer()
    {
        ChatDataCallFixture fixture;
        // Serves the notification list from rows the test can edit, so the page limit and the
        // reads by id both work on the same data.
        ChatTablesDouble tables(fixture.backend, testID(signedInUser));
        // 250 of them, a minute apart, the ten unread the oldest.
        const auto stored = [](int id, bool isRead) {
            // A higher id means a later creation time, so the newest notifications are those with
            // the highest ids.
            nlohmann::json row = notificationJSON(id, 1, signedInUser, isRead);
            row["created_at"] = QDateTime::fromString(u"2024-03-05T10:00:00Z"_s, Qt::ISODate)
                                    .addSecs(60 * id)
                                    .toString(Qt::ISODate)
                                    .toStdString();
            return row;
        };
        // Ids 1 to 10 are unread and 11 to 250 are read.
        for (int id = 1; id <= 250; ++id)
            tables.notifications.push_back(stored(id, id > 10));
        const auto feed = std::make_shared<RealtimeFeedDouble>();
        SupabaseNotificationRepository repository(fixture.notifications, feed->opener(), fixture.clock);
        const QList<NotificationItem> read = syncWait(repository.notifications(testID(1)));
        QCOMPARE(read.size(), 200);
        const auto unread = [](const QList<NotificationItem> &items) {
            return std::count_if(
                items.cbegin(), items.cend(), [](const NotificationItem &item) { return item.isUnread; });
        };
        // All ten are in the page although they are the oldest, so unread ones come first. The
        // other 190 places go to the newest read ones, 61 to 250.
        QCOMPARE(unread(read), 10);

        const auto reads = [&] { return fixture.backend.requests("GET", u"/rest/v1/notifications").size(); };
        StreamConsumer<NotificationEvent> consumer(repository.notificationEvents(testID(1), read));
        QVERIFY(eventually([&] { return feed->openCount() == 1; }));
        feed->send(RealtimeEvent::connected());
        // The first list and the one read at the join. Nothing has changed, so no event may
        // follow.
        QVERIFY(eventually([&] { return reads() == 2; }));
        settle();
        QVERIFY(consumer.record->elements.isEmpty());
        // While the feed is down: one of the old unread ones is read on another device, another is
        // removed, and a new one comes.
        feed->send(RealtimeEvent::disconnected(u"Realtime websocket connection closed."_s));
        // Rows are stored in id order from 1, so index 2 is id 3, and index 4, erased next, is id
        // 5.
        tables.notifications.at(2)["is_read"] = true;
        tables.notifications.erase(tables.notifications.begin() + 4);
        tables.notifications.push_back(stored(300, false));
        feed->send(RealtimeEvent::connected());
        // Two unread fewer and one more: one more read one comes into the first page.
        QVERIFY(eventually([&] { return consumer.record->elements.size() == 4; }));
        settle();
        // The page now holds nine unread ones (eight old and 300) and 191 read ones, which reaches
        // down to 60. Ids 3 and 5 are held but missing from it, so they are looked up by id: 3
        // comes back as read, 5 does not come back and is removed.
        QCOMPARE(summaries(consumer.record->elements),
            (QStringList { u"-5"_s, u"+300 unread"_s, u"+60 read"_s, u"+3 read"_s }));
        // Applies the events as a consumer would: drop whatever has the event's id, then add the
        // notification if the event carries one. This handles new and changed ones alike.
        QList<NotificationItem> shown = read;
        for (const NotificationEvent &event : consumer.record->elements) {
            const QUuid id = event.notification() ? event.notification()->id() : *event.notificationID();
            shown.removeIf([&](const NotificationItem &item) { return item.id() == id; });
            if (event.notification())
                shown.append(*event.notification());
        }
        // Ten unread at first, less 3 and 5, plus 300.
        QCOMPARE(unread(shown), 9);
    }

    // However many notifications the consumer holds past the first page (700 here, all unread), the
    // read of them by id goes in pieces of at most `maximumIDsPerFilter` ids, each request line within
    // what servers and their proxies take (8 KB at the least), and every one is read.
    void theNotificationsHeldPastTheFirstPageAreReadInBoundedRequests()
    {
        ChatDataCallFixture fixture;
        ChatTablesDouble tables(fixture.backend, testID(signedInUser));
        constexpr int stored = 700;
        QList<NotificationItem> held;
        for (int id = 1; id <= stored; ++id) {
            nlohmann::json row = notificationJSON(id);
            row["created_at"] = QDateTime::fromString(u"2024-03-05T10:00:00Z"_s, Qt::ISODate)
                                    .addSecs(60 * id)
                                    .toString(Qt::ISODate)
                                    .toStdString();
            tables.notifications.push_back(row);
            // Held items are made from the very rows the backend serves, so a read must find them
            // equal and yield no event. The dereference relies on every one of these rows
            // decoding.
            held.append(*SupabaseNotificationRepository::makeNotificationItem(NotificationRow::fromJson(row)));
        }
        const auto feed = std::make_shared<RealtimeFeedDouble>();
        SupabaseNotificationRepository repository(fixture.notifications, feed->opener(), fixture.clock);
        StreamConsumer<NotificationEvent> consumer(repository.notificationEvents(testID(1), held));
        QVERIFY(eventually([&] { return feed->openCount() == 1; }));
        feed->send(RealtimeEvent::connected());
        // Picks out the follow-up reads: a read of the list has no `id` filter, while a read of
        // held notifications does.
        const auto byID = [&] {
            QList<RecordedRequest> requests;
            for (const RecordedRequest &request : fixture.backend.requests("GET", u"/rest/v1/notifications")) {
                if (request.hasQueryItem(u"id"))
                    requests.append(request);
            }
            return requests;
        };
        const qsizetype beyond = stored - SupabaseNotificationRepository::listLimit;
        // Division rounded up, so a last, partly filled piece counts too. With 500 ids and pieces
        // of 150, for example, it would be 649 / 150 = 4.
        const qsizetype pieces = (beyond + maximumIDsPerFilter - 1) / maximumIDsPerFilter;
        QVERIFY(eventually([&] { return byID().size() == pieces; }));
        settle();
        qsizetype ids = 0;
        for (const RecordedRequest &request : byID()) {
            // The ids in the filter are separated by commas, so there is one more id than there
            // are commas.
            const qsizetype inRequest = request.queryItemValue(u"id").count(u',') + 1;
            QVERIFY2(inRequest <= maximumIDsPerFilter, qPrintable(QString::number(inRequest)));
            QVERIFY2(request.target.size() <= 8 * 1024, qPrintable(QString::number(request.target.size())));
            ids += inRequest;
        }
        // The pieces together ask for as many ids as lie past the first page; a lost or repeated
        // piece would change the sum.
        QCOMPARE(ids, beyond);
        // Nothing changed: every notification held was read back as it is held.
        QVERIFY(consumer.record->elements.isEmpty());
    }

    // Without a user the stream cannot tell whose changes to pass on, so it ends with the
    // backend's own message and never opens the feed.
    void unreadableUserEndsTheStreamUnopened()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/auth/v1/user").reply(500, R"({"message":"auth down"})");
        const auto feed = std::make_shared<RealtimeFeedDouble>();
        SupabaseNotificationRepository repository(fixture.notifications, feed->opener());

        StreamConsumer<NotificationEvent> consumer(repository.notificationEvents(testID(1)));

        QVERIFY(eventually([&] { return consumer.record->ended; }));
        QCOMPARE(consumer.record->errorText(), u"auth down"_s);
        QCOMPARE(feed->openCount(), 0);
    }

    void theFeedsEndIsTheStreamsEnd_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("feed fails") << true;
        QTest::newRow("feed ends") << false;
    }

    // Runs once for a feed that fails and once for one that simply finishes; the stream must end
    // the same way as its feed.
    void theFeedsEndIsTheStreamsEnd()
    {
        QFETCH(bool, failing);
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, authUserJSON()));
        const auto feed = std::make_shared<RealtimeFeedDouble>();
        SupabaseNotificationRepository repository(fixture.notifications, feed->opener());
        StreamConsumer<NotificationEvent> consumer(repository.notificationEvents(testID(1)));
        QVERIFY(eventually([&] { return feed->openCount() == 1; }));

        // Sent just before the end, and it must still reach the consumer: ending the stream may
        // not discard an event already on its way.
        feed->change(u"notifications"_s, EventType::insert, notificationJSON(61));
        if (failing)
            feed->fail(std::make_exception_ptr(SupabaseLiveError::invalidResponse()));
        else
            feed->end();

        QVERIFY(eventually([&] { return consumer.record->ended; }));
        QCOMPARE(summaries(consumer.record->elements), QStringList { u"+61 unread"_s });
        // A failure arrives as the feed's own error; a plain end leaves the error text empty.
        QCOMPARE(consumer.record->errorText(), failing ? u"The server returned an invalid response."_s : QString());
    }

    void stoppingTheConsumerClosesTheFeed()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, authUserJSON()));
        const auto feed = std::make_shared<RealtimeFeedDouble>();
        SupabaseNotificationRepository repository(fixture.notifications, feed->opener());
        // Held by pointer so that it can be destroyed in the middle of the test, while the
        // repository and the feed live on.
        auto consumer = std::make_unique<StreamConsumer<NotificationEvent>>(repository.notificationEvents(testID(1)));
        QVERIFY(eventually([&] { return feed->openCount() == 1; }));

        consumer.reset();
        // The feed may be closed only after pending work has run, so the check waits for that.
        settle();

        QVERIFY(feed->isClosed());
    }
};

KAVLO_TEST(SupabaseNotificationEventStreamTest)

} // namespace SupabaseNotificationEventStreamSuite
#include "SupabaseNotificationEventStreamTest.moc"
