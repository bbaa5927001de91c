// The project, task, search and notification calls beyond their request shapes: answers without
// rows, the attachment record refused before any request, error answers becoming messages, and
// hostile or malformed answers becoming typed errors.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloData/Supabase/Notifications/SupabaseNotificationClient.h"
#include "KavloData/Supabase/Search/SupabaseSearchClient.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskClient.h"
#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

#include <functional>

namespace TaskDataCallsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

using TaskCall = std::function<QCoro::Task<void>(std::shared_ptr<SupabaseLiveClient>)>;

// Ties a client call to the method and path it is expected to request. A test prepares its answer
// from the first two and then runs the third, so the three have to agree or the prepared answer is
// never used.
struct RoutedCall {
    QByteArray method;
    QString path;
    TaskCall call;
};

// Varies only the storage path. An empty optional or a blank text gives a record that the client
// must refuse, and other paths one that it sends.
TaskAttachment attachmentWithPath(std::optional<QString> path)
{
    return TaskAttachment(testID(70), testID(1), testID(5), AttachmentKind::document, u"a.pdf"_s, QString(), 3,
        u"task-attachments"_s, std::move(path));
}

// The lambda captures nothing, so the coroutine doesn't depend on how long the lambda object
// lives. The draft is a local of the coroutine and therefore stays alive across the co_await.
RoutedCall createProjectCall()
{
    return { "POST", u"/rest/v1/rpc/create_project"_s, [](auto client) -> QCoro::Task<void> {
                const ProjectDraft draft(u"Launch"_s, QString(), u"blue"_s);
                co_await SupabaseTaskClient::create(client)->createProject(testID(1), draft);
            } };
}

RoutedCall taskRowsCall()
{
    // The client object is a temporary inside the co_await expression. It lives until that
    // expression is finished, so it lasts for the whole request.
    return { "GET", u"/rest/v1/tasks"_s,
        [](auto client) -> QCoro::Task<void> { co_await SupabaseTaskClient::create(client)->taskRows(testID(1)); } };
}

RoutedCall notificationRowsCall()
{
    return { "GET", u"/rest/v1/notifications"_s, [](auto client) -> QCoro::Task<void> {
                co_await SupabaseNotificationClient::create(client)->notificationRows(testID(1), 200);
            } };
}

RoutedCall searchCall()
{
    return { "POST", u"/rest/v1/rpc/workspace_search"_s, [](auto client) -> QCoro::Task<void> {
                co_await SupabaseSearchClient::create(client)->workspaceSearchRows(u"q"_s, testID(1), 40);
            } };
}

// The one shared call that isn't about rows. It is used for error answers only and takes no part
// in the tests of empty or malformed row lists.
RoutedCall markAllReadCall()
{
    return { "POST", u"/rest/v1/rpc/mark_all_notifications_read"_s, [](auto client) -> QCoro::Task<void> {
                co_await SupabaseNotificationClient::create(client)->markAllNotificationsRead(testID(1));
            } };
}

} // namespace

} // namespace TaskDataCallsSuite

// Lets Qt Test store a RoutedCall in a data column. Qt requires this macro outside any namespace
// and ahead of the type's use as a metatype, which is why the suite's namespace is closed above
// and opened again below.
Q_DECLARE_METATYPE(TaskDataCallsSuite::RoutedCall)

namespace TaskDataCallsSuite {

class TaskDataCallsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A path made of blanks, tabs and line breaks must be treated like a missing one.
    void attachmentWithoutStoredFileIsRefusedUnsent_data()
    {
        QTest::addColumn<std::optional<QString>>("path");
        QTest::newRow("no path") << std::optional<QString>();
        QTest::newRow("blank path") << std::optional<QString>(u" \t\n"_s);
    }

