// What each workspace, administration, project, task, search, notification and device call puts
// on the wire: method, path, query items in order, body with its keys in order, "Prefer" header.

#include "KavloData/Supabase/Notifications/SupabaseNotificationClient.h"
#include "KavloData/Supabase/Search/SupabaseSearchClient.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskClient.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceRepository.h"
#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

#include <functional>

namespace WorkspaceRequestShapesSuite {

using namespace kavlo;
using namespace kavlo::test;
using Ordered = nlohmann::ordered_json;

namespace {

using WorkspaceCall = std::function<QCoro::Task<void>(std::shared_ptr<SupabaseLiveClient>)>;

// One row of the table. requestShape scripts the answer for method and path, runs the call, then
// compares the recorded request with the rest. Rows fill the members by position, and body, prefer
// and answer share one type, so swapping two of them still compiles and only shows as a failed
// comparison.
struct WorkspaceRequestShape {
    // Takes the client as an argument because rows are built before any fixture exists. The
    // lambdas capture nothing and receive the client by value, so it lives in the coroutine frame
    // until the awaited request is finished.
    WorkspaceCall call;
    QByteArray method;
    QString path;
    // A list rather than a map, since order counts and a name may repeat, as "order" does for
    // subtasks and notifications.
    QueryItemList query;
    //! The body exactly as sent; empty for none.
    QByteArray body;
    //! The expected "Prefer" header; empty when none may be sent.
    QByteArray prefer;
    //! What the backend answers with status 200.
    QByteArray answer;
};

// Builds the expected bytes. ordered_json keeps the keys in the order written and dump() without
// arguments adds no whitespace, so { { "a", 1 } } becomes {"a":1} and a change in key order fails
// the comparison.
QByteArray body(const Ordered &json)
{
    return QByteArray::fromStdString(json.dump());
}

// PostgREST equality filter for a test id. One number means the same id in testID, filterID and
// bodyID: a call given testID(4) must send eq(4) in a filter or bodyID(4) in a body.
QString eq(int id)
{
    return QStringLiteral("eq.") + filterID(id);
}

// For values composed at run time, such as eq(1) or an in.(...) list.
QueryItemList::value_type item(const char *name, const QString &value)
{
    return { QString::fromLatin1(name), value };
}

// For literals: const char * is a better match than a conversion to QString, so item("limit", "1")
// lands here. Limits are written as text because query items carry no numbers.
QueryItemList::value_type item(const char *name, const char *value)
{
    return { QString::fromLatin1(name), QString::fromLatin1(value) };
}

// Comes first in the expected query of every table read below; the auth user read is the one GET
// without it.
const QueryItemList::value_type selectAll = item("select", "*");

// Passes the title on untouched, so a row can hand in blanks and see what the client makes of
// them.
TaskSubtask subtask(int id, const char *title, bool isDone)
{
    return TaskSubtask(testID(id), QString::fromUtf8(title), isDone);
}

// The expected JSON of one subtask. Position is a parameter of its own because TaskSubtask is
// built without one here: the client has to derive it from the place in the list.
Ordered subtaskBody(int id, const char *title, bool isDone, int position)
{
    return Ordered { { "id", bodyID(id) }, { "title", title }, { "is_done", isDone }, { "position", position } };
}

// The last six digits are the fraction: 120'000 microseconds is .12 s, which the create task row
// expects written out in full as .120000Z.
const Timestamp dueDate = Timestamp::fromMicrosecondsSinceEpoch(1'709'647'629'120'000); // 2024-03-05T14:07:09.12Z

} // namespace

} // namespace WorkspaceRequestShapesSuite

// Lets QTest store the struct in a table column. The macro specialises a Qt template and so must
// stand in the global namespace, which is why the suite's namespace closes before it and opens
// again after it. It must also precede the first use in addColumn.
Q_DECLARE_METATYPE(WorkspaceRequestShapesSuite::WorkspaceRequestShape)

namespace WorkspaceRequestShapesSuite {

// Qt Test pairs requestShape with requestShape_data by name and runs it once for each row. Calls
// that must send nothing need a test of their own, because requestShape insists on exactly one
// request.
class WorkspaceRequestShapesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only builds the table; no call runs here. Each answer has to be one its call can decode,
    // since an exception from the call fails the row before its request is looked at. To cover a
    // new call, add a row with a unique name and the exact query or body.
    void requestShape_data()
    {
        QTest::addColumn<WorkspaceRequestShape>("shape");
        // Asks PostgREST to return the written row. Only the direct insert into task_attachments
        // expects it; the rpc rows expect no such header.
        const QByteArray represent = "return=representation";
        // An array with a single workspace row, shared by the create, join, archive and restore
        // rows, which each read a workspace back.
        const QByteArray workspaceAnswer = rowsAnswer({ workspaceRowJSON(1, "North") });

        // --- Workspace, membership and profile reads ---
        QTest::newRow("membership rows of a user") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // Filters by user_id, while the next row reads the same table by workspace_id; the
                // ids 4 and 1 differ, so a mix-up of the two columns shows.
                co_await SupabaseWorkspaceClient::create(client)->membershipRowsForUserID(testID(4));
            },
            "GET", QStringLiteral("/rest/v1/workspace_memberships"), { selectAll, item("user_id", eq(4)) }, {}, {}, "[]"
        };
        QTest::newRow("membership rows of a workspace")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // No order or limit item is expected here, so adding
                                          // either to the client's query breaks this row.
                                          co_await SupabaseWorkspaceClient::create(client)->membershipRows(testID(1));
                                      },
                   "GET", QStringLiteral("/rest/v1/workspace_memberships"), { selectAll, item("workspace_id", eq(1)) },
                   {}, {}, "[]" };
        QTest::newRow("workspace rows: B, A, B sent once each, lower case, first-occurrence order")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // The second testID(2) must vanish and 2 must stay ahead
                                          // of 1: the expected filter is in.(2,1). A client that
                                          // sorted the ids would send in.(1,2) and fail.
                                          const QList<QUuid> ids { testID(2), testID(1), testID(2) };
                                          co_await SupabaseWorkspaceClient::create(client)->workspaceRows(ids);
                                      },
                   "GET", QStringLiteral("/rest/v1/workspaces"),
                   { selectAll, item("id", QStringLiteral("in.(%1,%2)").arg(filterID(2), filterID(1))) }, {}, {},
                   "[]" };
        // Called on the live client itself, not on the workspace client. The empty list is an
        // acceptable answer: the call must finish without throwing when no profile row exists.
        QTest::newRow("profile of a user")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> { co_await client->profile(testID(4)); },
                   "GET", QStringLiteral("/rest/v1/profiles"), { selectAll, item("id", eq(4)), item("limit", "1") }, {},
                   {}, "[]" };
        QTest::newRow("profiles, best effort: repeats of one id")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // Two equal ids shrink to one, and the filter still has
                                          // the list form in.(4) rather than eq.4.
                                          const QList<QUuid> ids { testID(4), testID(4) };
                                          co_await SupabaseWorkspaceClient::create(client)->bestEffortProfiles(ids);
                                      },
                   "GET", QStringLiteral("/rest/v1/profiles"),
                   { selectAll, item("id", QStringLiteral("in.(%1)").arg(filterID(4))) }, {}, {}, "[]" };
        // Goes to the auth endpoint, not to a table, so there are no query items. The answer is a
        // single user object instead of an array of rows.
        QTest::newRow("signed-in user") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> { co_await client->currentAuthUser(); }, "GET",
            QStringLiteral("/auth/v1/user"), {}, {}, {}, jsonBytes({ { "id", rowID(4) }, { "email", "a@example.com" } })
        };

        // --- Workspace administration ---
        QTest::newRow("create workspace: texts trimmed, blank tagline sent empty, no hero title")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // " North " becomes "North" and "north\n" becomes
                                          // "north". Blank and absent differ: the three spaces
                                          // still send workspace_tagline as "", whereas the
                                          // std::nullopt for the hero title leaves no key at all.
                                          co_await SupabaseWorkspaceClient::create(client)->createWorkspace(
                                              WorkspaceSetupDraft(QStringLiteral(" North "), QStringLiteral("north\n"),
                                                  QStringLiteral("   "), std::nullopt));
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/create_workspace"), {},
                   body(Ordered {
                       { "workspace_name", "North" }, { "workspace_slug", "north" }, { "workspace_tagline", "" } }),
                   {}, workspaceAnswer };
        QTest::newRow("join workspace: token trimmed, its case kept")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // Only the outer blanks and the line break go. The mixed
                                          // case matters here, because the notification
                                          // destination kind further down is lower-cased and a
                                          // token must not be treated that way.
                                          co_await SupabaseWorkspaceClient::create(client)->joinWorkspace(
                                              QStringLiteral("  AbC-12_x\n"));
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/join_workspace_with_invite"), {},
                   body(Ordered { { "invite_token", "AbC-12_x" } }), {}, workspaceAnswer };
        QTest::newRow("invite token") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // The parameter is named target_workspace_id here, unlike the workspace_id of the
                // other calls. The answer is a bare JSON string with its quotes, not an array of
                // rows.
                co_await SupabaseWorkspaceClient::create(client)->inviteToken(testID(1));
            },
            "POST", QStringLiteral("/rest/v1/rpc/workspace_invite_token"), {},
            body(Ordered { { "target_workspace_id", bodyID(1) } }), {}, "\"tok\""
        };
        QTest::newRow("remove member") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // Two ids of the same type are passed, so swapping them would compile; the
                // distinct numbers 1 and 4 make the swap visible in the body. The answer has no
                // bytes, which must count as success.
                co_await SupabaseWorkspaceClient::create(client)->removeMember(testID(1), testID(4));
            },
            "POST", QStringLiteral("/rest/v1/rpc/workspace_remove_member"), {},
            body(Ordered { { "workspace_id", bodyID(1) }, { "target_user_id", bodyID(4) } }), {}, {}
        };
        QTest::newRow("leave workspace") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // Here the answer is the JSON value null, which must be accepted just as the empty
                // answer to the member removal is.
                co_await SupabaseWorkspaceClient::create(client)->leaveWorkspace(testID(1));
            },
            "POST", QStringLiteral("/rest/v1/rpc/workspace_leave"), {}, body(Ordered { { "workspace_id", bodyID(1) } }),
            {}, "null"
        };
        QTest::newRow("archive workspace through the repository")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // The repository is a local of the coroutine, so it
                                          // stays alive until the awaited call is done.
                                          SupabaseWorkspaceRepository repository(
                                              SupabaseWorkspaceClient::create(client));
                                          co_await repository.archiveWorkspace(testID(1));
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/workspace_archive"), {},
                   body(Ordered { { "workspace_id", bodyID(1) } }), {}, workspaceAnswer };
        QTest::newRow("restore workspace through the repository")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // Differs from archiving only in the function path; body
                                          // and answer are the same.
                                          SupabaseWorkspaceRepository repository(
                                              SupabaseWorkspaceClient::create(client));
                                          co_await repository.restoreWorkspace(testID(1));
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/workspace_restore"), {},
                   body(Ordered { { "workspace_id", bodyID(1) } }), {}, workspaceAnswer };
        // A call without parameters still posts an object, and so requestShape also expects a JSON
        // content type. The literal is needed because an empty Ordered value would dump as null,
        // not as {}.
        QTest::newRow("archived workspaces: the body is exactly {}") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                co_await SupabaseWorkspaceClient::create(client)->archivedWorkspacesManageableByCurrentUser();
            },
            "POST", QStringLiteral("/rest/v1/rpc/workspace_archived_manageable_by_current_user"), {}, "{}", {}, "[]"
        };

        // --- Projects and tasks ---
        QTest::newRow("projects") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // The order is by name, which the client asks of the backend instead of sorting
                // the rows itself.
                co_await SupabaseTaskClient::create(client)->projectRows(testID(1));
            },
            "GET", QStringLiteral("/rest/v1/projects"),
            { selectAll, item("workspace_id", eq(1)), item("order", "name.asc") }, {}, {}, "[]"
        };
        QTest::newRow("create project: texts trimmed") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // All three texts lose their outer blanks, the palette key included: " Q3\n" is
                // sent as "Q3" and " blue " as "blue".
                co_await SupabaseTaskClient::create(client)->createProject(testID(1),
                    ProjectDraft(QStringLiteral("  Launch "), QStringLiteral(" Q3\n"), QStringLiteral(" blue ")));
            },
            "POST", QStringLiteral("/rest/v1/rpc/create_project"), {},
            body(Ordered { { "workspace_id", bodyID(1) }, { "project_name", "Launch" }, { "project_summary", "Q3" },
                { "project_palette_key", "blue" } }),
            {}, rowsAnswer({ projectRowJSON(3, 1) })
        };
        QTest::newRow("update project: texts trimmed") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // project_id moves to the front of the body, ahead of workspace_id. The summary is
                // a null QString and is still sent as "", so the key never drops out of an update.
                co_await SupabaseTaskClient::create(client)->updateProject(
                    testID(3), testID(1), ProjectDraft(QStringLiteral(" Launch "), QString(), QStringLiteral("red")));
            },
            "POST", QStringLiteral("/rest/v1/rpc/update_project"), {},
            body(Ordered { { "project_id", bodyID(3) }, { "workspace_id", bodyID(1) }, { "project_name", "Launch" },
                { "project_summary", "" }, { "project_palette_key", "red" } }),
            {}, rowsAnswer({ projectRowJSON(3, 1) })
        };
        QTest::newRow("delete project: an empty answer is success")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // Takes the project before the workspace, and the body
                                          // keeps that order.
                                          co_await SupabaseTaskClient::create(client)->deleteProject(
                                              testID(3), testID(1));
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/delete_project"), {},
                   body(Ordered { { "project_id", bodyID(3) }, { "workspace_id", bodyID(1) } }), {}, {} };
        // Ordering by id gives pages a stable sequence. The empty answer leaves nothing more to
        // fetch, so exactly one request is recorded, as requestShape demands.
        QTest::newRow("tasks: the first page, in id order") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> { co_await SupabaseTaskClient::create(client)->taskRows(testID(1)); },
            "GET", QStringLiteral("/rest/v1/tasks"),
            { selectAll, item("workspace_id", eq(1)), item("order", "id.asc"), item("limit", "500") }, {}, {}, "[]"
        };
        QTest::newRow("one task") << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                                                // Takes the workspace first and the task second, the
                                                                // reverse of taskAttachmentRows and taskActivityRows
                                                                // below. Both parameters are ids, so the compiler
                                                                // does not catch a mix-up.
                                                                co_await SupabaseTaskClient::create(client)->taskRow(
                                                                    testID(1), testID(5));
                                                            },
            "GET", QStringLiteral("/rest/v1/tasks"),
            { selectAll, item("workspace_id", eq(1)), item("id", eq(5)), item("limit", "1") }, {}, {}, "[]" };
        QTest::newRow("subtasks of tasks")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // As with workspaces, 6, 5, 6 becomes in.(6,5). The sort
                                          // is expected as three items that all carry the name
                                          // "order", in the sequence position, created_at, id.
                                          const QList<QUuid> ids { testID(6), testID(5), testID(6) };
                                          co_await SupabaseTaskClient::create(client)->taskSubtaskRows(ids);
                                      },
                   "GET", QStringLiteral("/rest/v1/task_subtasks"),
                   { selectAll, item("task_id", QStringLiteral("in.(%1,%2)").arg(filterID(6), filterID(5))),
                       item("order", "position.asc"), item("order", "created_at.asc"), item("order", "id.asc") },
                   {}, {}, "[]" };
        QTest::newRow("task attachments: one order item")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // The sort keys are joined by a comma in a single item,
                                          // unlike the three items for subtasks. The query puts
                                          // workspace_id before task_id although the call takes
                                          // the task first.
                                          co_await SupabaseTaskClient::create(client)->taskAttachmentRows(
                                              testID(5), testID(1));
                                      },
                   "GET", QStringLiteral("/rest/v1/task_attachments"),
                   { selectAll, item("workspace_id", eq(1)), item("task_id", eq(5)),
                       item("order", "created_at.desc,id.desc") },
                   {}, {}, "[]" };
        QTest::newRow("task activity") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // A limit of one or more passes through unchanged: 50 is sent as "50".
                co_await SupabaseTaskClient::create(client)->taskActivityRows(testID(5), testID(1), 50);
            },
            "GET", QStringLiteral("/rest/v1/task_activity_events"),
            { selectAll, item("workspace_id", eq(1)), item("task_id", eq(5)), item("order", "created_at.desc,id.desc"),
                item("limit", "50") },
            {}, {}, "[]"
        };
        QTest::newRow("task activity: a limit below one asks for one row")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // -3 is raised to 1 before it is sent, so a negative
                                          // number never reaches the backend and the call still
                                          // makes its request.
                                          co_await SupabaseTaskClient::create(client)->taskActivityRows(
                                              testID(5), testID(1), -3);
                                      },
                   "GET", QStringLiteral("/rest/v1/task_activity_events"),
                   { selectAll, item("workspace_id", eq(1)), item("task_id", eq(5)),
                       item("order", "created_at.desc,id.desc"), item("limit", "1") },
                   {}, {}, "[]" };
        // Blank subtasks are kept: 11 has only spaces for a title, is sent with "", and still
        // takes position 0, which leaves 1 for "Test". The blank detail is likewise sent as "",
        // while the three std::nullopt arguments produce no key.
        QTest::newRow("create task: optional ids left out, due date with microseconds, positions from 0")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          const TaskDraft draft(testID(1), testID(3), QStringLiteral(" Ship "),
                                              QStringLiteral("  "), std::nullopt, dueDate, TaskPriority::urgent,
                                              TaskStatus::inProgress,
                                              { subtask(11, "  ", false), subtask(12, " Test ", true) }, std::nullopt,
                                              std::nullopt);
                                          // The expected "subtasks" value is a braced list of
                                          // objects, not of pairs led by a string, so nlohmann
                                          // builds an array from it.
                                          co_await SupabaseTaskClient::create(client)->createTask(draft);
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/create_task"), {},
                   body(Ordered { { "workspace_id", bodyID(1) }, { "project_id", bodyID(3) }, { "task_title", "Ship" },
                       { "task_detail", "" }, { "task_status", "in_progress" }, { "task_priority", "urgent" },
                       { "due_date", "2024-03-05T14:07:09.120000Z" },
                       { "subtasks", { subtaskBody(11, "", false, 0), subtaskBody(12, "Test", true, 1) } } }),
                   {}, rowsAnswer({ taskRowJSON(5, 1, 3) }) };
        QTest::newRow("update task: id first, reordered subtasks renumbered, no due date key")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // Ids 90 to 93 all differ, so each key shows which
                                          // argument it came from: 91 is the assignee, 92 the
                                          // source conversation and 93 the source message. 90 and
                                          // the number 4 appear nowhere in the body, so the client
                                          // must not send them.
                                          const Task task(testID(5), testID(1), testID(3), testID(90),
                                              QStringLiteral("Ship"), QStringLiteral("Notes"), TaskStatus::done,
                                              TaskPriority::low, testID(91), std::nullopt, 4, dueDate, testID(92),
                                              testID(93), { subtask(12, "B", false), subtask(11, "A", true) });
                                          // Positions follow the list, not the ids or any earlier
                                          // order: 12 stands first and gets 0, 11 follows and gets
                                          // 1.
                                          co_await SupabaseTaskClient::create(client)->updateTask(task);
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/update_task"), {},
                   body(Ordered { { "task_id", bodyID(5) }, { "workspace_id", bodyID(1) }, { "project_id", bodyID(3) },
                       { "task_title", "Ship" }, { "task_detail", "Notes" }, { "task_status", "done" },
                       { "task_priority", "low" }, { "assignee_id", bodyID(91) },
                       { "source_conversation_id", bodyID(92) }, { "source_message_id", bodyID(93) },
                       { "subtasks", { subtaskBody(12, "B", false, 0), subtaskBody(11, "A", true, 1) } } }),
                   {}, rowsAnswer({ taskRowJSON(5, 1, 3) }) };
        QTest::newRow("delete task: any JSON answer is success")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // The object in the answer is not a task row, so the
                                          // call must not try to decode it as one.
                                          co_await SupabaseTaskClient::create(client)->deleteTask(testID(5), testID(1));
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/delete_task"), {},
                   body(Ordered { { "task_id", bodyID(5) }, { "workspace_id", bodyID(1) } }), {},
                   R"({"deleted":true})" };
        QTest::newRow("task attachment insert: blank name and bucket take defaults, negative size 0")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // The blank file name becomes "attachment", the blank
                                          // bucket "task-attachments", and -5 bytes becomes 0;
                                          // caption and path are merely trimmed. Neither the
                                          // attachment's own id 70 nor its kind is sent. The
                                          // backend must return the row, hence the Prefer header.
                                          co_await SupabaseTaskClient::create(client)->insertTaskAttachment(
                                              TaskAttachment(testID(70), testID(1), testID(5), AttachmentKind::document,
                                                  QStringLiteral("  "), QStringLiteral(" Notes "), -5,
                                                  QStringLiteral(" "), QStringLiteral(" w/t/x-a.pdf "),
                                                  QStringLiteral("  ")),
                                              testID(5), testID(1));
                                      },
                   "POST", QStringLiteral("/rest/v1/task_attachments"), {},
                   body(Ordered { { "workspace_id", bodyID(1) }, { "task_id", bodyID(5) },
                       { "storage_bucket", "task-attachments" }, { "storage_object_path", "w/t/x-a.pdf" },
                       { "file_name", "attachment" }, { "caption", "Notes" }, { "byte_size", 0 } }),
                   represent, rowsAnswer({ taskAttachmentRowJSON(70, 1, 5) }) };

        // --- Search, notifications and devices ---
        QTest::newRow("recent search") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // result_limit is a JSON number in an rpc body, whereas the table reads send their
                // limit as query text.
                co_await SupabaseSearchClient::create(client)->workspaceRecentSearchRows(testID(1), 20);
            },
            "POST", QStringLiteral("/rest/v1/rpc/workspace_recent_search"), {},
            body(Ordered { { "workspace_id", bodyID(1) }, { "result_limit", 20 } }), {}, "[]"
        };
        QTest::newRow("search") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // The call takes the search text first, yet workspace_id leads the body.
                co_await SupabaseSearchClient::create(client)->workspaceSearchRows(
                    QStringLiteral("launch"), testID(1), 40);
            },
            "POST", QStringLiteral("/rest/v1/rpc/workspace_search"), {},
            body(Ordered { { "workspace_id", bodyID(1) }, { "search_query", "launch" }, { "result_limit", 40 } }), {},
            "[]"
        };
        QTest::newRow("notifications: three separate order items, limit as text")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // Ascending is_read puts false before true, so unread
                                          // rows come first, then newer before older, with the id
                                          // to settle ties. That matters with a limit, as the
                                          // order decides which 200 rows are returned.
                                          co_await SupabaseNotificationClient::create(client)->notificationRows(
                                              testID(1), 200);
                                      },
                   "GET", QStringLiteral("/rest/v1/notifications"),
                   { selectAll, item("workspace_id", eq(1)), item("order", "is_read.asc"),
                       item("order", "created_at.desc"), item("order", "id.asc"), item("limit", "200") },
                   {}, {}, "[]" };
        QTest::newRow("notifications: a limit of 0 asks for one row")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // Zero is raised to 1 just as -3 is for task activity.
                                          co_await SupabaseNotificationClient::create(client)->notificationRows(
                                              testID(1), 0);
                                      },
                   "GET", QStringLiteral("/rest/v1/notifications"),
                   { selectAll, item("workspace_id", eq(1)), item("order", "is_read.asc"),
                       item("order", "created_at.desc"), item("order", "id.asc"), item("limit", "1") },
                   {}, {}, "[]" };
        QTest::newRow("mark all notifications read: an empty answer is success")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // Nothing is read back; the call only has to finish
                                          // without an exception when the answer has no bytes.
                                          co_await SupabaseNotificationClient::create(client)->markAllNotificationsRead(
                                              testID(1));
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/mark_all_notifications_read"), {},
                   body(Ordered { { "workspace_id", bodyID(1) } }), {}, {} };
        QTest::newRow("mark destination read: kind trimmed and lower-cased")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // " Conversation\n" must arrive as "conversation". The
                                          // id goes last in the body, after the kind it belongs
                                          // to.
                                          co_await SupabaseNotificationClient::create(client)->markNotificationsRead(
                                              testID(1), QStringLiteral(" Conversation\n"), testID(2));
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/mark_notifications_read_for_destination"), {},
                   body(Ordered { { "workspace_id", bodyID(1) }, { "destination_kind", "conversation" },
                       { "destination_id", bodyID(2) } }),
                   {}, {} };
        QTest::newRow("mark destination read without id")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // The missing id leaves its key out altogether; a
                                          // destination_id of null would fail the byte comparison.
                                          co_await SupabaseNotificationClient::create(client)->markNotificationsRead(
                                              testID(1), QStringLiteral("dashboard"), std::nullopt);
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/mark_notifications_read_for_destination"), {},
                   body(Ordered { { "workspace_id", bodyID(1) }, { "destination_kind", "dashboard" } }), {}, {} };
        QTest::newRow("device registration: every value")
            << WorkspaceRequestShape { [](auto client) -> QCoro::Task<void> {
                                          // The body follows the order of the parameters, and the
                                          // flag is a JSON boolean rather than text.
                                          co_await SupabaseNotificationClient::create(client)->upsertNotificationDevice(
                                              QStringLiteral("0a1b"), QStringLiteral("macos"),
                                              QStringLiteral("app.kavlo"), testID(1), true);
                                      },
                   "POST", QStringLiteral("/rest/v1/rpc/upsert_notification_device"), {},
                   body(Ordered { { "device_token", "0a1b" }, { "device_platform", "macos" },
                       { "app_bundle_id", "app.kavlo" }, { "workspace_id", bodyID(1) }, { "push_enabled", true } }),
                   {}, {} };
        QTest::newRow("device registration: no workspace, no bundle identifier") << WorkspaceRequestShape {
            [](auto client) -> QCoro::Task<void> {
                // Both absent values lose their keys, but push_enabled stays although it is false:
                // leaving it out would say something different from switching push off.
                co_await SupabaseNotificationClient::create(client)->upsertNotificationDevice(
                    QStringLiteral("0a1b"), QStringLiteral("macos"), std::nullopt, std::nullopt, false);
            },
            "POST", QStringLiteral("/rest/v1/rpc/upsert_notification_device"), {},
            body(Ordered { { "device_token", "0a1b" }, { "device_platform", "macos" }, { "push_enabled", false } }), {},
            {}
        };
    }

    // Runs one row from start to finish: script, call, compare. The order is fixed, since the
    // answer has to be in place before the request arrives.
    void requestShape()
    {
        QFETCH(WorkspaceRequestShape, shape);
        // A new fixture for each row, so its backend has recorded nothing yet and the count below
        // belongs to this call alone.
        ChatDataCallFixture fixture;
        // The script is keyed by method and path only. Query, headers and body do not affect the
        // match, so a difference there reaches its own comparison below.
        fixture.backend.on(shape.method, shape.path).reply(200, shape.answer);

        // Runs the coroutine to its end on this thread and passes on what it throws.
        syncWait(shape.call(fixture.client));

        const QList<RecordedRequest> requests = fixture.backend.requests();
        // Must precede first(), which needs a list that is not empty; on failure QCOMPARE leaves
        // the function. It also catches a call that sends a second request.
        QCOMPARE(requests.size(), 1);
        const RecordedRequest &request = requests.first();
        // This is the check of method and path: a request to another address would not have
        // matched the script.
        QVERIFY(request.matched);
        QCOMPARE(request.queryItems, shape.query);
        // Expected of every row, the auth user read included.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token"));
        // For rows with an empty prefer this requires that no value was sent.
        QCOMPARE(request.header("Prefer"), shape.prefer);
        // Byte for byte, so key order, number form and omitted keys all count.
        QCOMPARE(request.body, shape.body);
        // The content type goes with a body: a GET row expects none, while the two bytes {}
        // already call for application/json.
        QCOMPARE(request.header("Content-Type"), shape.body.isEmpty() ? QByteArray() : QByteArray("application/json"));
    }

    // Lists that are empty once repeats are gone cost no request and answer at once.
    void emptyIDListsSendNothing()
    {
        // No answers are scripted, since no request may arrive.
        ChatDataCallFixture fixture;
        QVERIFY(syncWait(fixture.workspaces->workspaceRows({})).isEmpty());
        QVERIFY(syncWait(fixture.workspaces->bestEffortProfiles({})).isEmpty());
        QVERIFY(syncWait(fixture.tasks->taskSubtaskRows({})).isEmpty());
        // Checked after all three calls, so a request from any one of them fails the test.
        QCOMPARE(fixture.backend.requestCount(), 0);
    }
};

KAVLO_TEST(WorkspaceRequestShapesTest)

} // namespace WorkspaceRequestShapesSuite
#include "WorkspaceRequestShapesTest.moc"
