// The workspace administration calls: the tolerant reading of text answers such as invite tokens,
// the answer shapes of the workspace procedures, the member-role change and the order of archived
// workspaces.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"
#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

#include <functional>

namespace WorkspaceAdministrationSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

using AdministrationCall = std::function<QCoro::Task<void>(std::shared_ptr<SupabaseLiveClient>)>;

// Pairs the endpoint to script with the client call that should reach it, so one test body can
// serve several procedures. The call takes the live client as an argument because the data rows
// are built before the test body creates the fixture that owns a client.
struct ProcedureCall {
    QByteArray path;
    AdministrationCall call;
};

//! n of `testID(n)`.
int testIDNumber(const QUuid &id)
{
    // The last twelve characters are the final group of the UUID text, read here as a decimal
    // number. toInt() gives 0 if that group holds a hex letter or exceeds an int, so this suits
    // only ids whose last group is a small decimal number.
    return uppercaseUUIDString(id).right(12).toInt();
}

// Joins each name with its id number, as in "alpha(1)", so that a single list comparison shows
// both the order and which of two equally named workspaces came first.
QStringList names(const QList<Workspace> &workspaces)
{
    QStringList result;
    for (const Workspace &workspace : workspaces)
        result.append(workspace.name + u'(' + QString::number(testIDNumber(workspace.id())) + u')');
    return result;
}

} // namespace

} // namespace WorkspaceAdministrationSuite

// The macro specializes a Qt template and has to stand at global scope, which is why the suite's
// namespace is closed before it and opened again after it. It also has to precede the use of
// ProcedureCall as a test data column.
Q_DECLARE_METATYPE(WorkspaceAdministrationSuite::ProcedureCall)

namespace WorkspaceAdministrationSuite {

// Qt Test runs a slot once for each row of the slot with the same name plus "_data", so renaming
// one of a pair means renaming both. Tests that talk to the backend build their own fixture, so
// scripted answers and recorded requests don't carry over between rows.
class WorkspaceAdministrationTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stringResponse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // A body that is itself a JSON string keeps its blanks. The next row shows the contrast: a
        // text found inside a list or an object comes back trimmed.
        QTest::newRow("JSON string, kept as it is") << QByteArray(R"("  tok ")") << u"  tok "_s;
        QTest::newRow("list holding an object") << QByteArray(R"([{"invite_token":" abc "}])") << u"abc"_s;
        // The object holds two texts, so the rule of the only text could not pick one. "abc" can
        // come only from matching the key "Token" without regard to case.
        QTest::newRow("preferred key in capitals") << QByteArray(R"({"Token":"abc","other":"x"})") << u"abc"_s;
        // "result" is written first, yet "token" wins: the ranking of the preferred keys decides,
        // not their order in the body.
        QTest::newRow("preferred keys in their order") << QByteArray(R"({"result":"r","token":"t"})") << u"t"_s;
        QTest::newRow("blank preferred key moves on") << QByteArray(R"({"token":"  ","value":"v"})") << u"v"_s;
        // The number under "count" is not a text, which leaves "abc" as the only candidate even
        // though "code" is not a preferred key.
        QTest::newRow("one text under another key") << QByteArray(R"({"code":"abc","count":3})") << u"abc"_s;
        // A number under a preferred key is passed over and not turned into "5". The search then
        // falls back to the only text in the object.
        QTest::newRow("preferred key with a number: the only text")
            << QByteArray(R"({"token":5,"code":"abc"})") << u"abc"_s;
        // With two candidates and no preferred key there is no way to choose, so the answer is
        // empty instead of whichever comes first.
        QTest::newRow("two texts under other keys") << QByteArray(R"({"a":"x","b":"y"})") << QString();
        QTest::newRow("empty list") << QByteArray("[]") << QString();
        QTest::newRow("empty object") << QByteArray("{}") << QString();
        // Null, the number and the nested blank text are each passed over before ["in"] is
        // entered. A number inside a list therefore doesn't count as text, while a body that is
        // only a number does, as the next row shows.
        QTest::newRow("list: first element with text") << QByteArray(R"([null,7,[" "],["in"]])") << u"in"_s;
        QTest::newRow("bare number") << QByteArray("42") << u"42"_s;
        QTest::newRow("bare Boolean") << QByteArray(" true ") << u"true"_s;
        QTest::newRow("plain text") << QByteArray("  Ab-12 \n") << u"Ab-12"_s;
        // The bytes 0xff and 0xfe can't occur in UTF-8. The whole body is refused, although the
        // rest of it would read as a plain text.
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe token") << QString();
        QTest::newRow("empty body") << QByteArray() << QString();
        // The text "x" sits under 100,000 lists, where recursion without a limit could exhaust the
        // stack. The expected result is an empty text, not a crash and not "x".
        QTest::newRow("nested far too deep")
            << QByteArray(100'000, '[') + "\"x\"" + QByteArray(100'000, ']') << QString();
        // The closing brace is missing. Unlike the plain text row, such a body must not be handed
        // back raw, or a fragment of JSON would pass for a token.
        QTest::newRow("broken JSON holds no token") << QByteArray(R"({"token":"abc")") << QString();
        // Within the searched depth, a preferred member beside another at every level: read once
        // per level, not twice (which would take 2^30 reads here).
        QByteArray nested = R"("deep")";
        // Each pass wraps the previous value: first {"token":"deep","x":1}, then that object under
        // another "token". The number beside it never counts as text, so "deep" stays the only
        // possible result.
        for (int level = 0; level < 30; ++level)
            nested = R"({"token":)" + nested + R"(,"x":1})";
        QTest::newRow("preferred members nested thirty deep") << nested << u"deep"_s;
    }

