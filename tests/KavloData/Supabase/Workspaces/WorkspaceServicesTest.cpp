// The live authentication and profile services: the profile save's request and answer, and what
// signing out leaves behind when the secret store fails.

#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"
#include "KavloData/Supabase/Account/SupabaseAuthService.h"
#include "KavloData/Supabase/Account/SupabaseProfileRepository.h"
#include "KavloData/Supabase/Session/SupabaseSessionStoreError.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceRepository.h"
#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

namespace WorkspaceServicesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

// Scripts the read that a profile save makes first: the save needs the user's id for its filter.
// The title in user_metadata differs from the drafts' role, which lets a test see where the role
// of the result came from.
void scriptSignedInUser(LoopbackBackend &backend)
{
    backend.on("GET", "/auth/v1/user")
        .reply(200,
            jsonBytes({ { "id", bodyID(4) }, { "email", "dana@example.com" },
                { "user_metadata", { { "title", "Lead" } } } }));
}

// Gives JSON null when no PATCH was recorded, so the caller's comparison fails instead of first()
// running on an empty list. Plain json sorts its keys, so unlike the request shape suite this one
// does not check key order.
nlohmann::json patchBody(const LoopbackBackend &backend)
{
    const QList<RecordedRequest> patches = backend.requests("PATCH", u"/rest/v1/profiles");
    return patches.isEmpty() ? nlohmann::json() : nlohmann::json::parse(patches.first().body.toStdString());
}

} // namespace