    void attachmentWithoutStoredFileIsRefusedUnsent()
    {
        QFETCH(std::optional<QString>, path);
        ChatDataCallFixture fixture;

        // No route is prepared because nothing may be sent. The insert refuses the record by
        // itself.
        const auto error
            = liveErrorOf(fixture.tasks->insertTaskAttachment(attachmentWithPath(path), testID(5), testID(1)));

        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::requestFailed);
        // The status is set by the client, since no server was asked. Callers can therefore handle
        // this refusal like a request that a server turned down.
        QCOMPARE(error->statusCode(), 400);
        QCOMPARE(error->description(), u"Attachment storage metadata is missing."_s);
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    // Lists calls that promise their caller a row. For them an empty list is a failure, while list
    // reads and searches accept it as "nothing found".
    void answerWithoutRowIsInvalidResponse_data()
    {
        QTest::addColumn<RoutedCall>("routed");
        QTest::newRow("create project") << createProjectCall();
        QTest::newRow("update project") << RoutedCall { "POST", u"/rest/v1/rpc/update_project"_s,
            [](auto client) -> QCoro::Task<void> {
                const ProjectDraft draft(u"Launch"_s, QString(), u"blue"_s);
                co_await SupabaseTaskClient::create(client)->updateProject(testID(3), testID(1), draft);
            } };
        QTest::newRow("create task") << RoutedCall { "POST", u"/rest/v1/rpc/create_task"_s,
            [](auto client) -> QCoro::Task<void> {
                const TaskDraft draft(testID(1), testID(3), u"Ship"_s, QString(), std::nullopt, std::nullopt,
                    TaskPriority::medium, TaskStatus::todo, {}, std::nullopt, std::nullopt);
                co_await SupabaseTaskClient::create(client)->createTask(draft);
            } };
        QTest::newRow("update task") << RoutedCall { "POST", u"/rest/v1/rpc/update_task"_s,
            [](auto client) -> QCoro::Task<void> {
                const Task task(testID(5), testID(1), testID(3), std::nullopt, u"Ship"_s, QString(), TaskStatus::todo,
                    TaskPriority::medium, std::nullopt, std::nullopt, 0, Timestamp::fromMicrosecondsSinceEpoch(0),
                    std::nullopt, std::nullopt, {});
                co_await SupabaseTaskClient::create(client)->updateTask(task);
            } };
        // The path must not be blank here. Otherwise the record would be refused before the
        // request, with requestFailed in place of the expected invalidResponse.
        QTest::newRow("task attachment insert") << RoutedCall { "POST", u"/rest/v1/task_attachments"_s,
            [](auto client) -> QCoro::Task<void> {
                const TaskAttachment attachment = attachmentWithPath(u"w/t/a.pdf"_s);
                co_await SupabaseTaskClient::create(client)->insertTaskAttachment(attachment, testID(5), testID(1));
            } };
    }

