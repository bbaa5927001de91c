/*
 * Checks the JSON for search, notifications, push device registration and signed storage links.
 * Reading takes two steps: decoding keeps the words a row carries, and the resolved methods then
 * turn them into a kind, a type or a destination, with fallbacks for words that are missing or
 * unknown. Strictness lies in the first step, which rejects wrong JSON types and missing required
 * keys. Request bodies are compared as exact bytes, so an optional field without a value must be
 * left out and not written as null.
 */
#include "KavloData/Supabase/Wire/SearchNotificationRecords.h"

#include "tests/KavloData/Supabase/Wire/WireTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace SearchNotificationRecordsSuite {

using namespace kavlo;
using kavlo::test::decodeFixture;
using kavlo::test::decodingError;
using kavlo::test::uuid;

namespace {

// Fixtures spell the ids in lower case and expected bodies in upper case. QUuid compares the
// value, so the decoding tests are not affected by the difference.
const QUuid workspace = uuid("0e984725-c51c-4bf4-9960-e1c80e27aba0");
// Also the row id in the notification fixtures, besides serving as a source or destination id in
// the tables.
const QUuid source = uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
// Differs from source so that a case carrying both ids shows which one was chosen. It is the
// user_id of the notification fixtures as well.
const QUuid target = uuid("a3bb189e-8bf9-3888-9912-ace4e6543002");

// Supplies the ids, title and creation time and leaves type, destination and is_read to the
// caller. The members text is placed after created_at, so it must be empty or begin with a comma.
QByteArray notificationRow(const QByteArray &members)
{
    return "{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"workspace_id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\","
           "\"user_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\",\"title\":\" Ann mentioned you \","
           "\"created_at\":\"2024-03-05T14:07:09Z\""
        + members + "}";
}

} // namespace

class SearchNotificationRecordsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchBodies()
    {
        // No limit is passed here, so the 40 comes from the request type itself; the recent search
        // below brings its own 20.
        QCOMPARE(encodeWireBody(WorkspaceSearchRPCRequest { workspace, u"brief"_qs }),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"search_query\":\"brief\",\"result_"
                       "limit\":40}"));
        QCOMPARE(encodeWireBody(WorkspaceRecentSearchRPCRequest { workspace }),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"result_limit\":20}"));
    }

    // Shows how the kind, the destination word and the two ids combine. Kind and destination are
    // separate results, and the kind can be known while the destination is empty.
    void searchRowsResolve_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<SearchResultKind>>("kind");
        QTest::addColumn<std::optional<SearchResultDestination>>("destination");
        using D = SearchResultDestination;
        // Both fragments begin with a comma, so they can only follow another member.
        const QByteArray src = ",\"source_id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\"";
        const QByteArray dst = ",\"destination_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\"";
        // An empty object still decodes; without a kind, both results are empty.
        QTest::newRow("empty object") << QByteArray("{}") << std::optional<SearchResultKind>() << std::optional<D>();
        // With no destination word the kind decides. Blanks and case are ignored, member and
        // profile both mean person, and a person or a workspace leads to the dashboard, which
        // needs no id.
        QTest::newRow("member opens the dashboard")
            << QByteArray("{\"kind\":\" Member \"}") << std::optional(SearchResultKind::person)
            << std::optional(D::dashboard());
        QTest::newRow("profile") << QByteArray("{\"kind\":\"profile\"}") << std::optional(SearchResultKind::person)
                                 << std::optional(D::dashboard());
        QTest::newRow("workspace") << QByteArray("{\"kind\":\"WORKSPACE\"}")
                                   << std::optional(SearchResultKind::workspace) << std::optional(D::dashboard());
        // Lacking a destination_id, the row falls back to its source_id.
        QTest::newRow("task from its source")
            << QByteArray("{\"kind\":\"task\"" + src + "}") << std::optional(SearchResultKind::task)
            << std::optional(D::task(source));
        // With both ids present destination_id is taken, so the result holds target and not
        // source.
        QTest::newRow("destination id wins") << QByteArray("{\"kind\":\"task\"" + src + dst + "}")
                                             << std::optional(SearchResultKind::task) << std::optional(D::task(target));
        // A task needs an id to open, so the destination is empty and does not turn into the
        // dashboard. The kind still resolves.
        QTest::newRow("task without any id")
            << QByteArray("{\"kind\":\"task\"}") << std::optional(SearchResultKind::task) << std::optional<D>();
        // The destination word overrides the kind: a person would lead to the dashboard, yet this
        // opens a conversation. The fallback to source_id works for an explicit word too.
        QTest::newRow("explicit conversation")
            << QByteArray("{\"kind\":\"person\",\"destination_kind\":\"Conversation\"" + src + "}")
            << std::optional(SearchResultKind::person) << std::optional(D::conversation(source));
        // Settings takes no id, so this resolves although the row has none.
        QTest::newRow("explicit settings")
            << QByteArray("{\"kind\":\"conversation\",\"destination_kind\":\"settings\"}")
            << std::optional(SearchResultKind::conversation) << std::optional(D::settings());
        // The word inbox is not known and counts as absent: the kind picks a conversation, and
        // destination_id supplies its id.
        QTest::newRow("unknown destination falls back to the kind")
            << QByteArray("{\"kind\":\"conversation\",\"destination_kind\":\"inbox\"" + dst + "}")
            << std::optional(SearchResultKind::conversation) << std::optional(D::conversation(target));
        // An unknown kind empties both results, even though dashboard is a valid word that needs
        // no id.
        QTest::newRow("unknown kind") << QByteArray("{\"kind\":\"file\",\"destination_kind\":\"dashboard\"}")
                                      << std::optional<SearchResultKind>() << std::optional<D>();
        QTest::newRow("rank and id") << QByteArray("{\"kind\":\"workspace\",\"rank\":0.25,\"id\":\" x \"}")
                                     << std::optional(SearchResultKind::workspace) << std::optional(D::dashboard());
    }
    void searchRowsResolve()
    {
        // QFETCH needs the exact type of the column, the std::optional included, because Qt Test
        // checks it at run time.
        QFETCH(QByteArray, json);
        QFETCH(std::optional<SearchResultKind>, kind);
        QFETCH(std::optional<SearchResultDestination>, destination);
        const auto row = decodeFixture<WorkspaceSearchRow>(json);
        QCOMPARE(row.resolvedKind(), kind);
        QCOMPARE(row.resolvedDestination(), destination);
    }

    // Unknown words are tolerated, wrong JSON types are not: text for rank or a number for id
    // fails the row.
    void searchRowTypesAreStillChecked()
    {
        QVERIFY(decodingError<WorkspaceSearchRow>("{\"rank\":\"high\"}"));
        QVERIFY(decodingError<WorkspaceSearchRow>("{\"id\":7}"));
        // A whole number is accepted for rank and becomes 3.0.
        QCOMPARE(decodeFixture<WorkspaceSearchRow>("{\"rank\":3}").rank, std::optional(3.0));
    }

    // The fallbacks differ from those of a search row. Without a known destination word a
    // notification leads to the dashboard, and a missing or unknown type does not block that.
    void notificationRowsResolve_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<std::optional<NotificationType>>("type");
        QTest::addColumn<std::optional<SearchResultDestination>>("destination");
        QTest::addColumn<bool>("isRead");
        using D = SearchResultDestination;
        using T = NotificationType;
        // The word dm maps to directMessage, and a missing is_read counts as unread.
        QTest::newRow("dm, no destination, unread") << QByteArray(",\"type\":\"dm\"") << std::optional(T::directMessage)
                                                    << std::optional(D::dashboard()) << false;
        // Type words may be joined, as in ThreadReply, or use an underscore, as in task_assigned
        // below.
        QTest::newRow("thread reply to a conversation, read")
            << QByteArray(",\"type\":\" ThreadReply\",\"destination_kind\":\"conversation\",\"destination_id\":"
                          "\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"is_read\":true")
            << std::optional(T::threadReply) << std::optional(D::conversation(source)) << true;
        // A known word that lacks its id gives no destination, while an unknown or missing word
        // gives the dashboard. A null is_read is read as false.
        QTest::newRow("task without id") << QByteArray(
            ",\"type\":\"task_assigned\",\"destination_kind\":\"task\",\"is_read\":null")
                                         << std::optional(T::taskAssigned) << std::optional<D>() << false;
        QTest::newRow("unknown destination word")
            << QByteArray(",\"type\":\"DUE_SOON\",\"destination_kind\":\"calendar\"") << std::optional(T::dueSoon)
            << std::optional(D::dashboard()) << false;
        QTest::newRow("settings") << QByteArray(",\"type\":\"mention\",\"destination_kind\":\"Settings\"")
                                  << std::optional(T::mention) << std::optional(D::settings()) << false;
        QTest::newRow("no type") << QByteArray() << std::optional<T>() << std::optional(D::dashboard()) << false;
        QTest::newRow("unknown type") << QByteArray(",\"type\":\"reaction\"") << std::optional<T>()
                                      << std::optional(D::dashboard()) << false;
    }
    void notificationRowsResolve()
    {
        QFETCH(QByteArray, members);
        QFETCH(std::optional<NotificationType>, type);
        QFETCH(std::optional<SearchResultDestination>, destination);
        QFETCH(bool, isRead);
        const auto row = decodeFixture<NotificationRow>(notificationRow(members));
        QCOMPARE(row.resolvedType(), type);
        QCOMPARE(row.resolvedDestination(), destination);
        QCOMPARE(row.isRead, isRead);
        // Decoding does not trim, so the blanks around the title survive.
        QCOMPARE(row.title, u" Ann mentioned you "_qs);
    }

    void notificationRowFailures()
    {
        // Null and absence are fine for is_read, but a string is an error.
        QVERIFY(decodingError<NotificationRow>(notificationRow(",\"is_read\":\"yes\"")));
        // Renaming the key is how the fixture loses its title; the quotes in the search text
        // confine the change to the key.
        QVERIFY(decodingError<NotificationRow>(notificationRow({}).replace("\"title\"", "\"subject\"")));
        // A delete row carries just three ids, with no title or time. The id by itself, tried at
        // the end, is too little.
        const auto deleted
            = decodeFixture<NotificationDeleteRow>("{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"workspace_id\":"
                                                   "\"0e984725-c51c-4bf4-9960-e1c80e27aba0\","
                                                   "\"user_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\"}");
        QCOMPARE(deleted.userID, target);
        QVERIFY(decodingError<NotificationDeleteRow>("{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\"}"));
    }

    void readMarkingBodies()
    {
        using D = SearchResultDestination;
        QCOMPARE(encodeWireBody(MarkAllNotificationsReadRPCRequest { workspace }),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\"}"));
        // The dashboard and settings have no id, so the destination_id key is absent here and in
        // the next body.
        QCOMPARE(encodeWireBody(MarkNotificationsReadForDestinationRPCRequest::make(workspace, D::dashboard())),
            QByteArray(
                "{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"destination_kind\":\"dashboard\"}"));
        QCOMPARE(encodeWireBody(MarkNotificationsReadForDestinationRPCRequest::make(workspace, D::settings())),
            QByteArray(
                "{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"destination_kind\":\"settings\"}"));
        // For a task or conversation, make takes the id out of the destination and writes it after
        // the kind.
        QCOMPARE(encodeWireBody(MarkNotificationsReadForDestinationRPCRequest::make(workspace, D::task(target))),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"destination_kind\":\"task\","
                       "\"destination_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\"}"));
        QCOMPARE(
            encodeWireBody(MarkNotificationsReadForDestinationRPCRequest::make(workspace, D::conversation(source))),
            QByteArray(
                "{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"destination_kind\":\"conversation\","
                "\"destination_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"}"));
    }

    void deviceRegistration()
    {
        using R = NotificationDeviceUpsertRPCRequest;
        // Raw bytes become two lower case hex digits each, so 0A FF 03 gives 0aff03 with the
        // leading zero kept. Text is treated as a token already in written form: it is trimmed and
        // put in lower case.
        QCOMPARE(R::normalizedDeviceToken(QByteArray("\x0A\xFF\x03", 3)), std::optional(u"0aff03"_qs));
        // No bytes, like the blank text below, gives nullopt and not an empty string.
        QCOMPARE(R::normalizedDeviceToken(QByteArray()), std::nullopt);
        QCOMPARE(R::normalizedDeviceToken(u"  ABCdef \n"), std::optional(u"abcdef"_qs));
        QCOMPARE(R::normalizedDeviceToken(u"   "), std::nullopt);
        // Unset bundle and workspace ids leave no key, while push_enabled is written whether true
        // or false. The struct is filled by position.
        QCOMPARE(encodeWireBody(R { u"0aff03"_qs, u"macos"_qs, std::nullopt, std::nullopt, true }),
            QByteArray("{\"device_token\":\"0aff03\",\"device_platform\":\"macos\",\"push_enabled\":true}"));
        QCOMPARE(encodeWireBody(R { u"0aff03"_qs, u"macos"_qs, u"app.kavlo"_qs, workspace, false }),
            QByteArray("{\"device_token\":\"0aff03\",\"device_platform\":\"macos\",\"app_bundle_id\":\"app.kavlo\","
                       "\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"push_enabled\":false}"));
    }

    void storageSigning()
    {
        // A lifetime of 30 is raised to 60, while 3600 passes unchanged.
        QCOMPARE(encodeWireBody(SignedStorageURLRequest::withLifetime(30)), QByteArray("{\"expiresIn\":60}"));
        QCOMPARE(encodeWireBody(SignedStorageURLRequest::withLifetime(3600)), QByteArray("{\"expiresIn\":3600}"));

        // The names are nearly identical: the member signedUrl is filled from the key signed_url,
        // and the key signedUrl goes into neither member. That is why /c appears in no result.
        const auto both = decodeFixture<SignedStorageURLResponse>(
            "{\"signedURL\":\"/a\",\"signed_url\":\"/b\",\"signedUrl\":\"/c\"}");
        QCOMPARE(both.signedURL, std::optional(u"/a"_qs));
        QCOMPARE(both.signedUrl, std::optional(u"/b"_qs));
        QCOMPARE(both.resolvedSignedURL(), std::optional(u"/a"_qs));
        // resolvedSignedURL prefers signedURL but passes over a blank one, so signed_url wins here
        // and is trimmed to /b.
        QCOMPARE(decodeFixture<SignedStorageURLResponse>("{\"signedURL\":\" \",\"signed_url\":\" /b \"}")
                     .resolvedSignedURL(),
            std::optional(u"/b"_qs));
        // A row with just the unread spelling decodes without an error and yields no link.
        QCOMPARE(decodeFixture<SignedStorageURLResponse>("{\"signedUrl\":\"/c\"}").resolvedSignedURL(), std::nullopt);
        // A list is refused even when its one element would decode, unlike WorkspaceRPCResponse,
        // which takes both shapes.
        QVERIFY(decodingError<SignedStorageURLResponse>("[{\"signedURL\":\"/a\"}]"));
    }
};

KAVLO_TEST(SearchNotificationRecordsTest)

} // namespace SearchNotificationRecordsSuite
#include "SearchNotificationRecordsTest.moc"
