/*
 * Pins the JSON exchanged for profiles, memberships and workspaces, in both directions. Request
 * bodies are compared byte for byte, so key order, trimming, id case and the choice between null,
 * an empty string and an omitted key all count as behaviour. Rows go the other way through
 * decodeFixture, or through decodingError where a failure is expected, and the tests then look at
 * fields and at helpers such as resolvedRole. A table-driven slot takes its cases from the slot of
 * the same name ending in _data, which Qt Test runs first.
 */
#include "KavloData/Supabase/Wire/ProfileWorkspaceRecords.h"

#include "KavloCore/Domain/ProfileUpdateDraft.h"
#include "KavloCore/Domain/WorkspaceSetupDraft.h"
#include "tests/KavloData/Supabase/Wire/WireTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ProfileWorkspaceRecordsSuite {

using namespace kavlo;
using kavlo::test::decodeFixture;
using kavlo::test::decodingError;
using Kind = DecodingError::Kind;

namespace {

// Shared by the row test and the procedure tests. It mixes a null tagline, a blank hero title, a
// time with a space in place of the T, and a numeric owner_id that must not upset decoding.
const QByteArray workspaceRowJson = "{\"id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"name\":\"Northwind\","
                                    "\"slug\":\"northwind\",\"tagline\":null,\"hero_title\":\" \","
                                    "\"archived_at\":\"2024-03-05 14:07:09.123456+00:00\",\"owner_id\":7}";

} // namespace

