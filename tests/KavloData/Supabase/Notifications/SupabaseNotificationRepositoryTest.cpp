// The live notification repository's list and requests: which rows become items and how (types,
// destinations, defaults), the list order and limit, both read markers, and the push device
// registration in its text and byte forms.

#include "KavloData/Supabase/Notifications/SupabaseNotificationRepository.h"

#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

namespace SupabaseNotificationRepositorySuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a row that yields an item as it stands, so a test can change one field and put any
// difference in the result down to that field. Leaving out the argument gives "mention", while
// passing an empty optional gives a row with no type at all. The body, the read flag and the
// destination keep the defaults of NotificationRow.
NotificationRow notificationRow(std::optional<QString> type = u"mention"_s)
{
    NotificationRow row;
    row.id = testID(61);
    row.workspaceID = testID(1);
    row.userID = testID(4);
    row.type = std::move(type);
    row.title = u"Mentioned"_s;
    // 1,700,000,000 seconds after the epoch, written in microseconds. itemTexts_data() builds its
    // expected items with the same time and the same IDs 61 and 1, so a change here has to be made
    // there too.
    row.createdAt = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    return row;
}

// The same kind of row as the backend sends it, with snake_case keys and the time as ISO 8601
// text. It has no body and no destination keys, so a list built from it also shows that rows
// without them are accepted.
nlohmann::json notificationRowJSON(int id, bool isRead, const char *createdAt, const char *type = "mention")
{
    return { { "id", rowID(id) }, { "workspace_id", rowID(1) }, { "user_id", rowID(4) }, { "type", type },
        { "title", "Mentioned" }, { "is_read", isRead }, { "created_at", createdAt } };
}

// The body with its keys in one order, so two bodies compare as texts.
QString bodyOf(const RecordedRequest &request)
{
    // nlohmann::json keeps object keys sorted by default, so parsing and dumping again removes
    // differences in key order and spacing. A body that is not JSON makes parse() throw, which
    // fails the test.
    return QString::fromStdString(nlohmann::json::parse(request.body.toStdString()).dump());
}

