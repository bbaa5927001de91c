// The composite workspace reads: which rows they keep, how they order them, the defaults of a
// member or workspace the backend describes only in part, and which failures they absorb.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"
#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

namespace WorkspaceReadsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

// Repeated names are kept, because a workspace can be listed once for each membership.
QStringList names(const QList<Workspace> &workspaces)
{
    QStringList result;
    for (const Workspace &workspace : workspaces)
        result.append(workspace.name);
    return result;
}

// Complements names(): the ids show that the two "beta" entries are the same workspace and which
// spelling of "alpha" comes first.
QList<QUuid> ids(const QList<Workspace> &workspaces)
{
    QList<QUuid> result;
    for (const Workspace &workspace : workspaces)
        result.append(workspace.id());
    return result;
}

//! A user in five memberships: beta (1), Alpha (2), alpha (3), a workspace the answer lacks (4),
//! an archived one (5), and beta again through a second row without an id.
void scriptMembershipsOfUser(LoopbackBackend &backend)
{
    // The role " ADMIN " checks that blanks and case are ignored, and the last row has neither an
    // id nor a role, so both must be filled in by the client.
    backend.on("GET", "/rest/v1/workspace_memberships")
        .reply(200,
            rowsAnswer({ membershipRowJSON(21, 1, 9, "owner"), membershipRowJSON(22, 2, 9, " ADMIN "),
                membershipRowJSON(23, 3, 9), membershipRowJSON(24, 4, 9), membershipRowJSON(25, 5, 9),
                membershipRowJSON(std::nullopt, 1, 9, std::nullopt) }));
    // The rows come as 3, 1, 2, 5, unlike the memberships. A result that followed this answer
    // would list "alpha" before "Alpha", so the tests can tell which of the two orders is used.
    backend.on("GET", "/rest/v1/workspaces")
        .reply(200,
            rowsAnswer({ workspaceRowJSON(3, "alpha"), workspaceRowJSON(1, "beta"), workspaceRowJSON(2, "Alpha"),
                workspaceRowJSON(5, "archived", "2024-01-02T03:04:05Z") }));
}

// Builds a decoded row directly, without a backend, for the tests that call makeMemberProfile. The
// row has no id of its own and belongs to workspace 1; its role is absent unless one is given.
MembershipRow membership(int user, std::optional<QString> role = std::nullopt)
{
    return MembershipRow { std::nullopt, testID(1), testID(user), std::move(role) };
}

} // namespace