// Qt finds the tests through the meta-object, so a new one has to sit under private Q_SLOTS, and
// Q_OBJECT in a source file needs the .moc include at the end.
class ProfileWorkspaceRecordsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void profileUpdateFromDraft()
    {
        // The length 3 is needed because the picture data starts with a zero byte, where a length
        // taken from the C string would be 0. The bytes 00 FF 10 come out below as the base64 text
        // AP8Q.
        const ProfileUpdateDraft draft(
            u"  Ann Lee \n"_qs, u"Ann Lee!"_qs, u"  Designer "_qs, std::nullopt, QByteArray("\x00\xFF\x10", 3));
        // The last argument is microseconds: 120000 is written as .120000, trailing zeros kept.
        const auto request = ProfileUpdateRequest::make(draft, test::utc(2024, 3, 5, 14, 7, 9, 120000));
        // Outer blanks and the newline are trimmed from name and role. The handle "Ann Lee!" turns
        // into "@ann-lee": lower case, a hyphen for the space, the exclamation mark dropped and an
        // @ put in front.
        QCOMPARE(encodeWireBody(request),
            QByteArray("{\"display_name\":\"Ann Lee\",\"handle\":\"@ann-lee\","
                       "\"profile_completed_at\":\"2024-03-05T14:07:09.120000Z\",\"role_title\":\"Designer\","
                       "\"status_line\":null,\"avatar_image_data\":\"AP8Q\"}"));
    }

    // Every update clears what the draft leaves out: absent and blank fields go out as null.
    void profileUpdateWritesNullsForAbsentFields()
    {
        const ProfileUpdateDraft draft(u"Ann"_qs, u"@ann"_qs, u"   "_qs, std::nullopt, std::nullopt);
        const Json body = parseWireJson(encodeWireBody(ProfileUpdateRequest::make(draft, Timestamp())));
        // Asking contains first tells a null that was sent from a key that was left out.
        QVERIFY(body.contains("role_title") && body["role_title"].is_null());
        QVERIFY(body.contains("status_line") && body["status_line"].is_null());
        QVERIFY(body.contains("avatar_image_data") && body["avatar_image_data"].is_null());
        // The six are display_name, handle, profile_completed_at and the three nulls above, so a
        // field added to the request has to be counted here.
        QCOMPARE(body.size(), std::size_t(6));
    }

    void profileRow()
    {
        // The id alone is enough to decode a profile, and it may be in upper case.
        const auto minimal = decodeFixture<ProfileRow>("{\"id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\"}");
        QCOMPARE(minimal.displayName, std::nullopt);
        QCOMPARE(minimal.profileCompletedAt, std::nullopt);

        const auto full = decodeFixture<ProfileRow>(
            "{\"id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"display_name\":\"Ann\",\"handle\":\"@ann\","
            "\"email\":\"ann@example.com\",\"role_title\":\"Designer\",\"avatar_symbol\":\"star\","
            "\"avatar_image_data\":\"not base64!\",\"status_line\":\"Here\",\"profile_completed_at\":\"not a time\"}");
        // Neither the picture nor the completion time is checked on decoding: broken base64 and an
        // unreadable time are kept as text. The archived_at of WorkspaceRow is different, as it is
        // parsed and can fail.
        QCOMPARE(full.avatarImageData, std::optional(u"not base64!"_qs));
        QCOMPARE(full.profileCompletedAt, std::optional(u"not a time"_qs));
        QCOMPARE(full.statusLine, std::optional(u"Here"_qs));
    }

    void membershipRoles_data()
    {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<WorkspaceRole>("expected");
        QTest::newRow("owner") << QByteArray("\"owner\"") << WorkspaceRole::owner;
        QTest::newRow("capitals") << QByteArray("\"OWNER\"") << WorkspaceRole::owner;
        QTest::newRow("admin with blanks") << QByteArray("\" Admin \\n\"") << WorkspaceRole::admin;
        QTest::newRow("member") << QByteArray("\"member\"") << WorkspaceRole::member;
        // What is not recognised resolves to member, not to an error or an empty result: an
        // unknown word, an empty string, a JSON null and a missing key.
        QTest::newRow("unknown word") << QByteArray("\"guest\"") << WorkspaceRole::member;
        QTest::newRow("empty") << QByteArray("\"\"") << WorkspaceRole::member;
        QTest::newRow("null") << QByteArray("null") << WorkspaceRole::member;
        // An empty QByteArray is the signal to leave the key out. The "empty" case above is not
        // the same: it holds two quote characters, so its length is 2.
        QTest::newRow("missing") << QByteArray() << WorkspaceRole::member;
    }
    void membershipRoles()
    {
        QFETCH(QByteArray, role);
        QFETCH(WorkspaceRole, expected);
        // The object stays open so that the role can be spliced in as raw JSON, quotes included;
        // the brace is added last.
        QByteArray json = "{\"workspace_id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\","
                          "\"user_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\"";
        if (!role.isEmpty())
            json += ",\"role\":" + role;
        json += "}";
        const auto row = decodeFixture<MembershipRow>(json);
        QCOMPARE(row.resolvedRole(), expected);
        QCOMPARE(row.id, std::nullopt);
    }

    void workspaceRow()
    {
        const auto row = decodeFixture<WorkspaceRow>(workspaceRowJson);
        QCOMPARE(row.name, std::optional(u"Northwind"_qs));
        QCOMPARE(row.tagline, std::nullopt);
        // Blank text stays as it is, while null becomes nullopt.
        QCOMPARE(row.heroTitle, std::optional(u" "_qs));
        // The parser must take a space between date and time and a +00:00 offset, and keep six
        // fraction digits: .123456 is 123456 microseconds.
        QCOMPARE(row.archivedAt, std::optional(test::utc(2024, 3, 5, 14, 7, 9, 123456)));
    }

    void workspaceProcedureAnswers()
    {
        // A procedure may answer with a list of rows or with one bare row. Both end up in rows,
        // the bare one as a list of length 1.
        const auto asArray = decodeFixture<WorkspaceRPCResponse>("[" + workspaceRowJson + "]");
        const auto asObject = decodeFixture<WorkspaceRPCResponse>(workspaceRowJson);
        QCOMPARE(asArray.rows.size(), 1);
        QCOMPARE(asObject.rows.size(), 1);
        QCOMPARE(asArray.rows[0].id, asObject.rows[0].id);
        QCOMPARE(asArray.rows[0].archivedAt, asObject.rows[0].archivedAt);
        QCOMPARE(decodeFixture<WorkspaceRPCResponse>("[]").rows.size(), 0);
        // The same row twice gives two entries; nothing is merged by id.
        QCOMPARE(
            decodeFixture<WorkspaceRPCResponse>("[" + workspaceRowJson + "," + workspaceRowJson + "]").rows.size(), 2);
    }

    void badWorkspaceProcedureAnswers_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The kind travels as int, so badWorkspaceProcedureAnswers casts the decoded kind before
        // comparing.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("path");
        // One bad element fails the whole answer. The path gives the position and then the key,
        // counting from 0, so Index 1 is the second element.
        QTest::newRow("second element lacks id") << QByteArray("[" + workspaceRowJson + ",{\"name\":\"x\"}]")
                                                 << int(Kind::KeyNotFound) << QStringList { u"Index 1"_qs, u"id"_qs };
        QTest::newRow("text") << QByteArray("\"workspace\"") << int(Kind::TypeMismatch) << QStringList {};
        QTest::newRow("number") << QByteArray("42") << int(Kind::TypeMismatch) << QStringList {};
        QTest::newRow("boolean") << QByteArray("true") << int(Kind::TypeMismatch) << QStringList {};
        QTest::newRow("null") << QByteArray("null") << int(Kind::ValueNotFound) << QStringList {};
        // An object is read as a single row and a wrapper is not unpacked. The id is therefore
        // looked for on the outer object, and the path has no index.
        QTest::newRow("rows wrapped in an object") << QByteArray("{\"rows\":[" + workspaceRowJson + "]}")
                                                   << int(Kind::KeyNotFound) << QStringList { u"id"_qs };
        QTest::newRow("unreadable archive time")
            << QByteArray("{\"id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"archived_at\":\"soon\"}")
            << int(Kind::DataCorrupted) << QStringList { u"archived_at"_qs };
    }
    void badWorkspaceProcedureAnswers()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QStringList, path);
        const auto error = decodingError<WorkspaceRPCResponse>(json);
        // QVERIFY leaves the slot when it fails, so error holds a value when the lines below
        // dereference it.
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->codingPath(), path);
    }

    void workspaceBodies()
    {
        const QUuid workspace = test::uuid("0e984725-c51c-4bf4-9960-e1c80e27aba0");
        const QUuid member = test::uuid("a3bb189e-8bf9-3888-9912-ace4e6543002");
        QCOMPARE(encodeWireBody(CreateWorkspaceRequest::make(WorkspaceSetupDraft(u" North "_qs, u"north "_qs))),
            QByteArray("{\"workspace_name\":\"North\",\"workspace_slug\":\"north\"}"));
        // A tagline that is given but blank goes out as an empty string, whereas the draft above,
        // which was given none, leaves the key out.
        QCOMPARE(encodeWireBody(CreateWorkspaceRequest::make(
                     WorkspaceSetupDraft(u"North"_qs, u"north"_qs, u"   "_qs, u" Hello "_qs))),
            QByteArray("{\"workspace_name\":\"North\",\"workspace_slug\":\"north\",\"workspace_tagline\":\"\","
                       "\"workspace_hero_title\":\"Hello\"}"));
        QCOMPARE(encodeWireBody(JoinWorkspaceWithInviteRequest { u"ABCDEF"_qs }),
            QByteArray("{\"invite_token\":\"ABCDEF\"}"));
        QCOMPARE(encodeWireBody(WorkspaceInviteTokenRequest { workspace }),
            QByteArray("{\"target_workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\"}"));
        // Both ids are QUuid and fill the struct by position, so swapping them would still
        // compile; the expected text is what catches it. Ids are written in upper case although
        // they were built from lower case text.
        QCOMPARE(
            encodeWireBody(WorkspaceMemberRoleUpdateRequest { workspace, member, toRawValue(WorkspaceRole::admin) }),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                       "\"target_user_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\",\"target_role\":\"admin\"}"));
        QCOMPARE(encodeWireBody(WorkspaceMemberRemovalRequest { workspace, member }),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                       "\"target_user_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\"}"));
        // Three separate request types share this one body.
        const QByteArray workspaceOnly("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\"}");
        QCOMPARE(encodeWireBody(WorkspaceLeaveRequest { workspace }), workspaceOnly);
        QCOMPARE(encodeWireBody(WorkspaceLifecycleRequest { workspace }), workspaceOnly);
        QCOMPARE(encodeWireBody(WorkspaceChatVersionRequest { workspace }), workspaceOnly);
    }
};

KAVLO_TEST(ProfileWorkspaceRecordsTest)

} // namespace ProfileWorkspaceRecordsSuite
#include "ProfileWorkspaceRecordsTest.moc"