    void stringResponse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        // QString compares a null and an empty text as equal, so the rows that expect QString()
        // accept either one.
        QCOMPARE(SupabaseWorkspaceClient::decodeStringResponse(QByteArrayView(body)), text);
    }

    void inviteToken_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The optional separates "no token" from a text, so a caller of inviteToken never has to
        // treat an empty string as a token in these cases.
        QTest::addColumn<std::optional<QString>>("token");
        // The same shape keeps its blanks in decodeStringResponse, but a token comes back trimmed.
        // The next row follows from that: with nothing left after trimming, there is no token.
        QTest::newRow("JSON string") << QByteArray(R"(" inv-1 ")") << std::optional<QString>(u"inv-1"_s);
        QTest::newRow("JSON string of blanks") << QByteArray(R"("   ")") << std::optional<QString>();
        QTest::newRow("object") << QByteArray(R"({"workspace_invite_token":"inv-2"})")
                                << std::optional<QString>(u"inv-2"_s);
        QTest::newRow("two texts") << QByteArray(R"({"a":"x","b":"y"})") << std::optional<QString>();
        QTest::newRow("empty body") << QByteArray() << std::optional<QString>();
    }

    void inviteToken()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, token);
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_invite_token").reply(200, body);
        QCOMPARE(syncWait(fixture.workspaces->inviteToken(testID(1))), token);
    }

    void workspaceProcedureReadsListOrObject_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("one object") << jsonBytes(workspaceRowJSON(1, "North"));
        // Further rows are ignored without an error, so "South" must not show up in the result.
        QTest::newRow("list of several: the first")
            << rowsAnswer({ workspaceRowJSON(1, "North"), workspaceRowJSON(2, "South") });
    }

    void workspaceProcedureReadsListOrObject()
    {
        QFETCH(QByteArray, answer);
        ChatDataCallFixture fixture;
        // Both procedures are scripted with the same answer, so comparing the joined workspace
        // with the created one shows that they read a row alike, in either shape.
        fixture.backend.on("POST", "/rest/v1/rpc/create_workspace").reply(200, answer);
        fixture.backend.on("POST", "/rest/v1/rpc/join_workspace_with_invite").reply(200, answer);

        const Workspace created
            = syncWait(fixture.workspaces->createWorkspace(WorkspaceSetupDraft(u"North"_s, u"north"_s)));
        const Workspace joined = syncWait(fixture.workspaces->joinWorkspace(u"inv"_s));

        QCOMPARE(created.id(), testID(1));
        QCOMPARE(created.name, u"North"_s);
        QCOMPARE(joined, created);
    }

    void emptyAnswerIsInvalidResponse_data()
    {
        QTest::addColumn<ProcedureCall>("procedure");
        // The client is a parameter taken by value, so the coroutine frame holds its own shared
        // pointer while it is suspended. The lambdas capture nothing that could go out of scope
        // before the task ends.
        QTest::newRow("create workspace")
            << ProcedureCall { "/rest/v1/rpc/create_workspace", [](auto client) -> QCoro::Task<void> {
                                  const WorkspaceSetupDraft draft(u"North"_s, u"north"_s);
                                  co_await SupabaseWorkspaceClient::create(client)->createWorkspace(draft);
                              } };
        QTest::newRow("join workspace") << ProcedureCall { "/rest/v1/rpc/join_workspace_with_invite",
            [](auto client) -> QCoro::Task<void> {
                co_await SupabaseWorkspaceClient::create(client)->joinWorkspace(u"inv"_s);
            } };
        QTest::newRow("member role") << ProcedureCall { "/rest/v1/rpc/workspace_update_member_role",
            [](auto client) -> QCoro::Task<void> {
                co_await SupabaseWorkspaceClient::create(client)->updateMemberRole(
                    testID(1), testID(4), WorkspaceRole::admin);
            } };
        // mutateWorkspaceLifecycle receives its path without the leading slash, while the backend
        // is scripted with one. The two spellings name the same endpoint.
        QTest::newRow("archive") << ProcedureCall { "/rest/v1/rpc/workspace_archive",
            [](auto client) -> QCoro::Task<void> {
                co_await SupabaseWorkspaceClient::create(client)->mutateWorkspaceLifecycle(
                    u"rest/v1/rpc/workspace_archive"_s, testID(1));
            } };
    }

    void emptyAnswerIsInvalidResponse()
    {
        QFETCH(ProcedureCall, procedure);
        ChatDataCallFixture fixture;
        // An empty list is well-formed JSON and arrives with status 200, so it is neither a failed
        // request nor a decoding error. It gets its own kind, invalidResponse.
        fixture.backend.on("POST", QString::fromLatin1(procedure.path)).reply(200, "[]");

        const auto error = liveErrorOf(procedure.call(fixture.client));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::invalidResponse);
        QCOMPARE(error->description(), u"The server returned an invalid response."_s);
        // Nothing else is asked once the procedure answered nothing.
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    void unreadableAnswerIsDecodingError_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("create: a text") << QByteArray("/rest/v1/rpc/create_workspace") << QByteArray(R"("done")");
        QTest::newRow("create: a list of numbers") << QByteArray("/rest/v1/rpc/create_workspace") << QByteArray("[1]");
        QTest::newRow("create: not JSON") << QByteArray("/rest/v1/rpc/create_workspace") << QByteArray("<html>");
        // Creating a workspace accepts a single object, but the role change and the archive call
        // accept only a list. A row that would be valid inside a list still fails here.
        QTest::newRow("member role: one object, not a list")
            << QByteArray("/rest/v1/rpc/workspace_update_member_role") << jsonBytes(membershipRowJSON(31, 1, 4));
        QTest::newRow("archive: one object, not a list")
            << QByteArray("/rest/v1/rpc/workspace_archive") << jsonBytes(workspaceRowJSON(1, "North"));
        // The row is sound except for its archive time, "yesterday". That one field makes the read
        // fail; the row is neither skipped nor listed without a time.
        QTest::newRow("archived list: bad timestamp")
            << QByteArray("/rest/v1/rpc/workspace_archived_manageable_by_current_user")
            << rowsAnswer({ workspaceRowJSON(1, "North", "yesterday") });
    }

    void unreadableAnswerIsDecodingError()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, answer);
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", QString::fromLatin1(path)).reply(200, answer);
        // The lambda captures by reference, and a coroutine reaches its captures through the
        // lambda object. Both the object and the captured locals stay in scope until syncWait
        // returns.
        const auto call = [&]() -> QCoro::Task<void> {
            // The suffix decides which call is made. endsWith matters for "workspace_archive": a
            // search anywhere in the path would also match
            // "workspace_archived_manageable_by_current_user" and make the wrong call.
            if (path.endsWith("create_workspace"))
                co_await fixture.workspaces->createWorkspace(WorkspaceSetupDraft(u"N"_s, u"n"_s));
            else if (path.endsWith("update_member_role"))
                co_await fixture.workspaces->updateMemberRole(testID(1), testID(4), WorkspaceRole::member);
            else if (path.endsWith("workspace_archive"))
                co_await fixture.workspaces->mutateWorkspaceLifecycle(QString::fromLatin1(path.mid(1)), testID(1));
            else
                co_await fixture.workspaces->archivedWorkspacesManageableByCurrentUser();
        };
        QVERIFY_THROWS_EXCEPTION(DecodingError, syncWait(call()));
    }

    void memberRoleComesFromTheStoredRow()
    {
        ChatDataCallFixture fixture;
        // The call asks for admin but the stored row says "Owner", so the test can tell whether
        // the result echoes the request or follows the answer.
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_update_member_role")
            .reply(200, rowsAnswer({ membershipRowJSON(31, 1, 4, "Owner") }));
        fixture.backend.on("GET", "/rest/v1/profiles").reply(200, rowsAnswer({ profileRowJSON(4, "Dana") }));

        const WorkspaceMember member
            = syncWait(fixture.workspaces->updateMemberRole(testID(1), testID(4), WorkspaceRole::admin));

        // The member is identified by the user id 4, not by the id 31 of the membership row.
        QCOMPARE(member.id(), testID(4));
        QCOMPARE(member.role, WorkspaceRole::owner);
        QCOMPARE(member.profile.displayName, u"Dana"_s);
        QCOMPARE(member.profile.roleTitle, u"Owner"_s);
        const QList<RecordedRequest> requests = fixture.backend.requests();
        QCOMPARE(requests.size(), 2);
        // The body is compared byte for byte. ordered_json keeps the order of insertion, so the
        // order of the keys is part of what is checked; a plain json object would sort them.
        const nlohmann::ordered_json expected
            = { { "workspace_id", bodyID(1) }, { "target_user_id", bodyID(4) }, { "target_role", "admin" } };
        QCOMPARE(requests.at(0).body, QByteArray::fromStdString(expected.dump()));
        QCOMPARE(requests.at(1).queryItemValue(u"id"), u"in.("_s + filterID(4) + u')');
    }

    void memberRoleSurvivesFailedProfileRead()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_update_member_role")
            .reply(200, rowsAnswer({ membershipRowJSON(31, 1, 4, "member") }));
        // The role has already been changed when the profile is read, so a failure here must not
        // make the whole call look failed. The member is then described with default texts.
        fixture.backend.on("GET", "/rest/v1/profiles").reply(503, "unavailable");

        const WorkspaceMember member
            = syncWait(fixture.workspaces->updateMemberRole(testID(1), testID(4), WorkspaceRole::admin));

        QCOMPARE(member.role, WorkspaceRole::member);
        QCOMPARE(member.profile.displayName, u"Member ABCDEF00"_s);
        QCOMPARE(member.profile.statusLine, u"Workspace member"_s);
    }

    void removeAndLeaveFailOnlyWithTheRequest()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_remove_member")
            .reply(403, R"({"message":"Only owners can remove admins."})");
        // The body says that leaving failed, but the status is 200. The call below has to return
        // normally, since an exception from syncWait would fail the test.
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_leave").reply(200, R"({"left":false,"error":"ignored"})");

        const auto error = liveErrorOf(fixture.workspaces->removeMember(testID(1), testID(4)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::requestFailed);
        QCOMPARE(error->statusCode(), 403);
        QCOMPARE(error->description(), u"Only owners can remove admins."_s);
        // The answer of a successful status is not examined.
        syncWait(fixture.workspaces->leaveWorkspace(testID(1)));
    }

    void archivedWorkspacesByNameThenID()
    {
        ChatDataCallFixture fixture;
        // The ids arrive as 5, 2, 4, 1, 3 and are expected as 1, 2, 4, 3, 5. Sorting by id alone
        // would put beta(3) before Alpha(4), and a comparison that respects case would put
        // Alpha(4) first, so neither passes.
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_archived_manageable_by_current_user")
            .reply(200,
                rowsAnswer({ workspaceRowJSON(5, "beta", "2024-01-02T03:04:05Z"), workspaceRowJSON(2, "alpha"),
                    workspaceRowJSON(4, "Alpha", "2024-01-02T03:04:05Z"), workspaceRowJSON(1, "alpha"),
                    workspaceRowJSON(3, "beta") }));

        const QList<Workspace> workspaces = syncWait(fixture.workspaces->archivedWorkspacesManageableByCurrentUser());

        // Every row is listed (none is filtered by its archive time); equal names go by id; the
        // spelling that differs only in case keeps its place among them.
        QCOMPARE(names(workspaces),
            QStringList({ u"alpha(1)"_s, u"alpha(2)"_s, u"Alpha(4)"_s, u"beta(3)"_s, u"beta(5)"_s }));
    }
};

KAVLO_TEST(WorkspaceAdministrationTest)

} // namespace WorkspaceAdministrationSuite
#include "WorkspaceAdministrationTest.moc"