// Some tests go through the fixture and check requests, filtering and order. Others pass rows
// straight to the static makeMemberProfile and makeWorkspace, where the default texts can be
// checked field by field without any request.
class WorkspaceReadsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void userWithoutMembershipsCostsOneRequest()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/workspace_memberships").reply(200, "[]");

        QVERIFY(syncWait(fixture.workspaces->workspaces(testID(9))).isEmpty());
        QVERIFY(syncWait(fixture.workspaces->memberships(testID(9))).isEmpty());
        // Two calls, one request each: with no membership there is no workspace to ask for, so the
        // second read is skipped.
        QCOMPARE(fixture.backend.requestCount(), 2);
        QCOMPARE(fixture.backend.requests("GET", u"/rest/v1/workspaces").size(), 0);
    }

    void workspacesKeepMembershipOrderThenSortByName()
    {
        ChatDataCallFixture fixture;
        scriptMembershipsOfUser(fixture.backend);

        const QList<Workspace> workspaces = syncWait(fixture.workspaces->workspaces(testID(9)));

        // Missing and archived workspaces are left out; beta is listed once per membership; the
        // two names equal but for case keep their membership order.
        QCOMPARE(names(workspaces), QStringList({ u"Alpha"_s, u"alpha"_s, u"beta"_s, u"beta"_s }));
        // After workspaces 4 and 5 are dropped, the memberships give beta(1), Alpha(2), alpha(3),
        // beta(1). Sorting by name without regard to case yields 2, 3, 1, 1. The sort has to be
        // stable, or 2 and 3 could change places.
        QCOMPARE(ids(workspaces), QList<QUuid>({ testID(2), testID(3), testID(1), testID(1) }));
        const RecordedRequest read = fixture.backend.requests("GET", u"/rest/v1/workspaces").first();
        // Six memberships name only five workspaces. The repeated id 1 is asked for once, and the
        // ids stand in the order in which the memberships first mention them. Workspace 5 is
        // requested too, since its archive time is known only from the answer.
        QCOMPARE(read.queryItemValue(u"id"),
            QStringLiteral("in.(%1,%2,%3,%4,%5)").arg(filterID(1), filterID(2), filterID(3), filterID(4), filterID(5)));
        QCOMPARE(read.queryItemValue(u"select"), u"*"_s);
    }

    void membershipsOfActiveWorkspacesSortedByWorkspaceID()
    {
        ChatDataCallFixture fixture;
        scriptMembershipsOfUser(fixture.backend);

        // The same read is made twice so that the ids of the two results can be compared below.
        const QList<WorkspaceMembership> first = syncWait(fixture.workspaces->memberships(testID(9)));
        const QList<WorkspaceMembership> second = syncWait(fixture.workspaces->memberships(testID(9)));

        // Of six rows, those of the absent workspace 4 and the archived workspace 5 are dropped.
        // The second membership in workspace 1 stays; memberships are not merged by workspace.
        QCOMPARE(first.size(), 4);
        QList<QUuid> workspaceIDs;
        QList<WorkspaceRole> roles;
        for (const WorkspaceMembership &membership : first) {
            workspaceIDs.append(membership.workspaceID());
            roles.append(membership.role);
            QCOMPARE(membership.userID(), testID(9));
        }
        QCOMPARE(workspaceIDs, QList<QUuid>({ testID(1), testID(1), testID(2), testID(3) }));
        // The roles line up with the workspace ids above: the two rows of workspace 1 keep their
        // order, owner before the row without a role, which counts as member. " ADMIN " is read as
        // admin.
        QCOMPARE(roles,
            QList<WorkspaceRole>(
                { WorkspaceRole::owner, WorkspaceRole::member, WorkspaceRole::admin, WorkspaceRole::member }));
        // An id sent by the backend is kept, and the same one is expected from the second read
        // below.
        QCOMPARE(first.at(0).id(), testID(21));
        // The row without an id gets a new one on every read.
        QVERIFY(first.at(1).id() != second.at(1).id());
        QCOMPARE(second.at(0).id(), testID(21));
    }

    void failedMembershipReadEndsTheCall()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/workspace_memberships").reply(500, R"({"message":"database is down"})");

        const auto error = liveErrorOf(fixture.workspaces->workspaces(testID(9)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::requestFailed);
        QCOMPARE(error->statusCode(), 500);
        QCOMPARE(error->description(), u"database is down"_s);
        // The workspace read depends on the ids of the first answer, so it must not be sent once
        // that answer has failed.
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    void malformedWorkspaceAnswerFailsWithDecodingError()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/workspace_memberships")
            .reply(200, rowsAnswer({ membershipRowJSON(21, 1, 9) }));
        // One row lacks its id: the whole answer fails, no partial list.
        fixture.backend.on("GET", "/rest/v1/workspaces")
            .reply(200, R"([{"id":")" + filterID(1).toUtf8() + R"(","name":"a"},{"name":"b"}])");

        // The decoding error reaches the caller. Compare this with the profile read of a member
        // list, where an answer that does not decode is absorbed.
        QVERIFY_THROWS_EXCEPTION(DecodingError, syncWait(fixture.workspaces->memberships(testID(9))));
    }

    void membersRankedByRoleThenNameThenID()
    {
        ChatDataCallFixture fixture;
        // User 7 comes before user 4 here, and their names differ only in case. A stable sort by
        // name alone would leave 7 first, so the expected order 4, 7 shows that the id breaks the
        // tie.
        fixture.backend.on("GET", "/rest/v1/workspace_memberships")
            .reply(200,
                rowsAnswer(
                    { membershipRowJSON(31, 1, 7), membershipRowJSON(32, 1, 4), membershipRowJSON(33, 1, 5, "admin"),
                        membershipRowJSON(34, 1, 6, "owner"), membershipRowJSON(35, 1, 8, "member") }));
        // Gives one profile a title of its own, so that a title copied from the profile would show
        // up as "CTO" in place of "Member".
        nlohmann::json titled = profileRowJSON(8, "Carl");
        titled["role_title"] = "CTO";
        fixture.backend.on("GET", "/rest/v1/profiles")
            .reply(200,
                rowsAnswer({ profileRowJSON(7, "bob"), profileRowJSON(4, "Bob"), profileRowJSON(5, "Zed"),
                    profileRowJSON(6, "Yan"), titled }));

        const QList<WorkspaceMember> members = syncWait(fixture.workspaces->workspaceMembers(testID(1)));

        QList<QUuid> order;
        QStringList titles;
        for (const WorkspaceMember &member : members) {
            order.append(member.id());
            QCOMPARE(member.id(), member.profile.id());
            titles.append(member.profile.roleTitle);
        }
        // Owner, admin, then members by name; "bob" and "Bob" tie and go by id.
        QCOMPARE(order, QList<QUuid>({ testID(6), testID(5), testID(4), testID(7), testID(8) }));
        // The role title is the workspace role, never the profile's own title.
        QCOMPARE(titles, QStringList({ u"Owner"_s, u"Admin"_s, u"Member"_s, u"Member"_s, u"Member"_s }));
        // The filter lists the users as the memberships came, 7, 4, 5, 6, 8. Ranking can happen
        // only afterwards, because it needs the names that this read delivers.
        const RecordedRequest profiles = fixture.backend.requests("GET", u"/rest/v1/profiles").first();
        QCOMPARE(profiles.queryItemValue(u"id"),
            QStringLiteral("in.(%1,%2,%3,%4,%5)").arg(filterID(7), filterID(4), filterID(5), filterID(6), filterID(8)));

        // members() must give the same people in the same order as workspaceMembers(), reduced to
        // their profiles.
        const QList<UserProfile> profileList = syncWait(fixture.workspaces->members(testID(1)));
        QCOMPARE(profileList.size(), members.size());
        // A failed size comparison above ends the test, so the index is valid for both lists here.
        for (qsizetype i = 0; i < members.size(); ++i)
            QCOMPARE(profileList.at(i), members.at(i).profile);
    }

    void failedProfileReadStillListsEveryMember_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"boom"})");
        // Even a refused session is absorbed at this point: the memberships have already been
        // read, and only the profile details are lacking.
        QTest::newRow("session refused") << 401 << QByteArray(R"({"message":"JWT expired"})");
        // The status is a success but the body is an object, not a list, so the failure arises
        // while decoding and not from the request.
        QTest::newRow("answer that does not decode") << 200 << QByteArray(R"({"not":"a list"})");
    }

    void failedProfileReadStillListsEveryMember()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/workspace_memberships")
            .reply(200, rowsAnswer({ membershipRowJSON(31, 1, 4), membershipRowJSON(32, 1, 5, "admin") }));
        fixture.backend.on("GET", "/rest/v1/profiles").reply(status, answer);

        const QList<UserProfile> members = syncWait(fixture.workspaces->members(testID(1)));

        QCOMPARE(members.size(), 2);
        // User 5 is second in the answer but first in the result, because an admin ranks before a
        // member. The ranking therefore still holds without any profile.
        QCOMPARE(members.at(0).id(), testID(5));
        // The default name doesn't tell these test users apart: user 4 gets the same "Member
        // ABCDEF00" elsewhere in this suite. Only the id separates them.
        QCOMPARE(members.at(0).displayName, u"Member ABCDEF00"_s);
        QCOMPARE(members.at(1).id(), testID(4));
    }

    void memberWithoutProfileTakesEveryDefault()
    {
        const UserProfile profile = SupabaseWorkspaceClient::makeMemberProfile(std::nullopt, membership(4, u"admin"_s));

        QCOMPARE(profile.id(), testID(4));
        QCOMPARE(profile.displayName, u"Member ABCDEF00"_s);
        // No address is invented for a missing profile, while the name and the handle do get
        // defaults built from the id.
        QCOMPARE(profile.email, QString());
        QCOMPARE(profile.handle, u"@abcdef00"_s);
        QCOMPARE(profile.roleTitle, u"Admin"_s);
        QCOMPARE(profile.avatarSymbol, u"person.crop.circle"_s);
        // No image is an absent value, which differs from the present but empty image that an
        // empty text gives in the Base64 test.
        QCOMPARE(profile.avatarImageData, std::nullopt);
        QCOMPARE(profile.statusLine, u"Workspace member"_s);
        QVERIFY(!profile.isProfileComplete);
    }

    void memberProfileFromPartialRow()
    {
        ProfileRow row;
        row.id = testID(99); // not the member's id: the membership's user id wins
        // The name is only blanks, which counts as missing, so the display name has to come from
        // another field.
        row.displayName = u"   "_s;
        row.email = u" jane_doe.ops@example.com "_s;
        row.avatarSymbol = u" star "_s;
        row.statusLine = u"On call"_s;
        // The text is not a timestamp, yet the profile counts as complete below. It is not parsed
        // here, unlike the archive time of a workspace, where "yesterday" makes the read fail.
        row.profileCompletedAt = u"yesterday"_s;

        const UserProfile profile = SupabaseWorkspaceClient::makeMemberProfile(row, membership(4));

        QCOMPARE(profile.id(), testID(4));
        QCOMPARE(profile.email, u"jane_doe.ops@example.com"_s);
        // The name is built from the part of the address before the @: "jane_doe.ops" is split at
        // the underscore and the dot, and each word gets a capital. The default with the id is not
        // used when an address is there.
        QCOMPARE(profile.displayName, u"Jane Doe Ops"_s);
        // The handle takes the same part of the address but keeps its underscore and dot.
        QCOMPARE(profile.handle, u"@jane_doe.ops"_s);
        QCOMPARE(profile.avatarSymbol, u"star"_s);
        QCOMPARE(profile.statusLine, u"On call"_s);
        QVERIFY(profile.isProfileComplete);
    }

    void avatarImageIsStrictBase64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QByteArray>>("image");
        QTest::newRow("padded") << u"aGk="_s << std::optional<QByteArray>("hi");
        // An empty text is a valid encoding of zero bytes, so the result is a present, empty image
        // and not a missing one.
        QTest::newRow("empty text") << QString() << std::optional<QByteArray>(QByteArray());
        // Names and addresses are trimmed before use, but image data is not: a single blank in
        // front makes it invalid.
        QTest::newRow("leading blank") << u" aGk="_s << std::optional<QByteArray>();
        QTest::newRow("line break inside") << u"aG\nk="_s << std::optional<QByteArray>();
        // Three characters would be enough to recover "hi", but the text must be padded to a
        // multiple of four.
        QTest::newRow("padding missing") << u"aGk"_s << std::optional<QByteArray>();
        // "_" and "-" belong to the URL variant of Base64. Standard Base64 writes "/" and "+" in
        // their place, and only that alphabet is accepted.
        QTest::newRow("URL alphabet") << u"_-8="_s << std::optional<QByteArray>();
        QTest::newRow("padding inside") << u"aG=k"_s << std::optional<QByteArray>();
        // The text is four characters long, so its length alone gives no reason to refuse it. The
        // accented letter is not in the Base64 alphabet.
        QTest::newRow("outside Latin-1") << u"aGk\u00e9"_s << std::optional<QByteArray>();
    }

    void avatarImageIsStrictBase64()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QByteArray>, image);
        ProfileRow row;
        row.id = testID(4);
        row.avatarImageData = text;
        // Image data that can't be decoded leaves the image absent and raises no error, so one bad
        // avatar doesn't cost the member the rest of the profile.
        QCOMPARE(SupabaseWorkspaceClient::makeMemberProfile(row, membership(4)).avatarImageData, image);
    }

    void blankWorkspaceRowTakesDefaults()
    {
        WorkspaceRow row;
        row.id = testID(1);
        row.name = u"  "_s;
        row.tagline = u"\n"_s;

        const Workspace workspace = SupabaseWorkspaceClient::makeWorkspace(row);

        QCOMPARE(workspace.name, u"Workspace ABCDEF00"_s);
        // The slug and the hero title are derived from the name after its default has been
        // applied. "Workspace ABCDEF00" becomes "workspace-abcdef00" and "Workspace ABCDEF00
        // overview", so neither is built from the blank stored name.
        QCOMPARE(workspace.slug, u"workspace-abcdef00"_s);
        QCOMPARE(workspace.tagline, u"Stay aligned across chat, tasks, and workspace updates."_s);
        QCOMPARE(workspace.heroTitle, u"Workspace ABCDEF00 overview"_s);
        QCOMPARE(workspace.archivedAt, std::nullopt);
    }

    void workspaceRowTextsTrimmed()
    {
        WorkspaceRow row;
        row.id = testID(1);
        row.name = u" North Star "_s;
        row.heroTitle = u" Welcome "_s;
        // makeWorkspace carries the archive time over and still returns the workspace. Leaving
        // archived workspaces out is up to the reads that list them.
        row.archivedAt = Timestamp::fromMicrosecondsSinceEpoch(5);

        const Workspace workspace = SupabaseWorkspaceClient::makeWorkspace(row);

        QCOMPARE(workspace.name, u"North Star"_s);
        // The row has no slug, so the name supplies it: lower case, with a hyphen for the inner
        // blank and none for the blanks around the name.
        QCOMPARE(workspace.slug, u"north-star"_s);
        QCOMPARE(workspace.heroTitle, u"Welcome"_s);
        QCOMPARE(workspace.archivedAt, Timestamp::fromMicrosecondsSinceEpoch(5));
    }

    // The stored slug is the workspace's own and shows as stored, only trimmed; the name gives
    // one only to a row without a slug.
    void storedSlugsAreKept_data()
    {
        QTest::addColumn<std::optional<QString>>("slug");
        QTest::addColumn<QString>("expected");
        QTest::newRow("already normal") << std::optional(u"north-star"_s) << u"north-star"_s;
        // Capitals and the underscore stay. Normalizing a stored slug would show "acme-team" or
        // the like, which is no longer what the backend holds.
        QTest::newRow("capitals and an underscore") << std::optional(u"Acme_Team"_s) << u"Acme_Team"_s;
        // Only the blanks at the ends go; the one between the words stays, although a slug made
        // from a name would have a hyphen there.
        QTest::newRow("surrounding blanks") << std::optional(u" \tNorth Star\n"_s) << u"North Star"_s;
        QTest::newRow("only punctuation") << std::optional(u"!!!"_s) << u"!!!"_s;
        // Trimming leaves nothing, so the row is treated like one without a slug and the name
        // "Atlas Team" supplies it. The "!!!" above is not blank and therefore stays.
        QTest::newRow("only blanks: the name's") << std::optional(u" \n "_s) << u"atlas-team"_s;
        QTest::newRow("missing: the name's") << std::optional<QString>() << u"atlas-team"_s;
    }
    void storedSlugsAreKept()
    {
        QFETCH(std::optional<QString>, slug);
        QFETCH(QString, expected);
        WorkspaceRow row;
        row.id = testID(1);
        // The name is the same for every row, so "atlas-team" in the result means that the slug
        // came from the name and not from the row's own slug.
        row.name = u"Atlas Team"_s;
        row.slug = slug;
        QCOMPARE(SupabaseWorkspaceClient::makeWorkspace(row).slug, expected);
    }
};

KAVLO_TEST(WorkspaceReadsTest)

} // namespace WorkspaceReadsSuite
#include "WorkspaceReadsTest.moc"