// Each test builds its own fixture and scripts the backend before calling. A profile save is two
// requests, a GET of the auth user and then a PATCH of the row; the tests stop it at different
// points.
class WorkspaceServicesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void profileSaveSendsTheNormalisedDraft()
    {
        ChatDataCallFixture fixture;
        scriptSignedInUser(fixture.backend);
        // The stored row deliberately differs from what the draft sends, with handle "@dana"
        // against "@dana-s.-fbi", so the result shows which side was used.
        nlohmann::json stored = profileRowJSON(4, "Dana Scully", "dana@example.com");
        stored["handle"] = "@dana";
        stored["profile_completed_at"] = "2023-11-14T22:13:20.123456Z";
        fixture.backend.on("PATCH", "/rest/v1/profiles").reply(200, rowsAnswer({ stored }));
        SupabaseProfileRepository repository(fixture.workspaces);

        const UserProfile user = syncWait(repository.updateCurrentUserProfile(ProfileUpdateDraft(
            u"  Dana Scully \n"_s, u" Dana S. (FBI)! "_s, u" Special Agent "_s, u"On the case"_s, QByteArray("img"))));

        const QList<RecordedRequest> patches = fixture.backend.requests("PATCH", u"/rest/v1/profiles");
        QCOMPARE(patches.size(), 1);
        // Filters carry the id in lower case, though UUID text is upper case elsewhere.
        QCOMPARE(patches.first().queryItems, QueryItemList({ { u"id"_s, u"eq."_s + filterID(4) } }));
        // Without this header the answer would not hold the stored row that the save reads back.
        QCOMPARE(patches.first().header("Prefer"), QByteArray("return=representation"));
        // The handle " Dana S. (FBI)! " is trimmed and lower-cased, gets a leading @, has hyphens
        // for the inner spaces, keeps its dot and loses the brackets and the exclamation mark. The
        // avatar bytes "img" are sent as Base64, "aW1n".
        const nlohmann::json expected = { { "display_name", "Dana Scully" }, { "handle", "@dana-s.-fbi" },
            { "role_title", "Special Agent" }, { "status_line", "On the case" }, { "avatar_image_data", "aW1n" },
            { "profile_completed_at", "2023-11-14T22:13:20.123456Z" } };
        QCOMPARE(QString::fromStdString(patchBody(fixture.backend).dump()), QString::fromStdString(expected.dump()));
        // The saved user is the stored row over the auth user.
        QCOMPARE(user.id(), testID(4));
        // The handle is the stored one, not the one sent, and the role is "Lead" from the auth
        // metadata, not the draft's "Special Agent".
        QCOMPARE(user.displayName, u"Dana Scully"_s);
        QCOMPARE(user.handle, u"@dana"_s);
        QCOMPARE(user.roleTitle, u"Lead"_s);
        QVERIFY(user.isProfileComplete);
    }

    void absentOrBlankOptionalsAreSentAsNull_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("absent") << std::optional<QString>();
        // Not the same as the row above: the optional holds a value here, and that value is an
        // empty text.
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("blanks only") << std::optional<QString>(u"  \n "_s);
    }

    void absentOrBlankOptionalsAreSentAsNull()
    {
        QFETCH(std::optional<QString>, text);
        ChatDataCallFixture fixture;
        scriptSignedInUser(fixture.backend);
        fixture.backend.on("PATCH", "/rest/v1/profiles").reply(200, rowsAnswer({ profileRowJSON(4, "Dana") }));

        // One text serves as both role and status line. The avatar argument is left out, so it
        // covers the absent case in every row.
        syncWait(fixture.workspaces->updateCurrentUserProfile(ProfileUpdateDraft(u"Dana"_s, u"dana"_s, text, text)));

        const nlohmann::json body = patchBody(fixture.backend);
        for (const char *key : { "role_title", "status_line", "avatar_image_data" }) {
            // Presence comes first because at() throws for a missing key, and because a key left
            // out would not clear the stored value as null does.
            QVERIFY2(body.contains(key), key);
            QVERIFY2(body.at(key).is_null(), key);
        }
    }

    void profileSaveWithoutStoredRowIsInvalidResponse()
    {
        ChatDataCallFixture fixture;
        scriptSignedInUser(fixture.backend);
        // Status 200 with no rows is how PostgREST answers when the filter matched nothing, so
        // success of the request alone does not mean that anything was saved.
        fixture.backend.on("PATCH", "/rest/v1/profiles").reply(200, "[]");

        const auto error
            = liveErrorOf(fixture.workspaces->updateCurrentUserProfile(ProfileUpdateDraft(u"D"_s, u"d"_s)));
        QVERIFY(error);
        QCOMPARE(error->description(), u"The server returned an invalid response."_s);
    }

    void profileSaveStopsWhenTheUserCannotBeRead()
    {
        ChatDataCallFixture fixture;
        // The backend's own msg text has to reach the caller as the description.
        fixture.backend.on("GET", "/auth/v1/user").reply(500, R"({"msg":"auth is down"})");

        const auto error
            = liveErrorOf(fixture.workspaces->updateCurrentUserProfile(ProfileUpdateDraft(u"D"_s, u"d"_s)));
        QVERIFY(error);
        QCOMPARE(error->description(), u"auth is down"_s);
        // Without the user there is no id to filter by, so the save must end before the PATCH.
        QCOMPARE(fixture.backend.requests("PATCH", u"/rest/v1/profiles").size(), 0);
    }

    void signOutEmptiesTokensEvenWhenTheStoreFails()
    {
        ChatDataCallFixture fixture;
        // Works on the same client as the fixture, so the later call sees what signing out did to
        // it.
        SupabaseAuthService auth(fixture.client);
        // -25308: the secret store refuses to be used right now.
        fixture.sessions.keychain->failNext(InMemoryKeychainSessionSecurity::Operation::remove, -25308);

        // The store's error must still reach the caller, even though the token in memory is
        // dropped.
        QVERIFY_THROWS_EXCEPTION(SupabaseSessionStoreError, syncWait(auth.clearSavedSession()));

        // The old token is gone from the client: the next call fails for want of a session and
        // sends nothing.
        const auto error = liveErrorOf(fixture.workspaces->membershipRows(testID(1)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::missingSession);
        // The count covers both steps: neither the failed sign-out nor the refused call reached
        // the backend.
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    // Every requirement is the live backend's own: none falls back to "unsupported".
    void workspaceRepositoryImplementsEveryRequirement()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/workspace_memberships").reply(200, "[]");
        // The role change answers with a membership only, and the profiles script returns no rows,
        // so the member must come back with its new role even when no profile is found.
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_update_member_role")
            .reply(200, rowsAnswer({ membershipRowJSON(31, 1, 4, "admin") }));
        fixture.backend.on("GET", "/rest/v1/profiles").reply(200, "[]");
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_archived_manageable_by_current_user").reply(200, "[]");
        SupabaseWorkspaceRepository repository(fixture.workspaces);
        // Calls go through the base type, as callers of the contract make them, so a method not
        // overridden would run the base version.
        WorkspaceRepository &contract = repository;

        // Turns the unsupported error into a failure that carries its description; other
        // exceptions are not caught here and still fail the test.
        try {
            QVERIFY(syncWait(contract.workspaceMembers(testID(1))).isEmpty());
            QCOMPARE(syncWait(contract.updateMemberRole(testID(1), testID(4), WorkspaceRole::admin)).role,
                WorkspaceRole::admin);
            QVERIFY(syncWait(contract.archivedWorkspacesManageableByCurrentUser()).isEmpty());
        } catch (const RepositoryOperationUnsupportedError &error) {
            QFAIL(qPrintable(error.description()));
        }
    }
};

KAVLO_TEST(WorkspaceServicesTest)

} // namespace WorkspaceServicesSuite
#include "WorkspaceServicesTest.moc"
