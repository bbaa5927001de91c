// The scaffold store's workspaces: the seed as the signed-in user first sees it, joining the pilot
// workspace, creating one with its starter content, and who may do what to a workspace, its
// members and its channels, with the exact refusal texts. A refused operation changes nothing and
// emits nothing.

#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"
#include "tests/KavloData/LiveScaffold/ScaffoldFixture.h"
#include "tests/support/KavloTest.h"

#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <functional>
#include <tuple>

namespace ScaffoldWorkspacesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

using Store = LiveScaffoldWorkspaceStore;

// Fixed ids keep the tests repeatable. The parse results are unwrapped unchecked during static
// initialization, so each literal must be a valid UUID. The stranger is never given a profile in
// the store, which the role tests rely on.
const QUuid adaID = *parseUUID(u"0A0A0A0A-0000-4000-8000-00000000000A");
const QUuid maxID = *parseUUID(u"0B0B0B0B-0000-4000-8000-00000000000B");
const QUuid olgaID = *parseUUID(u"0C0C0C0C-0000-4000-8000-00000000000C");
const QUuid strangerID = *parseUUID(u"0D0D0D0D-0000-4000-8000-00000000000D");

// A workspace "Crew" the signed-in user made, with Ada (admin) and Max (member), optionally Olga as
// a second owner; channels general and random (active) and old (archived).
struct Crew {
    // Must stay declared ahead of store: members are initialized in declaration order, and store
    // binds to an object that services holds.
    ScaffoldServices services;
    Store &store = *services.store;
    QUuid id;
    // The active channel that the archive and edit operations act on.
    QUuid random;
    // Archived by the constructor, so the restore operation has something to restore.
    QUuid old;

    // With the default the signed-in user is the sole owner, which is what brings the last-owner
    // rule into play. Passing true adds Olga, so the user can step down or leave.
    explicit Crew(bool secondOwner = false)
    {
        id = store.createWorkspace(WorkspaceSetupDraft(QStringLiteral("Crew"), QStringLiteral("crew"))).id();
        // Each entry holds an id, a display name and a role. The people are put in through
        // ScaffoldAccess, as the store's own operations act for the signed-in user only.
        for (const auto &[userID, name, role] : { std::tuple(adaID, QStringLiteral("Ada"), WorkspaceRole::admin),
                 std::tuple(maxID, QStringLiteral("Max"), WorkspaceRole::member),
                 std::tuple(olgaID, QStringLiteral("Olga"), WorkspaceRole::owner) }) {
            if (userID == olgaID && !secondOwner)
                continue;
            // The profile goes in with the membership because the member lists leave out a member
            // the store has no profile for.
            ScaffoldAccess::addUser(store, scaffoldPerson(userID, name));
            ScaffoldAccess::addMembership(store, id, userID, role);
        }
        random = store.createChannel(id, ChannelDraft(QStringLiteral("random"), QString(), false, {})).id();
        old = store.createChannel(id, ChannelDraft(QStringLiteral("old"), QString(), false, {})).id();
        // Here the channel id comes first and the workspace id second. Both are QUuid, so swapping
        // them would still compile.
        store.archiveChannel(old, id);
    }
};

using Operation = std::function<void(Crew &)>;