    void answerWithoutRowIsInvalidResponse()
    {
        QFETCH(RoutedCall, routed);
        ChatDataCallFixture fixture;
        // The answer is a success and well-formed JSON, so neither the status nor the decoder
        // objects. The error comes from the check for a first row.
        fixture.backend.on(routed.method, routed.path).reply(200, "[]");

        const auto error = liveErrorOf(routed.call(fixture.client));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::invalidResponse);
        QCOMPARE(error->description(), u"The server returned an invalid response."_s);
    }

    void oneTaskOrNone()
    {
        ChatDataCallFixture fixture;
        // This route answers one request and is then used up, so the second read below gets the
        // answer of the next route for the same path.
        fixture.backend.on("GET", "/rest/v1/tasks").reply(200, "[]").times(1);
        // Two rows come back although one task was asked for. The call takes the first and does
        // not treat the second as an error.
        fixture.backend.on("GET", "/rest/v1/tasks")
            .reply(200, rowsAnswer({ taskRowJSON(5, 1, 3), taskRowJSON(6, 1, 3) }));

        QCOMPARE(syncWait(fixture.tasks->taskRow(testID(1), testID(5))), std::nullopt);
        const std::optional<TaskRow> row = syncWait(fixture.tasks->taskRow(testID(1), testID(5)));
        QVERIFY(row);
        QCOMPARE(row->id, testID(5));
        // The row keeps the status as the backend's text, and the typed value is worked out on
        // request.
        QCOMPARE(row->resolvedStatus(), TaskStatus::inProgress);
    }

    void searchRowsDecodeWithMissingKeysInAnswerOrder()
    {
        ChatDataCallFixture fixture;
        // The ranks are 0.1, none and 9, so sorting by rank would change the order. The empty
        // object in the middle must still become a row with its fields absent.
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_recent_search")
            .reply(200, R"([{"title":"second","rank":0.1},{},{"id":"t-1","kind":"task","rank":9}])");
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_search").reply(200, "[]");

        const QList<WorkspaceSearchRow> rows = syncWait(fixture.search->workspaceRecentSearchRows(testID(1), 20));

        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).title, u"second"_s);
        QCOMPARE(rows.at(1).title, std::nullopt);
        QCOMPARE(rows.at(2).id, u"t-1"_s);
        // An empty search answer is a valid result and gives an empty list, not an error.
        QVERIFY(syncWait(fixture.search->workspaceSearchRows(u"none"_s, testID(1), 40)).isEmpty());
    }

    void notificationWithoutTitleFailsTheList()
    {
        ChatDataCallFixture fixture;
        const nlohmann::json good = { { "id", rowID(61) }, { "workspace_id", rowID(1) }, { "user_id", rowID(4) },
            { "title", "Mentioned" }, { "is_read", false }, { "created_at", "2024-03-05T14:07:09.120000Z" } };
        nlohmann::json untitled = good;
        // The second row differs from the good one only by the missing title, so the title must be
        // what fails. Unlike search rows, notifications have a required key.
        untitled.erase("title");
        fixture.backend.on("GET", "/rest/v1/notifications").reply(200, rowsAnswer({ good, untitled }));

        // The error is a DecodingError and not a SupabaseLiveError, and the valid first row is
        // lost with the list.
        QVERIFY_THROWS_EXCEPTION(DecodingError, syncWait(fixture.notifications->notificationRows(testID(1), 200)));
    }

    // Each row puts the message in another place: one of four JSON keys, a plain text body, or no
    // body at all. The calls vary too, since they are expected to share this handling.
    void errorAnswerBecomesMessage_data()
    {
        QTest::addColumn<RoutedCall>("routed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("message") << createProjectCall() << 500 << QByteArray(R"({"message":"boom"})") << u"boom"_s;
        // The text taken from the body is trimmed, so " duplicate key " reaches the user without
        // its blanks.
        QTest::newRow("error description")
            << taskRowsCall() << 409 << QByteArray(R"({"error_description":" duplicate key "})") << u"duplicate key"_s;
        QTest::newRow("error") << searchCall() << 422 << QByteArray(R"({"error":"bad query"})") << u"bad query"_s;
        QTest::newRow("msg") << markAllReadCall() << 400 << QByteArray(R"({"msg":"Bad workspace"})")
                             << u"Bad workspace"_s;
        // A body that isn't JSON is used as the message itself, without its trailing line break.
        QTest::newRow("plain text body") << notificationRowsCall() << 502 << QByteArray("Bad Gateway\n")
                                         << u"Bad Gateway"_s;
        // With nothing to quote, the message is built from the status number, so the description
        // is never empty here.
        QTest::newRow("empty body") << taskRowsCall() << 404 << QByteArray()
                                    << u"The request failed with status 404."_s;
    }

    void errorAnswerBecomesMessage()
    {
        QFETCH(RoutedCall, routed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        ChatDataCallFixture fixture;
        fixture.backend.on(routed.method, routed.path).reply(status, body);

        const auto error = liveErrorOf(routed.call(fixture.client));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::requestFailed);
        QCOMPARE(error->statusCode(), status);
        QCOMPARE(error->description(), message);
        // No retry of its own: one request.
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    void refusedSessionWithoutRefreshTokenEndsIt()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/tasks").reply(401, R"({"message":"JWT expired"})");

        const auto error = liveErrorOf(fixture.tasks->taskRows(testID(1)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::unauthorized);
        QCOMPARE(error->description(), u"JWT expired"_s);
        // The first refusal has ended the session, so this call fails before sending anything.
        // That explains the different error kind and the missing route for projects.
        const auto next = liveErrorOf(fixture.tasks->projectRows(testID(1)));
        QVERIFY(next);
        QCOMPARE(next->kind(), SupabaseLiveError::Kind::missingSession);
        // The count is still 1 after two calls, so neither a retry of the first nor the second
        // call reached the backend.
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    void malformedAnswerIsDecodingError_data()
    {
        QTest::addColumn<RoutedCall>("routed");
        QTest::addColumn<QByteArray>("answer");
        // 200,000 bytes of correctly paired brackets. The nesting must end in a DecodingError and
        // not exhaust the stack of a recursive parser.
        const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
        const std::pair<const char *, RoutedCall> calls[]
            = { { "tasks", taskRowsCall() }, { "notifications", notificationRowsCall() }, { "search", searchCall() },
                  { "create project", createProjectCall() } };
        const std::pair<const char *, QByteArray> answers[]
            = { { "an object, not a list", R"({"id":"x"})" }, { "a bare text", R"("rows")" }, { "null", "null" },
                  { "numbers for rows", "[1,2]" }, { "truncated", R"([{"id":)" }, { "not UTF-8", "[\"\xff\xfe\"]" },
                  { "HTML", "<html>oops</html>" }, { "nested far too deep", deep } };
        // Combines 4 calls with 8 answers into 32 cases. The three rows after the loops need a
        // particular call, which makes 35 in all.
        for (const auto &call : calls) {
            for (const auto &answer : answers) {
                // The name is a local that ends with this pass of the loop. That is fine because
                // newRow makes its own copy of the text.
                const QByteArray name = QByteArray(call.first) + ": " + answer.first;
                QTest::newRow(name.constData()) << call.second << answer.second;
            }
        }
        // Takes a complete task row and spoils only its id. The explicit array keeps the single
        // row inside a list, which is the form the call expects.
        QTest::newRow("tasks: id that is no UUID") << taskRowsCall() << jsonBytes(nlohmann::json::array({ [] {
            nlohmann::json row = taskRowJSON(5, 1, 3);
            row["id"] = "not-a-uuid";
            return row;
        }() }));
        // 1e400 lies beyond even the range of a double, which ends near 1.8e308, so it can't be
        // read as a floating-point number first and converted afterwards.
        QTest::newRow("tasks: count beyond 64 bits") << taskRowsCall() << QByteArray(R"([{"attachment_count":1e400}])");
        // Search rows may lack any of their keys, so the text in place of a number is the only
        // thing wrong with this answer.
        QTest::newRow("search: rank of the wrong kind") << searchCall() << QByteArray(R"([{"rank":"high"}])");
    }

    void malformedAnswerIsDecodingError()
    {
        QFETCH(RoutedCall, routed);
        QFETCH(QByteArray, answer);
        ChatDataCallFixture fixture;
        fixture.backend.on(routed.method, routed.path).reply(200, answer);

        // The parser's own exceptions must not get through: whatever is wrong with the answer,
        // callers have one type to catch.
        QVERIFY_THROWS_EXCEPTION(DecodingError, syncWait(routed.call(fixture.client)));
    }
};

// As in the other suite, the moc include that follows is needed because the Q_OBJECT class is
// defined in this source file.
KAVLO_TEST(TaskDataCallsTest)

} // namespace TaskDataCallsSuite
#include "TaskDataCallsTest.moc"