// Puts an expected body through the same parse and dump as bodyOf(), so the literals in the data
// tables may list their keys in any order. Both sides of a comparison need this treatment, or
// equal bodies could differ as texts.
QString canonical(const QByteArray &json)
{
    return QString::fromStdString(nlohmann::json::parse(json.toStdString()).dump());
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table. The mapping tests call the static makeNotificationItem() directly,
// while the request tests build their own fixture and repository, so no recorded request carries
// over from one test or table row to the next.
class SupabaseNotificationRepositoryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty expected value means that the row gives no item at all, not an item with some
    // fallback type. The accepted spellings ignore case and outer blanks, and the underscore may
    // be left out.
    void types_data()
    {
        // The column name and type must match the QFETCH in types() exactly, because Qt Test looks
        // the value up by name and checks its type at run time.
        QTest::addColumn<std::optional<QString>>("type");
        QTest::addColumn<std::optional<NotificationType>>("expected");
        QTest::newRow("mention") << std::optional(u"mention"_s) << std::optional(NotificationType::mention);
        QTest::newRow("Direct_Message between blanks")
            << std::optional(u" Direct_Message "_s) << std::optional(NotificationType::directMessage);
        QTest::newRow("directmessage") << std::optional(u"directmessage"_s)
                                       << std::optional(NotificationType::directMessage);
        QTest::newRow("dm") << std::optional(u"DM"_s) << std::optional(NotificationType::directMessage);
        QTest::newRow("thread_reply") << std::optional(u"thread_reply"_s)
                                      << std::optional(NotificationType::threadReply);
        QTest::newRow("threadreply") << std::optional(u"ThreadReply"_s) << std::optional(NotificationType::threadReply);
        QTest::newRow("task_assigned") << std::optional(u"task_assigned\n"_s)
                                       << std::optional(NotificationType::taskAssigned);
        QTest::newRow("taskassigned") << std::optional(u"taskassigned"_s)
                                      << std::optional(NotificationType::taskAssigned);
        QTest::newRow("due_soon") << std::optional(u"DUE_SOON"_s) << std::optional(NotificationType::dueSoon);
        QTest::newRow("duesoon") << std::optional(u"duesoon"_s) << std::optional(NotificationType::dueSoon);
        // Blanks are removed only at the ends: the inner one stays, so this text matches neither
        // "direct_message" nor "directmessage".
        QTest::newRow("direct message with a blank")
            << std::optional(u"direct message"_s) << std::optional<NotificationType>();
        QTest::newRow("unknown") << std::optional(u"reminder"_s) << std::optional<NotificationType>();
        // Here the type is present but holds an empty text, while in the next row it is absent.
        // Both lead to no item.
        QTest::newRow("empty") << std::optional(QString()) << std::optional<NotificationType>();
        QTest::newRow("absent") << std::optional<QString>() << std::optional<NotificationType>();
    }

    void types()
    {
        QFETCH(std::optional<QString>, type);
        QFETCH(std::optional<NotificationType>, expected);

        const std::optional<NotificationItem> item
            = SupabaseNotificationRepository::makeNotificationItem(notificationRow(type));

        // QCOMPARE leaves the function on a mismatch, so past this line an item implies an
        // expected value, and dereferencing it below is valid.
        QCOMPARE(item.has_value(), expected.has_value());
        if (item)
            QCOMPARE(item->type, *expected);
    }

    // There are three outcomes: a kind that is recognised and complete gives its own destination,
    // an absent, empty or unknown kind falls back to the dashboard, and a conversation or task
    // without an ID drops the row. An unknown kind is thus treated more mildly than an unknown
    // type, which always costs the item.
    void destinations_data()
    {
        using D = SearchResultDestination;
        QTest::addColumn<std::optional<QString>>("kind");
        QTest::addColumn<std::optional<QUuid>>("id");
        QTest::addColumn<std::optional<D>>("expected");
        const std::optional<QUuid> none;
        // The row carries an ID, but without a kind nothing says what it refers to, so the result
        // is the dashboard.
        QTest::newRow("no kind") << std::optional<QString>() << std::optional(testID(40))
                                 << std::optional(D::dashboard());
        QTest::newRow("dashboard, id ignored")
            << std::optional(u"Dashboard"_s) << std::optional(testID(40)) << std::optional(D::dashboard());
        QTest::newRow("settings") << std::optional(u" settings "_s) << none << std::optional(D::settings());
        QTest::newRow("conversation") << std::optional(u"conversation"_s) << std::optional(testID(40))
                                      << std::optional(D::conversation(testID(40)));
        // A conversation cannot be opened without its ID, and the row is dropped rather than sent
        // to the dashboard.
        QTest::newRow("conversation without id") << std::optional(u"conversation"_s) << none << std::optional<D>();
        QTest::newRow("task") << std::optional(u"TASK"_s) << std::optional(testID(41))
                              << std::optional(D::task(testID(41)));
        QTest::newRow("task without id") << std::optional(u"task"_s) << none << std::optional<D>();
        // An unknown kind falls back to the dashboard even when an ID comes with it.
        QTest::newRow("profile") << std::optional(u"profile"_s) << std::optional(testID(40))
                                 << std::optional(D::dashboard());
        QTest::newRow("empty kind") << std::optional(QString()) << none << std::optional(D::dashboard());
    }

    void destinations()
    {
        QFETCH(std::optional<QString>, kind);
        QFETCH(std::optional<QUuid>, id);
        QFETCH(std::optional<SearchResultDestination>, expected);
        // The default type is a valid one, so a missing item can only be due to the destination.
        NotificationRow row = notificationRow();
        row.destinationKind = kind;
        row.destinationID = id;

        const std::optional<NotificationItem> item = SupabaseNotificationRepository::makeNotificationItem(row);

        QCOMPARE(item.has_value(), expected.has_value());
        if (item)
            QCOMPARE(item->destination, *expected);
    }

    void itemTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("body");
        QTest::addColumn<bool>("isRead");
        QTest::addColumn<NotificationItem>("expected");
        // The last parameter is isUnread, the opposite of the isRead column: a row with false
        // there expects an item made with true.
        const auto item = [](QString title, QString body, bool isUnread) {
            return NotificationItem(testID(61), testID(1), std::move(title), std::move(body), NotificationType::mention,
                isUnread, Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000),
                SearchResultDestination::dashboard());
        };
        QTest::newRow("trimmed, unread") << u" Hi \n"_s << std::optional(u"  there "_s) << false
                                         << item(u"Hi"_s, u"there"_s, true);
        // A title that is empty after trimming is replaced by "Notification", whereas a missing
        // body simply becomes an empty text.
        QTest::newRow("blank title, no body, read")
            << u"  "_s << std::optional<QString>() << true << item(u"Notification"_s, QString(), false);
    }

    void itemTexts()
    {
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, body);
        QFETCH(bool, isRead);
        QFETCH(NotificationItem, expected);
        NotificationRow row = notificationRow();
        row.title = title;
        row.body = body;
        row.isRead = isRead;

        // Comparing whole items also checks the ID, workspace, type, time and default destination,
        // and a missing item fails as well.
        QCOMPARE(SupabaseNotificationRepository::makeNotificationItem(row), std::optional(expected));
    }

    // The answer holds 61 (read, 7 March), 62 (unread, 5 March), 63 (unread, 6 March) and 64
    // (unknown type, 8 March). Row 64 is dropped although it is the newest, the unread ones come
    // first by time as 63 then 62, and 61 is last although it is newer than both.
    void listIsUnreadFirstThenNewest()
    {
        ChatDataCallFixture fixture;
        // As a backend might answer: not in the list's order, with one row of an unknown type.
        auto &route = fixture.backend.on("GET", "/rest/v1/notifications")
                          .reply(200,
                              rowsAnswer({ notificationRowJSON(61, true, "2024-03-07T00:00:00Z"),
                                  notificationRowJSON(62, false, "2024-03-05T00:00:00Z"),
                                  notificationRowJSON(63, false, "2024-03-06T00:00:00Z"),
                                  notificationRowJSON(64, false, "2024-03-08T00:00:00Z", "reminder") }));
        SupabaseNotificationRepository repository(fixture.notifications);

        const QList<NotificationItem> items = syncWait(repository.notifications(testID(1)));

        // The limit goes out with the query, so it counts rows before those of unknown type are
        // dropped, and the list can end up shorter than the number of rows received.
        QCOMPARE(route.requests().first().queryItemValue(u"limit"), u"200"_s);
        QCOMPARE(route.requests().first().queryItemValue(u"workspace_id"), u"eq."_s + filterID(1));
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).id(), testID(63));
        QCOMPARE(items.at(1).id(), testID(62));
        QCOMPARE(items.at(2).id(), testID(61));
        QVERIFY(!items.at(2).isUnread);
    }

    void markAllReadSendsTheWorkspace()
    {
        ChatDataCallFixture fixture;
        auto &route = fixture.backend.on("POST", "/rest/v1/rpc/mark_all_notifications_read").reply(204);
        SupabaseNotificationRepository repository(fixture.notifications);

        syncWait(repository.markAllRead(testID(1)));

        // The whole body is compared, so any key besides workspace_id would fail the test. The
        // inner braces form a key and value pair, which makes the value a JSON object.
        QCOMPARE(bodyOf(route.requests().first()),
            QString::fromStdString(nlohmann::json({ { "workspace_id", bodyID(1) } }).dump()));
    }

    // Conversations and tasks send their ID as destination_id. For the dashboard and settings the
    // key has to be missing altogether: a null value would make the bodies differ.
    void markReadForOneDestination_data()
    {
        QTest::addColumn<SearchResultDestination>("destination");
        QTest::addColumn<QByteArray>("body");
        const QByteArray workspace = QByteArray::fromStdString(bodyID(1));
        QTest::newRow("conversation") << SearchResultDestination::conversation(testID(40))
                                      << QByteArray(R"({"workspace_id":")" + workspace
                                             + R"(","destination_kind":"conversation",)" + R"("destination_id":")"
                                             + QByteArray::fromStdString(bodyID(40)) + R"("})");
        QTest::newRow("task") << SearchResultDestination::task(testID(41))
                              << QByteArray(R"({"workspace_id":")" + workspace + R"(","destination_kind":"task",)"
                                     + R"("destination_id":")" + QByteArray::fromStdString(bodyID(41)) + R"("})");
        QTest::newRow("dashboard") << SearchResultDestination::dashboard()
                                   << QByteArray(
                                          R"({"workspace_id":")" + workspace + R"(","destination_kind":"dashboard"})");
        QTest::newRow("settings") << SearchResultDestination::settings()
                                  << QByteArray(
                                         R"({"workspace_id":")" + workspace + R"(","destination_kind":"settings"})");
    }

    void markReadForOneDestination()
    {
        QFETCH(SearchResultDestination, destination);
        QFETCH(QByteArray, body);
        ChatDataCallFixture fixture;
        auto &route = fixture.backend.on("POST", "/rest/v1/rpc/mark_notifications_read_for_destination").reply(204);
        SupabaseNotificationRepository repository(fixture.notifications);
        // The call goes through the interface, so the test also covers the repository being used
        // as LiveNotificationControls.
        LiveNotificationControls &controls = repository;

        syncWait(controls.markRead(testID(1), destination));

        QCOMPARE(bodyOf(route.requests().first()), canonical(body));
    }

    // The bytes column picks the overload: when it is set the byte form is called and the text is
    // ignored, otherwise the text form is called. Both must end in the same kind of request, with
    // the token as lower-case hex text.
    void deviceTokenRequests_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QUuid>>("workspace");
        QTest::addColumn<bool>("pushEnabled");
        QTest::addColumn<std::optional<QString>>("bundleID");
        QTest::addColumn<QByteArray>("body");
        const QByteArray workspace = QByteArray::fromStdString(bodyID(1));
        // Each byte becomes two lower-case hex digits, so DE AD is sent as "dead". The bundle ID
        // is trimmed before it is sent.
        QTest::newRow("bytes DE AD") << std::optional(QByteArray("\xDE\xAD", 2)) << QString()
                                     << std::optional(testID(1)) << true << std::optional(u" com.tovhal.kavlo "_s)
                                     << QByteArray(R"({"device_token":"dead","device_platform":"macos",)"
                                                   R"("app_bundle_id":"com.tovhal.kavlo","workspace_id":")"
                                            + workspace + R"(","push_enabled":true})");
        // The byte 0A must keep its leading zero: "0aff" is right, "aff" would be a different
        // token. An absent workspace and bundle ID leave their keys out, while push_enabled is
        // sent even when it is false.
        QTest::newRow("bytes 0A FF, nothing optional")
            << std::optional(QByteArray("\x0A\xFF", 2)) << QString() << std::optional<QUuid>() << false
            << std::optional<QString>()
            << QByteArray(R"({"device_token":"0aff","device_platform":"macos","push_enabled":false})");
        // A text token is trimmed and put in lower case, so it matches the form made from bytes. A
        // bundle ID of blanks counts as absent and its key is left out.
        QTest::newRow("text in capitals between blanks, blank bundle")
            << std::optional<QByteArray>() << u"  ABCDEF12 \n"_s << std::optional<QUuid>() << true
            << std::optional(u"   "_s)
            << QByteArray(R"({"device_token":"abcdef12","device_platform":"macos","push_enabled":true})");
    }

    void deviceTokenRequests()
    {
        QFETCH(std::optional<QByteArray>, bytes);
        QFETCH(QString, text);
        QFETCH(std::optional<QUuid>, workspace);
        QFETCH(bool, pushEnabled);
        QFETCH(std::optional<QString>, bundleID);
        QFETCH(QByteArray, body);
        ChatDataCallFixture fixture;
        auto &route = fixture.backend.on("POST", "/rest/v1/rpc/upsert_notification_device").reply(204);
        SupabaseNotificationRepository repository(fixture.notifications);
        LiveNotificationControls &controls = repository;

        if (bytes)
            syncWait(controls.registerDeviceToken(*bytes, workspace, pushEnabled, bundleID));
        else
            syncWait(controls.registerDeviceToken(text, workspace, pushEnabled, bundleID));

        // Checking the count first makes sure that the body compared next belongs to the only
        // request, and that one registration is not sent twice.
        QCOMPARE(route.requestCount(), 1);
        QCOMPARE(bodyOf(route.requests().first()), canonical(body));
    }

    // The last row sets the optional to an empty byte array, so it goes through the byte overload,
    // while the other two use the text one.
    void blankDeviceTokenSendsNothing_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("blank text") << std::optional<QByteArray>() << u" \t\n"_s;
        QTest::newRow("empty text") << std::optional<QByteArray>() << QString();
        QTest::newRow("no bytes") << std::optional(QByteArray()) << QString();
    }

    void blankDeviceTokenSendsNothing()
    {
        QFETCH(std::optional<QByteArray>, bytes);
        QFETCH(QString, text);
        ChatDataCallFixture fixture;
        SupabaseNotificationRepository repository(fixture.notifications);

        // The workspace and the push flag are ordinary values, so only the blank token can be the
        // reason that nothing is sent. The call still has to finish normally rather than report an
        // error.
        if (bytes)
            syncWait(repository.registerDeviceToken(*bytes, testID(1), true, std::nullopt));
        else
            syncWait(repository.registerDeviceToken(text, testID(1), true, std::nullopt));

        // The count is taken from the whole backend, not from one route, so a request to any other
        // path would be noticed too.
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    // The token "ab" is not blank, so the request does go out and the 500 answer decides the
    // result.
    void refusedRegistrationPassesTheErrorOn()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/rpc/upsert_notification_device").reply(500, R"({"message":"down"})");
        SupabaseNotificationRepository repository(fixture.notifications);

        const auto error = liveErrorOf(repository.registerDeviceToken(u"ab"_s, std::nullopt, true, std::nullopt));

        // Stops the test here when the registration reported no error, before the pointer-like
        // access below.
        QVERIFY(error);
        // The description is the text of the "message" field in the backend's answer, not a
        // general text for status 500.
        QCOMPARE(error->description(), u"down"_s);
    }
};

KAVLO_TEST(SupabaseNotificationRepositoryTest)

} // namespace SupabaseNotificationRepositorySuite
#include "SupabaseNotificationRepositoryTest.moc"