// Maps the operation names used in the rows of whoMayDoWhat_data to the calls they stand for, so a
// row can stay plain text. The lambdas capture nothing and receive the Crew when called, which
// lets one table, built on first use, serve each row with a fresh fixture.
const QHash<QString, Operation> &operations()
{
    static const QHash<QString, Operation> table {
        { QStringLiteral("invite token"), [](Crew &c) { (void)c.store.inviteToken(c.id); } },
        { QStringLiteral("promote member to admin"),
            [](Crew &c) { c.store.updateMemberRole(c.id, maxID, WorkspaceRole::admin); } },
        { QStringLiteral("confirm member as member"),
            [](Crew &c) { c.store.updateMemberRole(c.id, maxID, WorkspaceRole::member); } },
        { QStringLiteral("demote admin"),
            [](Crew &c) { c.store.updateMemberRole(c.id, adaID, WorkspaceRole::member); } },
        { QStringLiteral("demote self"), [](Crew &c) { c.store.updateMemberRole(c.id, me(), WorkspaceRole::admin); } },
        { QStringLiteral("change a stranger's role"),
            [](Crew &c) { c.store.updateMemberRole(c.id, strangerID, WorkspaceRole::member); } },
        { QStringLiteral("remove member"), [](Crew &c) { c.store.removeMember(c.id, maxID); } },
        { QStringLiteral("remove admin"), [](Crew &c) { c.store.removeMember(c.id, adaID); } },
        { QStringLiteral("remove self"), [](Crew &c) { c.store.removeMember(c.id, me()); } },
        { QStringLiteral("leave"), [](Crew &c) { c.store.leaveWorkspace(c.id); } },
        { QStringLiteral("archive workspace"), [](Crew &c) { c.store.archiveWorkspace(c.id); } },
        { QStringLiteral("restore workspace"), [](Crew &c) { c.store.restoreWorkspace(c.id); } },
        { QStringLiteral("list archived channels"), [](Crew &c) { (void)c.store.archivedChannels(c.id); } },
        { QStringLiteral("archive channel"), [](Crew &c) { c.store.archiveChannel(c.random, c.id); } },
        { QStringLiteral("restore channel"), [](Crew &c) { c.store.restoreChannel(c.old, c.id); } },
        { QStringLiteral("create channel"),
            [](Crew &c) {
                // The name is not used by another channel of Crew, so a refusal can only come from
                // the actor's rights.
                c.store.createChannel(c.id, ChannelDraft(QStringLiteral("design"), QString(), false, {}));
            } },
        { QStringLiteral("edit channel"),
            [](Crew &c) {
                // Renames the active channel, so that an accepted edit is a real change.
                c.store.updateChannel(c.random, c.id, ChannelDraft(QStringLiteral("random-2"), QString(), false, {}));
            } },
        { QStringLiteral("open direct message"), [](Crew &c) { c.store.openDirectMessage(c.id, { maxID }); } },
        { QStringLiteral("list conversations"), [](Crew &c) { (void)c.store.conversations(c.id); } },
        { QStringLiteral("list projects"), [](Crew &c) { (void)c.store.projects(c.id); } },
    };
    // Returning a reference is fine because the table is a function-local static and outlives the
    // call.
    return table;
}

} // namespace

