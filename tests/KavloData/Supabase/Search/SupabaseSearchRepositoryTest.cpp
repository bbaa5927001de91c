// The live search repository: what it asks (limits, a blank query answered by the recent items, the
// query trimmed but otherwise as typed) and which result rows it keeps and how (kinds, where a hit
// leads, titles of untitled hits, workspace and id fallbacks).

#include "KavloData/Supabase/Search/SupabaseSearchRepository.h"

#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

namespace SupabaseSearchRepositorySuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

// Untitled rows without source id are named after this id instead of a random one.
QUuid fixedRandomID()
{
    // The text of this id begins with abcdef00, so a title named after it ends in ABCDEF00, as the
    // random-id test expects.
    return testID(77);
}

// A titled row with neither source nor destination id. That is enough for a workspace or person
// hit, but a conversation or task hit built from it is dropped unless the test adds an id. Its
// workspace, testID(2), differs from the testID(1) passed to the repository, so a test can tell
// the row's own workspace from the fallback.
WorkspaceSearchRow searchRow(std::optional<QString> kind)
{
    WorkspaceSearchRow row;
    row.id = u"row-1"_s;
    row.workspaceID = testID(2);
    row.kind = std::move(kind);
    row.title = u"Title"_s;
    return row;
}

// The body with its keys in one order, so two bodies compare as texts.
QString bodyOf(const RecordedRequest &request)
{
    // nlohmann::json keeps object keys sorted, so parsing and dumping again removes differences in
    // key order and white space.
    return QString::fromStdString(nlohmann::json::parse(request.body.toStdString()).dump());
}

// Dumps the expected body the same way as bodyOf, so the order in which a test lists the keys does
// not matter, and a failed QCOMPARE prints both bodies.
QString text(const nlohmann::json &json)
{
    return QString::fromStdString(json.dump());
}

} // namespace

// Tests of search() and recent() run against a fake backend and look at the request as well as the
// answer. Tests of normalizeSearchRows() hand rows in directly and pass a null data call, because
// turning rows into results sends nothing.
class SupabaseSearchRepositoryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Covers a null string, plain spaces, and line breaks with tabs: a query that trims to nothing
    // counts as blank.
    void blankQueryAnswersWithRecentItems_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << QString();
        QTest::newRow("three blanks") << u"   "_s;
        QTest::newRow("line breaks and tabs") << u"\n\t \r\n"_s;
    }

    void blankQueryAnswersWithRecentItems()
    {
        QFETCH(QString, query);
        ChatDataCallFixture fixture;
        // The answer has neither id nor workspace_id, yet it must still give one result: a
        // workspace hit needs no target, and the missing fields have fallbacks.
        auto &recent = fixture.backend.on("POST", "/rest/v1/rpc/workspace_recent_search")
                           .reply(200, R"([{"kind":"workspace","title":"Acme"}])");
        // Registered so that its request count can be checked: a blank query must not reach the
        // search function at all.
        auto &search = fixture.backend.on("POST", "/rest/v1/rpc/workspace_search").reply(200, "[]");
        SupabaseSearchRepository repository(fixture.search, fixedRandomID);

        const QList<SearchResult> results = syncWait(repository.search(query, testID(1)));

        QCOMPARE(results.size(), 1);
        QCOMPARE(search.requestCount(), 0);
        QCOMPARE(recent.requestCount(), 1);
        // The blank query is not sent along, and the limit is the 20 of recent items, not the 40
        // of a real search.
        QCOMPARE(bodyOf(recent.requests().first()),
            text(nlohmann::json({ { "workspace_id", bodyID(1) }, { "result_limit", 20 } })));
    }

    // The outer blanks and the line break go, while the inner space and the capitals stay: "
    // Launch PLAN\n" is sent as "Launch PLAN".
    void queryIsSentTrimmedWithItsCase()
    {
        ChatDataCallFixture fixture;
        auto &search = fixture.backend.on("POST", "/rest/v1/rpc/workspace_search").reply(200, "[]");
        SupabaseSearchRepository repository(fixture.search, fixedRandomID);

        QVERIFY(syncWait(repository.search(u"  Launch PLAN\n"_s, testID(1))).isEmpty());

        QCOMPARE(search.requestCount(), 1);
        QCOMPARE(bodyOf(search.requests().first()),
            text(nlohmann::json(
                { { "workspace_id", bodyID(1) }, { "search_query", "Launch PLAN" }, { "result_limit", 40 } })));
    }

    void recentItemsAskForTwenty()
    {
        ChatDataCallFixture fixture;
        auto &recent = fixture.backend.on("POST", "/rest/v1/rpc/workspace_recent_search").reply(200, "[]");
        SupabaseSearchRepository repository(fixture.search, fixedRandomID);

        QVERIFY(syncWait(repository.recent(testID(1))).isEmpty());
        QCOMPARE(nlohmann::json::parse(recent.requests().first().body.toStdString()).at("result_limit").get<int>(), 20);
    }

    // An empty expected value means that the row is left out of the results. This holds for an
    // unknown kind, a blank one and a missing one alike.
    void kinds_data()
    {
        QTest::addColumn<std::optional<QString>>("kind");
        QTest::addColumn<std::optional<SearchResultKind>>("expected");
        QTest::newRow("conversation") << std::optional(u"conversation"_s)
                                      << std::optional(SearchResultKind::conversation);
        // The kind is trimmed and compared without regard to case, so " TASK " is read as task.
        QTest::newRow("TASK with blanks") << std::optional(u" TASK "_s) << std::optional(SearchResultKind::task);
        QTest::newRow("person") << std::optional(u"person"_s) << std::optional(SearchResultKind::person);
        // "profile" and "member" are further words for a person hit.
        QTest::newRow("profile") << std::optional(u"Profile"_s) << std::optional(SearchResultKind::person);
        QTest::newRow("Member in mixed case") << std::optional(u"MeMbEr"_s) << std::optional(SearchResultKind::person);
        QTest::newRow("workspace") << std::optional(u"workspace\n"_s) << std::optional(SearchResultKind::workspace);
        QTest::newRow("channel") << std::optional(u"channel"_s) << std::optional<SearchResultKind>();
        QTest::newRow("blank") << std::optional(u"  "_s) << std::optional<SearchResultKind>();
        QTest::newRow("absent") << std::optional<QString>() << std::optional<SearchResultKind>();
    }

    void kinds()
    {
        QFETCH(std::optional<QString>, kind);
        QFETCH(std::optional<SearchResultKind>, expected);
        WorkspaceSearchRow row = searchRow(kind);
        // Conversation and task hits need a target. Without this id they would be dropped for
        // lacking one, and the test would say nothing about their kind.
        row.sourceID = testID(30);
        const SupabaseSearchRepository repository(nullptr, fixedRandomID);

        const QList<SearchResult> results = repository.normalizeSearchRows({ row }, testID(1));

        // Returns before the comparison below, which would otherwise dereference an empty
        // optional.
        if (!expected) {
            QVERIFY(results.isEmpty());
            return;
        }
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().kind, *expected);
    }

    // A destination kind of dashboard, settings, conversation or task decides first; with any
    // other word, or none, the hit's own kind decides. Conversation and task destinations take the
    // destination id, then the source id, and without either the row is dropped.
    void destinations_data()
    {
        using D = SearchResultDestination;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<QString>>("destinationKind");
        QTest::addColumn<std::optional<QUuid>>("destinationID");
        QTest::addColumn<std::optional<QUuid>>("sourceID");
        QTest::addColumn<std::optional<D>>("expected");
        const std::optional<QUuid> none;
        const std::optional<QString> noKind;
        // A task hit without any id is kept here, because the dashboard needs no target.
        QTest::newRow("explicit dashboard")
            << u"task"_s << std::optional(u"Dashboard"_s) << none << none << std::optional(D::dashboard());
        // The destination id is given but has no effect, since settings has no target to open.
        QTest::newRow("explicit settings") << u"person"_s << std::optional(u" settings "_s) << std::optional(testID(40))
                                           << none << std::optional(D::settings());
        // Both the destination's kind and its id win over the hit's own: the result is a task hit
        // that opens conversation 40, not task 30.
        QTest::newRow("task hit leading to its conversation")
            << u"task"_s << std::optional(u"conversation"_s) << std::optional(testID(40)) << std::optional(testID(30))
            << std::optional(D::conversation(testID(40)));
        QTest::newRow("explicit task, target from the source")
            << u"conversation"_s << std::optional(u"TASK"_s) << none << std::optional(testID(30))
            << std::optional(D::task(testID(30)));
        // There is no falling back to the dashboard: a hit that asks for a conversation but names
        // none is dropped.
        QTest::newRow("explicit conversation without target")
            << u"conversation"_s << std::optional(u"conversation"_s) << none << none << std::optional<D>();
        // A person hit leads to the dashboard, and its source id is not used as a target.
        QTest::newRow("person without destination kind")
            << u"Member"_s << noKind << none << std::optional(testID(30)) << std::optional(D::dashboard());
        // "profile" is a known hit kind but not a destination kind, so the row is treated as if it
        // named no destination, and its id 40 is ignored.
        QTest::newRow("workspace with another destination word")
            << u"workspace"_s << std::optional(u"profile"_s) << std::optional(testID(40)) << none
            << std::optional(D::dashboard());
        QTest::newRow("conversation by its kind, destination id first")
            << u"conversation"_s << noKind << std::optional(testID(40)) << std::optional(testID(30))
            << std::optional(D::conversation(testID(40)));
        // "elsewhere" is not recognised, so the task kind decides, and the source id stands in for
        // the missing destination id.
        QTest::newRow("task by its kind, source id") << u"task"_s << std::optional(u"elsewhere"_s) << none
                                                     << std::optional(testID(30)) << std::optional(D::task(testID(30)));
        QTest::newRow("conversation without any id")
            << u"conversation"_s << noKind << none << none << std::optional<D>();
        QTest::newRow("task without any id") << u"task"_s << std::optional(u""_s) << none << none << std::optional<D>();
    }

    void destinations()
    {
        QFETCH(QString, kind);
        QFETCH(std::optional<QString>, destinationKind);
        QFETCH(std::optional<QUuid>, destinationID);
        QFETCH(std::optional<QUuid>, sourceID);
        QFETCH(std::optional<SearchResultDestination>, expected);
        WorkspaceSearchRow row = searchRow(kind);
        row.destinationKind = destinationKind;
        row.destinationID = destinationID;
        row.sourceID = sourceID;
        const SupabaseSearchRepository repository(nullptr, fixedRandomID);

        const QList<SearchResult> results = repository.normalizeSearchRows({ row }, testID(1));

        // An empty expected destination means the row must be dropped, so there is no first result
        // to look at.
        if (!expected) {
            QVERIFY(results.isEmpty());
            return;
        }
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().destination, *expected);
    }

    // A task or conversation without a title is named by its kind and the first eight digits of
    // its source id in capitals. Person and workspace hits get a fixed text without an id.
    void untitledRows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QUuid>>("sourceID");
        QTest::addColumn<QString>("expected");
        // A fixed id, because the expected titles spell out its beginning: 0a1b2c3d becomes
        // 0A1B2C3D.
        const std::optional<QUuid> source(QUuid::fromString(u"0a1b2c3d-0000-4000-8000-000000000001"_s));
        QTest::newRow("titled, trimmed") << u"task"_s << std::optional(u"  Ship it\n"_s) << source << u"Ship it"_s;
        QTest::newRow("task, source id in capitals")
            << u"task"_s << std::optional<QString>() << source << u"Task 0A1B2C3D"_s;
        // A title made of blanks counts as missing, just like an absent one.
        QTest::newRow("conversation, blank title")
            << u"conversation"_s << std::optional(u"  "_s) << source << u"Conversation 0A1B2C3D"_s;
        QTest::newRow("person") << u"member"_s << std::optional<QString>() << source << u"Workspace member"_s;
        QTest::newRow("workspace") << u"workspace"_s << std::optional(u""_s) << source << u"Workspace"_s;
    }

    void untitledRows()
    {
        QFETCH(QString, kind);
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QUuid>, sourceID);
        QFETCH(QString, expected);
        WorkspaceSearchRow row = searchRow(kind);
        row.title = title;
        row.sourceID = sourceID;
        const SupabaseSearchRepository repository(nullptr, fixedRandomID);

        const QList<SearchResult> results = repository.normalizeSearchRows({ row }, testID(1));

        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().title, expected);
    }

    void untitledRowWithoutSourceIsNamedAfterARandomID()
    {
        // A task hit that leads to a conversation by its destination id, with no source id.
        WorkspaceSearchRow row = searchRow(u"task"_s);
        row.title.reset();
        row.destinationKind = u"conversation"_s;
        row.destinationID = testID(40);
        // Counts the calls of the id source. It is captured by reference, so it has to be declared
        // before the repository that holds the lambda.
        int drawn = 0;
        const SupabaseSearchRepository repository(nullptr, [&drawn] {
            ++drawn;
            return testID(77);
        });

        const QList<SearchResult> results = repository.normalizeSearchRows({ row }, testID(1));

        QCOMPARE(results.size(), 1);
        // The title follows the hit's kind, Task, although the hit opens a conversation. The
        // destination id does not replace the missing source id; the count below shows that one
        // random id was drawn.
        QCOMPARE(results.first().title, u"Task ABCDEF00"_s);
        QCOMPARE(drawn, 1);
    }

    void workspaceAndIDFallbacks()
    {
        // Has neither id nor workspace, so the workspace passed to the call, testID(1), must fill
        // in and the id must be derived.
        WorkspaceSearchRow anonymous = searchRow(u"workspace"_s);
        anonymous.id.reset();
        anonymous.workspaceID.reset();
        anonymous.subtitle = u"  Team space "_s;
        WorkspaceSearchRow blankID = searchRow(u"workspace"_s);
        // An id of blanks counts as missing, so this row gets a derived id too, but it keeps its
        // own workspace, testID(2).
        blankID.id = u"   "_s;
        WorkspaceSearchRow named = searchRow(u"workspace"_s);
        named.id = u" hit-7 "_s;
        const SupabaseSearchRepository repository(nullptr, fixedRandomID);

        const QList<SearchResult> results = repository.normalizeSearchRows({ anonymous, blankID, named }, testID(1));

        QCOMPARE(results.size(), 3);
        // Passing no id lets SearchResult derive one from the other values. Comparing whole
        // results therefore checks the derived id together with the workspace fallback and the
        // trimmed subtitle.
        const SearchResult derived(std::nullopt, testID(1), SearchResultKind::workspace, u"Title"_s, u"Team space"_s,
            SearchResultDestination::dashboard());
        QCOMPARE(results.at(0), derived);
        // The expected id is derived with testID(2), the row's own workspace, rather than the
        // testID(1) given to the call.
        QCOMPARE(results.at(1).id(),
            SearchResult(std::nullopt, testID(2), SearchResultKind::workspace, u"Title"_s, QString(),
                SearchResultDestination::dashboard())
                .id());
        // A usable id is kept but trimmed: " hit-7 " becomes "hit-7".
        QCOMPARE(results.at(2).id(), u"hit-7"_s);
        QCOMPARE(results.at(2).workspaceID(), testID(2));
        QCOMPARE(results.at(2).subtitle, QString());
    }

    void answerOrderIsKeptAndUnusableRowsLeftOut()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_search")
            .reply(200,
                R"([{"id":"b","kind":"person","title":"Zed","rank":0.1},
                    {"id":"x","kind":"channel","title":"General"},
                    {"id":"a","kind":"conversation","title":"Alpha","rank":0.9,
                     "source_id":"0a1b2c3d-0000-4000-8000-000000000001"},
                    {"id":"y","kind":"task","title":"No target"},
                    {"id":"b","kind":"person","title":"Zed","rank":0.1}])");
        // The query "z" below has no bearing on the canned rows; it just must not be blank, or the
        // request would go to the recent items.
        SupabaseSearchRepository repository(fixture.search, fixedRandomID);

        // Neither re-ranked nor de-duplicated; the channel row and the task without a target are gone.
        const QList<SearchResult> results = syncWait(repository.search(u"z"_s, testID(1)));

        // Five rows less two unusable ones leave three: Zed with rank 0.1 stays ahead of Alpha
        // with rank 0.9, and the second Zed row is kept.
        QCOMPARE(results.size(), 3);
        QCOMPARE(results.at(0).id(), u"b"_s);
        QCOMPARE(results.at(1).id(), u"a"_s);
        // The row names no destination, so its kind and its source_id make the target.
        QCOMPARE(results.at(1).destination,
            SearchResultDestination::conversation(QUuid::fromString(u"0a1b2c3d-0000-4000-8000-000000000001"_s)));
        QCOMPARE(results.at(2), results.at(0));
    }
};

KAVLO_TEST(SupabaseSearchRepositoryTest)

} // namespace SupabaseSearchRepositorySuite
#include "SupabaseSearchRepositoryTest.moc"