// These tests call the store directly, so results and refusals come back at once and no waiting is
// needed. Each test builds its own services and therefore starts from the same seed. Refusals are
// turned into text by scaffoldOutcome and compared whole, and where a refusal must leave no trace,
// a copy of the store's state from before the call is compared with the state after it.
class ScaffoldWorkspacesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSignedInUserStartsWithoutAWorkspace()
    {
        ScaffoldServices services;
        Store &store = *services.store;
        QVERIFY(store.workspaces(me()).isEmpty());
        QVERIFY(store.memberships(me()).isEmpty());
        QVERIFY(store.archivedWorkspacesManageableByCurrentUser().isEmpty());
        // The same missing membership is answered in two ways: reading content reports the
        // workspace as unavailable, while asking for its token reports an invite that was not
        // found.
        QCOMPARE(scaffoldOutcome([&] { (void)store.conversations(pilot()); }), unavailable(workspaceNotAvailable));
        QCOMPARE(scaffoldOutcome([&] { (void)store.inviteToken(pilot()); }),
            refused(WorkspaceSetupRepositoryError::inviteNotFound()));
        // The member listings make no access check.
        QCOMPARE(store.members(pilot()).size(), 1);
        QCOMPARE(store.members(pilot()).constFirst().displayName, QStringLiteral("Launch Admin"));
    }

    // Each row must lead to the same token. The two links carry it under different query names,
    // invite and token, and both are understood.
    void joiningThePilotWorkspaceTakesATokenOrALinkAndWorksOnce_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("token") << pilotToken();
        // Spaces, a tab and a line break around the token, as pasted text may have them, are
        // ignored.
        QTest::newRow("padded token") << QStringLiteral("  \t") + pilotToken() + QStringLiteral(" \n");
        QTest::newRow("upper-case token") << pilotToken().toUpper();
        QTest::newRow("app link") << QStringLiteral("kavlo://join?invite=") + pilotToken();
        QTest::newRow("web link") << QStringLiteral("https://app.kavlo.app/join?token=") + pilotToken();
    }
    void joiningThePilotWorkspaceTakesATokenOrALinkAndWorksOnce()
    {
        QFETCH(QString, input);
        ScaffoldServices services;
        Store &store = *services.store;

        QCOMPARE(store.joinWorkspace(input), ScaffoldWorkspaceSeed::invitedWorkspace());
        // Taken after the first join, so that the comparison below covers the second join alone.
        const auto afterFirst = ScaffoldAccess::state(store);
        QCOMPARE(store.joinWorkspace(input), ScaffoldWorkspaceSeed::invitedWorkspace());
        // Joining again answers with the workspace as before but adds no second membership and
        // leaves the rest of the state as it was.
        QVERIFY(ScaffoldAccess::state(store) == afterFirst);

        const QList<WorkspaceMembership> memberships = store.memberships(me());
        QCOMPARE(memberships.size(), 1);
        QCOMPARE(memberships.constFirst().workspaceID(), pilot());
        // The link grants plain membership and no more.
        QCOMPARE(memberships.constFirst().role, WorkspaceRole::member);
        QCOMPARE(store.workspaces(me()), QList<Workspace>({ ScaffoldWorkspaceSeed::invitedWorkspace() }));
    }

    void joiningWithoutAValidTokenIsRefused_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("blank") << QStringLiteral("   ");
        // The start of a valid token is not enough; the token has to match in full.
        QTest::newRow("23 characters") << pilotToken().left(23);
        // Has the same length and characters as a real token, so only the lookup can turn it down.
        QTest::newRow("unknown token") << QStringLiteral("00000000000000000000000000000000");
        // The link is for joining, but neither the invite nor the token parameter is present.
        QTest::newRow("link without a token") << QStringLiteral("kavlo://join?workspace=pilot");
        // Also 32 characters long, but without a single letter or digit.
        QTest::newRow("punctuation") << QStringLiteral("!!!!----!!!!----!!!!----!!!!----");
    }
    void joiningWithoutAValidTokenIsRefused()
    {
        QFETCH(QString, input);
        ScaffoldServices services;
        const auto before = ScaffoldAccess::state(*services.store);
        // All rows expect the same error, so the caller learns only that no invite was found and
        // not whether the input was malformed or unknown.
        QCOMPARE(scaffoldOutcome([&] { services.store->joinWorkspace(input); }),
            refused(WorkspaceSetupRepositoryError::inviteNotFound()));
        QVERIFY(ScaffoldAccess::state(*services.store) == before);
    }

    void aJoinedMemberSeesThePilotWorkspaceAsAMember()
    {
        ScaffoldServices services;
        Store &store = *services.store;
        store.joinWorkspace(pilotToken());

        const QList<WorkspaceMember> members = store.workspaceMembers(pilot());
        // The owner comes first and the member second, which the indexes below depend on.
        QCOMPARE(members.size(), 2);
        QCOMPARE(members[0].profile.displayName, QStringLiteral("Launch Admin"));
        QCOMPARE(members[0].role, WorkspaceRole::owner);
        // The title shown in the list follows the role held in this workspace: an owner is shown
        // as "Owner", a member as "Member".
        QCOMPARE(members[0].profile.roleTitle, QStringLiteral("Owner"));
        QCOMPARE(members[1].id(), me());
        QCOMPARE(members[1].role, WorkspaceRole::member);
        QCOMPARE(members[1].profile.roleTitle, QStringLiteral("Member"));
        // Both listings must agree in content and order; members() gives the bare profiles and
        // workspaceMembers() adds the role.
        QCOMPARE(store.members(pilot()), QList<UserProfile>({ members[0].profile, members[1].profile }));

        // A member is told that access is denied. Before joining, the same call answered that the
        // invite was not found.
        QCOMPARE(scaffoldOutcome([&] { (void)store.inviteToken(pilot()); }),
            refused(WorkspaceSetupRepositoryError::inviteAccessDenied()));
        QCOMPARE(store.projects(pilot()).size(), 1);
        QCOMPARE(store.projects(pilot()).constFirst().name, QStringLiteral("Getting Started"));

        const QList<Conversation> conversations = store.conversations(pilot());
        QCOMPARE(conversations.size(), 1);
        QCOMPARE(conversations[0].name, QStringLiteral("general"));
        // Joined after the channel was made, the user is listed all the same; the welcome is unread.
        QCOMPARE(conversations[0].participantIDs, QList<QUuid>({ pilotOwner(), me() }));
        QCOMPARE(conversations[0].unreadCount, 1);
        // Three hours before the scaffold's start time: joining does not count as activity in the
        // channel.
        QCOMPARE(conversations[0].lastActivityAt, scaffoldStart - 3h);
    }

    void theMemberListsShowTheUsersOwnProfileEdits()
    {
        ScaffoldServices services;
        services.store->joinWorkspace(pilotToken());
        // The edit goes to the user store and not to the workspace store, so the listing must look
        // the profile up when asked and not keep a copy from the time of joining.
        services.userStore->updateCurrentUserProfile(ProfileUpdateDraft(QStringLiteral("Aaron"), QStringLiteral("a")));
        // "Aaron" now sorts before "Launch Admin", but owners come first whatever the name.
        const QList<WorkspaceMember> members = services.store->workspaceMembers(pilot());
        QCOMPARE(members[1].profile.displayName, QStringLiteral("Aaron"));
        // The title still comes from the role after the edit, and not from the profile the user
        // saved.
        QCOMPARE(members[1].profile.roleTitle, QStringLiteral("Member"));
    }

    void aNewWorkspaceTakesTheDraftOrItsDefaults_data()
    {
        QTest::addColumn<WorkspaceSetupDraft>("draft");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("tagline");
        QTest::addColumn<QString>("heroTitle");

        // The name is trimmed before use, so the default texts contain "North Star" without the
        // spaces and the line break.
        QTest::newRow("defaults") << WorkspaceSetupDraft(QStringLiteral("  North Star \n"), QStringLiteral("north"))
                                  << QStringLiteral("North Star") << QStringLiteral("north")
                                  << QStringLiteral("Start the first workspace loop for North Star.")
                                  << QStringLiteral("North Star overview");
        // A tagline of two spaces and a hero title of one tab are empty once trimmed, so both fall
        // back to the defaults.
        QTest::newRow("blank texts count as none")
            << WorkspaceSetupDraft(
                   QStringLiteral("Orbit"), QStringLiteral("orbit"), QStringLiteral("  "), QStringLiteral("\t"))
            << QStringLiteral("Orbit") << QStringLiteral("orbit")
            << QStringLiteral("Start the first workspace loop for Orbit.") << QStringLiteral("Orbit overview");
        // "  Orbit Team! " becomes "orbit-team": the outer spaces and the exclamation mark go,
        // letters turn to lower case and the inner space becomes a hyphen.
        QTest::newRow("given texts, trimmed; slug normalized")
            << WorkspaceSetupDraft(QStringLiteral("Orbit"), QStringLiteral("  Orbit Team! "),
                   QStringLiteral(" Our room "), QStringLiteral(" Launch "))
            << QStringLiteral("Orbit") << QStringLiteral("orbit-team") << QStringLiteral("Our room")
            << QStringLiteral("Launch");
        // A name of spaces trims to nothing and is still accepted, since only the slug can be
        // refused. The default texts are filled in regardless, hence "for ." and the leading space
        // in " overview".
        QTest::newRow("blank name accepted")
            << WorkspaceSetupDraft(QStringLiteral("   "), QStringLiteral("blank")) << QString()
            << QStringLiteral("blank") << QStringLiteral("Start the first workspace loop for .")
            << QStringLiteral(" overview");
    }
    void aNewWorkspaceTakesTheDraftOrItsDefaults()
    {
        QFETCH(WorkspaceSetupDraft, draft);
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QFETCH(QString, tagline);
        QFETCH(QString, heroTitle);
        ScaffoldServices services;

        const Workspace created = services.store->createWorkspace(draft);

        // The id is new with each run, so it is taken from the result; the comparison is really
        // about the name, the slug and the two texts.
        QCOMPARE(created, Workspace(created.id(), name, slug, tagline, heroTitle));
        QCOMPARE(services.store->workspaces(me()), QList<Workspace>({ created }));
    }

    void aNewWorkspaceComesWithItsStarterContentAndNothingUnread()
    {
        ScaffoldServices services;
        Store &store = *services.store;
        const Workspace created
            = store.createWorkspace(WorkspaceSetupDraft(QStringLiteral("Crew"), QStringLiteral("crew")));

        // Creating a workspace makes its creator a member with the owner role in the same step; no
        // join is needed.
        QCOMPARE(store.memberships(me()).size(), 1);
        QCOMPARE(store.memberships(me()).constFirst().role, WorkspaceRole::owner);
        const QList<Conversation> conversations = store.conversations(created.id());
        QCOMPARE(conversations.size(), 1);
        const Conversation &general = conversations.constFirst();
        QCOMPARE(general.name, QStringLiteral("general"));
        QCOMPARE(general.topic, QStringLiteral("Company-wide updates, quick questions, and team coordination."));
        QCOMPARE(general.participantIDs, QList<QUuid>({ me() }));
        // The creator wrote the welcome message, and one's own messages are not unread.
        QCOMPARE(general.unreadCount, 0);
        const QList<Message> messages = store.messages(general.id());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].authorID(), me());
        QCOMPARE(messages[0].body,
            QStringLiteral("Welcome to #general. Use this channel for team-wide updates, quick questions, and early "
                           "coordination."));
        // A channel's last activity is the time of its newest message, here the only one.
        QCOMPARE(general.lastActivityAt, messages[0].createdAt);
        const QList<Project> projects = store.projects(created.id());
        QCOMPARE(projects.size(), 1);
        QCOMPARE(projects[0].name, QStringLiteral("Getting Started"));
        QCOMPARE(projects[0].paletteKey, QStringLiteral("ocean"));

        // The owner holds a fresh token; joining with it changes nothing for the owner.
        const std::optional<QString> token = store.inviteToken(created.id());
        // Only once the token is known to be present may it be dereferenced below.
        QVERIFY(token);
        // Exactly 32 lower-case hexadecimal digits, with the anchors ruling out anything before or
        // after them.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(*token).hasMatch());
        QCOMPARE(store.joinWorkspace(*token), created);
        // Still one membership: the owner was not added a second time as a member.
        QCOMPARE(store.memberships(me()).size(), 1);
    }

    // A slug is normalized before it is checked. The first three rows end up equal to a slug in
    // use, and the last three have nothing left or nothing to begin with.
    void aSlugThatIsEmptyOrTakenIsRefused_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::newRow("the pilot's, as a name") << QStringLiteral("Pilot Workspace");
        // Becomes "crew" in lower case, which the test has already given away.
        QTest::newRow("an earlier one in capitals") << QStringLiteral("CREW");
        // Archiving does not free a slug, so a workspace can be restored later without meeting
        // another one under the same slug.
        QTest::newRow("an archived one") << QStringLiteral("vault");
        QTest::newRow("punctuation only") << QStringLiteral("!!! ---");
        QTest::newRow("empty") << QString();
        // Letters outside ASCII are dropped and not transliterated, which leaves an empty slug.
        QTest::newRow("non-ASCII only") << QStringLiteral("ÅÄÖ");
    }
    void aSlugThatIsEmptyOrTakenIsRefused()
    {
        QFETCH(QString, slug);
        ScaffoldServices services;
        Store &store = *services.store;
        store.createWorkspace(WorkspaceSetupDraft(QStringLiteral("Crew"), QStringLiteral("crew")));
        // Created and archived in one expression, so "vault" is taken by a workspace that no
        // longer appears in the user's list.
        store.archiveWorkspace(
            store.createWorkspace(WorkspaceSetupDraft(QStringLiteral("Vault"), QStringLiteral("vault"))).id());
        // Copied only after the setup, so that the two workspaces above are part of the expected
        // state.
        const auto before = ScaffoldAccess::state(store);

        // An empty slug gets the same answer as a taken one.
        QCOMPARE(scaffoldOutcome([&] { store.createWorkspace(WorkspaceSetupDraft(QStringLiteral("New"), slug)); }),
            refused(WorkspaceSetupRepositoryError::slugTaken()));
        QVERIFY(ScaffoldAccess::state(store) == before);
    }

    // Each row names an operation, the role in which the user tries it, the condition of the
    // workspace and the expected outcome. The operation must be a key of operations(), and the
    // outcome is either "ok" or the full refusal text.
    void whoMayDoWhat_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("actor"); // the user's role in Crew, or "none" after leaving it
        // Whether Olga owns the workspace as well. Without her the user is the last owner.
        QTest::addColumn<bool>("secondOwner");
        // Whether the workspace is archived before the user's role is changed.
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QString>("expected");

        const QString ok = QStringLiteral("ok");
        const QString membershipNotFound = refused(WorkspaceSetupRepositoryError::membershipNotFound());
        const QString inviteNotFound = refused(WorkspaceSetupRepositoryError::inviteNotFound());
        const QString unauthorized = refused(WorkspaceSetupRepositoryError::unauthorizedRoleTransition());
        const QString lastOwner = refused(WorkspaceSetupRepositoryError::lastOwnerRequired());
        const QString protectedArchive = refused(WorkspaceSetupRepositoryError::protectedArchiveAction());
        // Reading fails as unavailable, while most changes fail as refused; the two helpers
        // produce different texts, so a row also fixes the kind of error.
        const QString noWorkspace = unavailable(workspaceNotAvailable);
        // Builds the row title from the same values as the row, giving for instance "owner: leave
        // (two owners)", so a failing row can be read from its title alone.
        const auto row = [](const QString &operation, const char *actor, bool secondOwner, bool archived,
                             const QString &expected) {
            QTest::addRow("%s: %s%s%s", actor, qPrintable(operation), secondOwner ? " (two owners)" : "",
                archived ? " (archived)" : "")
                << operation << QString::fromLatin1(actor) << secondOwner << archived << expected;
        };

        row(QStringLiteral("invite token"), "owner", false, false, ok);
        row(QStringLiteral("promote member to admin"), "owner", false, false, ok);
        // Demoting, removing oneself and leaving would each take away the only owner, so all three
        // are refused alike. The same three pass further down, where a second owner remains.
        row(QStringLiteral("demote self"), "owner", false, false, lastOwner);
        row(QStringLiteral("remove self"), "owner", false, false, lastOwner);
        row(QStringLiteral("leave"), "owner", false, false, lastOwner);
        row(QStringLiteral("demote self"), "owner", true, false, ok);
        row(QStringLiteral("remove self"), "owner", true, false, ok);
        row(QStringLiteral("leave"), "owner", true, false, ok);
        row(QStringLiteral("remove admin"), "owner", false, false, ok);
        // The stranger has no membership in Crew, so there is no role to change.
        row(QStringLiteral("change a stranger's role"), "owner", false, false, membershipNotFound);
        row(QStringLiteral("archive workspace"), "owner", false, false, ok);
        row(QStringLiteral("archive channel"), "owner", false, false, ok);

        row(QStringLiteral("invite token"), "admin", false, false, ok);
        // An admin's say over people ends at plain members: making admins, demoting them and
        // removing them is left to owners.
        row(QStringLiteral("promote member to admin"), "admin", false, false, unauthorized);
        // Allowed because the target is a member and stays one.
        row(QStringLiteral("confirm member as member"), "admin", false, false, ok);
        row(QStringLiteral("demote admin"), "admin", false, false, unauthorized);
        row(QStringLiteral("remove member"), "admin", false, false, ok);
        row(QStringLiteral("remove admin"), "admin", false, false, unauthorized);
        row(QStringLiteral("leave"), "admin", false, false, ok);
        row(QStringLiteral("archive workspace"), "admin", false, false, protectedArchive);
        // The workspace is not even archived here; the role alone settles the refusal.
        row(QStringLiteral("restore workspace"), "admin", false, false, protectedArchive);
        row(QStringLiteral("list archived channels"), "admin", false, false, ok);
        row(QStringLiteral("restore channel"), "admin", false, false, ok);
        row(QStringLiteral("create channel"), "admin", false, false, ok);
        row(QStringLiteral("edit channel"), "admin", false, false, ok);

        row(QStringLiteral("invite token"), "member", false, false,
            refused(WorkspaceSetupRepositoryError::inviteAccessDenied()));
        // Setting the role Max already has would change nothing, yet a plain member may not ask
        // for it.
        row(QStringLiteral("confirm member as member"), "member", false, false, unauthorized);
        row(QStringLiteral("remove member"), "member", false, false, unauthorized);
        row(QStringLiteral("leave"), "member", false, false, ok);
        row(QStringLiteral("archive workspace"), "member", false, false, protectedArchive);
        row(QStringLiteral("list archived channels"), "member", false, false, unauthorized);
        row(QStringLiteral("archive channel"), "member", false, false, unauthorized);
        row(QStringLiteral("restore channel"), "member", false, false, unauthorized);
        // Creating and editing channels have refusal texts of their own, unlike archiving and
        // restoring them, which report an unauthorized role transition.
        row(QStringLiteral("create channel"), "member", false, false,
            unavailable(QStringLiteral("Only workspace owners and admins can create channels.")));
        row(QStringLiteral("edit channel"), "member", false, false,
            unavailable(QStringLiteral("Only workspace owners and admins can edit channels.")));
        row(QStringLiteral("open direct message"), "member", false, false, ok);
        row(QStringLiteral("list conversations"), "member", false, false, ok);

        // These rows need the second owner, because the user gets to "none" by leaving and a sole
        // owner could not leave.
        row(QStringLiteral("invite token"), "none", true, false, inviteNotFound);
        row(QStringLiteral("promote member to admin"), "none", true, false, membershipNotFound);
        row(QStringLiteral("remove member"), "none", true, false, membershipNotFound);
        row(QStringLiteral("leave"), "none", true, false, membershipNotFound);
        row(QStringLiteral("archive workspace"), "none", true, false, membershipNotFound);
        row(QStringLiteral("archive channel"), "none", true, false, membershipNotFound);
        row(QStringLiteral("restore channel"), "none", true, false, membershipNotFound);
        // Without a membership, creating, editing and opening a direct message answer as if the
        // invite did not exist, whereas member and archive operations report the missing
        // membership.
        row(QStringLiteral("create channel"), "none", true, false, inviteNotFound);
        row(QStringLiteral("edit channel"), "none", true, false, inviteNotFound);
        row(QStringLiteral("open direct message"), "none", true, false, inviteNotFound);
        // The three listings answer with the unavailable text used for workspaces the user cannot
        // see.
        row(QStringLiteral("list conversations"), "none", true, false, noWorkspace);
        row(QStringLiteral("list archived channels"), "none", true, false, noWorkspace);
        row(QStringLiteral("list projects"), "none", true, false, noWorkspace);

        // An archived workspace gives no access, while the membership-only rules still apply.
        row(QStringLiteral("list conversations"), "owner", false, true, noWorkspace);
        row(QStringLiteral("list archived channels"), "owner", false, true, noWorkspace);
        row(QStringLiteral("list projects"), "owner", false, true, noWorkspace);
        row(QStringLiteral("open direct message"), "owner", false, true, inviteNotFound);
        // The token and the creation of channels depend on the membership alone, so they still
        // work for the owner while the workspace is archived.
        row(QStringLiteral("invite token"), "owner", false, true, ok);
        row(QStringLiteral("create channel"), "owner", false, true, ok);
        row(QStringLiteral("restore workspace"), "owner", false, true, ok);
        // An admin is refused here as well as on an active workspace: restoring belongs to the
        // owner.
        row(QStringLiteral("restore workspace"), "admin", false, true, protectedArchive);
    }
    void whoMayDoWhat()
    {
        QFETCH(QString, operation);
        QFETCH(QString, actor);
        QFETCH(bool, secondOwner);
        QFETCH(bool, archived);
        QFETCH(QString, expected);
        // A mistyped name in a row would otherwise yield an empty function that throws when
        // called; this reports the name.
        QVERIFY2(operations().contains(operation), qPrintable(operation));

        // Archiving comes before the role change because only an owner may archive, and the user
        // is still one at this point.
        Crew crew(secondOwner);
        if (archived)
            crew.store.archiveWorkspace(crew.id);
        // Leaving goes through the store itself, but the lower roles are set through
        // ScaffoldAccess, since the last-owner rule would stop a sole owner from stepping down. An
        // owner needs no branch, as Crew starts that way.
        if (actor == QStringLiteral("none"))
            crew.store.leaveWorkspace(crew.id);
        else if (actor == QStringLiteral("admin"))
            ScaffoldAccess::setRole(crew.store, crew.id, me(), WorkspaceRole::admin);
        else if (actor == QStringLiteral("member"))
            ScaffoldAccess::setRole(crew.store, crew.id, me(), WorkspaceRole::member);
        // Opened after the preparation, so that whatever the setup emitted is not taken for
        // something the operation did.
        EventRecorder<ConversationEvent> events(crew.store.conversationEvents(crew.id));
        const auto before = ScaffoldAccess::state(crew.store);

        // The lookup happens inside the wrapper, and the operation runs on this row's own Crew.
        QCOMPARE(scaffoldOutcome([&] { operations().value(operation)(crew); }), expected);
        // A successful operation may change state and emit events, so only refusals are held to
        // leaving no trace.
        if (expected != QStringLiteral("ok")) {
            QVERIFY(ScaffoldAccess::state(crew.store) == before);
            QVERIFY(events.events().isEmpty());
        }
    }

    // The answer to a role change carries the new role in the member and in the title of the
    // profile, so a caller need not load the list again.
    void roleChangesAnswerTheMemberWithTheNewRole()
    {
        Crew crew;
        const WorkspaceMember promoted = crew.store.updateMemberRole(crew.id, maxID, WorkspaceRole::admin);
        QCOMPARE(promoted.id(), maxID);
        QCOMPARE(promoted.role, WorkspaceRole::admin);
        QCOMPARE(promoted.profile.displayName, QStringLiteral("Max"));
        QCOMPARE(promoted.profile.roleTitle, QStringLiteral("Admin"));
        // The user is at index 0 as owner. Admins follow, sorted by name, so the newly promoted
        // Max comes after Ada.
        QCOMPARE(crew.store.workspaceMembers(crew.id)[1].id(), adaID); // admins: Ada, then Max
        QCOMPARE(crew.store.workspaceMembers(crew.id)[2].id(), maxID);

        // A member the store has no profile for gets a stand-in; the member lists leave them out.
        ScaffoldAccess::addMembership(crew.store, crew.id, strangerID, WorkspaceRole::member);
        const WorkspaceMember stranger = crew.store.updateMemberRole(crew.id, strangerID, WorkspaceRole::admin);
        QCOMPARE(stranger.profile,
            UserProfile(strangerID, QStringLiteral("Member 0D0D0D0D"), QStringLiteral("@member"), QString(),
                QStringLiteral("Admin"), QStringLiteral("person.crop.circle"), std::nullopt,
                QStringLiteral("Workspace member"), true));
        // Four memberships exist by now, but the stranger has no profile, so the user, Ada and Max
        // are listed.
        QCOMPARE(crew.store.workspaceMembers(crew.id).size(), 3);
    }

    void anArchivedWorkspaceKeepsItsFirstDateAndCanBeRestored()
    {
        Crew crew;
        // The fixture's clock moves only when told to, so the time read here is the very one the
        // archiving records.
        const Timestamp first = crew.services.clock->now();
        QCOMPARE(crew.store.archiveWorkspace(crew.id).archivedAt, std::optional<Timestamp>(first));
        // Without moving the clock, a date written anew could not be told from the first one.
        crew.services.clock->advance(1h);
        QCOMPARE(crew.store.archiveWorkspace(crew.id).archivedAt, std::optional<Timestamp>(first));
        // An archived workspace drops out of both lists, although the membership itself remains
        // and comes back on restoring.
        QVERIFY(crew.store.workspaces(me()).isEmpty());
        QVERIFY(crew.store.memberships(me()).isEmpty());
        QCOMPARE(crew.store.archivedWorkspacesManageableByCurrentUser().size(), 1);
        // The separate list of archived workspaces is where an owner still finds it.
        QCOMPARE(crew.store.archivedWorkspacesManageableByCurrentUser().constFirst().id(), crew.id);

        const Workspace restored = crew.store.restoreWorkspace(crew.id);
        QVERIFY(!restored.archivedAt);
        // The list must hold the workspace in the form the call returned, with the archive date
        // gone.
        QCOMPARE(crew.store.workspaces(me()), QList<Workspace>({ restored }));
        QVERIFY(crew.store.archivedWorkspacesManageableByCurrentUser().isEmpty());
        // The starter project is still there, so archiving hides the content and does not delete
        // it.
        QCOMPARE(crew.store.projects(crew.id).size(), 1);
    }

    void archivedWorkspacesAreOrderedByNameThenByIDForEqualNames()
    {
        ScaffoldServices services;
        Store &store = *services.store;
        QList<Workspace> made;
        // The list's size goes into the slug to keep equal names apart: beta0, Alpha1, beta2 and
        // alpha3. The names are mixed so that the order of creation is not already the expected
        // one.
        for (const char *name : { "beta", "Alpha", "beta", "alpha" }) {
            const QString text = QString::fromLatin1(name);
            made.append(store.archiveWorkspace(
                store.createWorkspace(WorkspaceSetupDraft(text, text + QString::number(made.size()))).id()));
        }
        const QList<Workspace> listed = store.archivedWorkspacesManageableByCurrentUser();
        QCOMPARE(listed.size(), 4);
        // Compared in lower case because the test leaves open which of "Alpha" and "alpha" comes
        // first.
        QCOMPARE(listed[0].name.toLower(), QStringLiteral("alpha"));
        QCOMPARE(listed[1].name.toLower(), QStringLiteral("alpha"));
        QCOMPARE(listed[2].name, QStringLiteral("beta"));
        QCOMPARE(listed[3].name, QStringLiteral("beta"));
        // The ids are new in each run, so the test cannot say which "beta" leads; it checks the
        // two neighbours against each other, by the upper-case text of their ids.
        QVERIFY(uppercaseUUIDString(listed[2].id()) < uppercaseUUIDString(listed[3].id()));
    }
};

KAVLO_TEST(ScaffoldWorkspacesTest)

} // namespace ScaffoldWorkspacesSuite
#include "ScaffoldWorkspacesTest.moc"
