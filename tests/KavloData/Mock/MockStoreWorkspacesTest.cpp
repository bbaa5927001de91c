// The preview store's profiles, workspaces and memberships: the profile update, creating a workspace
// and its starter content, joining, member lists, role changes and archiving. The role rules of each
// operation are in MockStoreAccessTest's table.

#include "KavloData/Mock/KavloMockStore.h"
#include "tests/KavloData/Mock/MockStoreFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/PinnedLocale.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace MockStoreWorkspacesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

const QUuid me = fixedID("a1");
const QUuid alice = fixedID("b2");
const QUuid bob = fixedID("c3");
const QUuid carol = fixedID("d4");
const QUuid atlas = fixedID("11");
const QUuid archivedSpace = fixedID("12");

// Me owning "Atlas" with Alice (admin) and Bob (member), and owning the archived "Vault".
WorldBuilder baseWorld()
{
    WorldBuilder world(me);
    world.addPerson(alice, QStringLiteral("Alice"), QStringLiteral("Engineer"));
    world.addPerson(bob, QStringLiteral("Bob"));
    world.addWorkspace(atlas, QStringLiteral("Atlas"), QStringLiteral("atlas"));
    world.addWorkspace(archivedSpace, QStringLiteral("Vault"), QStringLiteral("vault"), world.clock->now() - 24h);
    world.addMembership(atlas, me, WorkspaceRole::owner);
    world.addMembership(atlas, alice, WorkspaceRole::admin);
    world.addMembership(atlas, bob, WorkspaceRole::member);
    world.addMembership(archivedSpace, me, WorkspaceRole::owner);
    world.contents.inviteTokensByWorkspace.insert(archivedSpace, QStringLiteral("c3e86a1f0b47d29f1a60b3e7d2c4f851"));
    return world;
}

QStringList names(const QList<Workspace> &workspaces)
{
    QStringList result;
    for (const Workspace &workspace : workspaces)
        result.append(workspace.name);
    return result;
}

} // namespace

class MockStoreWorkspacesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void profileUpdate_data()
    {
        QTest::addColumn<std::optional<QString>>("roleTitle");
        QTest::addColumn<std::optional<QString>>("statusLine");
        QTest::addColumn<QString>("storedRoleTitle");
        QTest::addColumn<QString>("storedStatusLine");

        const std::optional<QString> none;
        QTest::newRow("absent") << none << none << QStringLiteral("Member") << QStringLiteral("Connected");
        QTest::newRow("blank") << std::optional(QStringLiteral(" \n\t ")) << std::optional(QStringLiteral("   "))
                               << QStringLiteral("Member") << QStringLiteral("Connected");
        QTest::newRow("padded") << std::optional(QStringLiteral("  Lead designer\n"))
                                << std::optional(QStringLiteral("\tOut today ")) << QStringLiteral("Lead designer")
                                << QStringLiteral("Out today");
    }
    void profileUpdate()
    {
        QFETCH(std::optional<QString>, roleTitle);
        QFETCH(std::optional<QString>, statusLine);
        QFETCH(QString, storedRoleTitle);
        QFETCH(QString, storedStatusLine);
        WorldBuilder world = baseWorld();
        UserProfile incomplete = *world.contents.users.constFind(me);
        incomplete.isProfileComplete = false;
        incomplete.avatarImageData = QByteArray("png");
        world.contents.users.insert(me, incomplete);
        const auto store = world.build();

        const UserProfile updated = store->updateCurrentUserProfile(
            ProfileUpdateDraft(QStringLiteral("  Pelan  "), QStringLiteral("  Pelan.T "), roleTitle, statusLine));
        QCOMPARE(updated.displayName, QStringLiteral("  Pelan  ")); // as typed
        QCOMPARE(updated.handle, QStringLiteral("@pelan.t"));
        QCOMPARE(updated.roleTitle, storedRoleTitle);
        QCOMPARE(updated.statusLine, storedStatusLine);
        QCOMPARE(updated.avatarImageData, std::optional<QByteArray>()); // absent removes the image
        QVERIFY(updated.isProfileComplete);
        QCOMPARE(updated.id(), me);
        QCOMPARE(updated.email, incomplete.email);
        QCOMPARE(updated.avatarSymbol, incomplete.avatarSymbol);
        QCOMPARE(store->currentUserProfile(), updated);
    }

    void profileUpdateKeepsAnEmptyHandle()
    {
        const auto store = baseWorld().build();
        QCOMPARE(
            store->updateCurrentUserProfile(ProfileUpdateDraft(QStringLiteral("P"), QStringLiteral("日本"))).handle,
            QString());
    }

    // Hostile and colliding slugs: the normalised slug must be non-empty and unused, archived
    // workspaces included.
    void createWorkspaceSlug_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("expected");
        const QString taken = failure(WorkspaceSetupRepositoryError::slugTaken());
        QTest::newRow("empty") << QString() << taken;
        QTest::newRow("only spaces") << QStringLiteral("   \n ") << taken;
        QTest::newRow("only punctuation") << QStringLiteral("---!!!") << taken;
        QTest::newRow("active workspace's slug") << QStringLiteral("atlas") << taken;
        QTest::newRow("same slug in upper case") << QStringLiteral("  ATLAS ") << taken;
        QTest::newRow("archived workspace's slug") << QStringLiteral("Vault") << taken;
        QTest::newRow("new") << QStringLiteral("North Star") << QStringLiteral("ok");
        QTest::newRow("very long") << QStringLiteral("x").repeated(5000) << QStringLiteral("ok");
    }
    void createWorkspaceSlug()
    {
        QFETCH(QString, slug);
        QFETCH(QString, expected);
        const auto store = baseWorld().build();
        const auto before = store->snapshot();
        QCOMPARE(outcome([&] { store->createWorkspace(WorkspaceSetupDraft(QStringLiteral("Name"), slug)); }), expected);
        if (expected != u"ok")
            QVERIFY(sameContents(store->snapshot(), before));
    }

    void createWorkspaceTextDefaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("tagline");
        QTest::addColumn<std::optional<QString>>("heroTitle");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedTagline");
        QTest::addColumn<QString>("storedHeroTitle");

        const QString defaultTagline = QStringLiteral("Bring chat, tasks, and notifications into a single workspace.");
        const std::optional<QString> none;
        QTest::newRow("padded name, nothing else")
            << QStringLiteral("  North Star \n") << none << none << QStringLiteral("North Star") << defaultTagline
            << QStringLiteral("North Star overview");
        QTest::newRow("blank extras") << QStringLiteral("Orbit") << std::optional(QStringLiteral("  "))
                                      << std::optional(QStringLiteral("\n")) << QStringLiteral("Orbit")
                                      << defaultTagline << QStringLiteral("Orbit overview");
        QTest::newRow("given extras") << QStringLiteral("Orbit") << std::optional(QStringLiteral(" Ship it "))
                                      << std::optional(QStringLiteral(" Launch week ")) << QStringLiteral("Orbit")
                                      << QStringLiteral("Ship it") << QStringLiteral("Launch week");
        // The name is not validated: an empty one is stored.
        QTest::newRow("blank name") << QStringLiteral("   ") << none << none << QString() << defaultTagline
                                    << QStringLiteral(" overview");
    }
    void createWorkspaceTextDefaults()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, tagline);
        QFETCH(std::optional<QString>, heroTitle);
        QFETCH(QString, storedName);
        QFETCH(QString, storedTagline);
        QFETCH(QString, storedHeroTitle);
        const auto store = baseWorld().build();
        const Workspace created
            = store->createWorkspace(WorkspaceSetupDraft(name, QStringLiteral("fresh-slug"), tagline, heroTitle));
        QCOMPARE(created.name, storedName);
        QCOMPARE(created.slug, QStringLiteral("fresh-slug"));
        QCOMPARE(created.tagline, storedTagline);
        QCOMPARE(created.heroTitle, storedHeroTitle);
        QVERIFY(!created.archivedAt);
    }

    void newWorkspaceGetsStarterContentAndAnOwner()
    {
        WorldBuilder world = baseWorld();
        const auto store = world.build();
        const Workspace created
            = store->createWorkspace(WorkspaceSetupDraft(QStringLiteral("Orbit"), QStringLiteral("orbit")));
        const auto contents = store->snapshot();

        const auto conversations = contents.conversationsByWorkspace.value(created.id());
        QCOMPARE(conversations.size(), 1);
        const Conversation &general = conversations.constFirst();
        QCOMPARE(general.name, QStringLiteral("general"));
        QCOMPARE(general.topic, QStringLiteral("Company-wide updates, quick questions, and team coordination."));
        QCOMPARE(general.kind, ConversationKind::channel);
        QVERIFY(!general.isPrivate);
        QCOMPARE(general.participantIDs, QList<QUuid> { me });
        QCOMPARE(general.unreadCount, 0);

        const auto messages = store->messages(general.id());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.constFirst().authorID(), me);
        QCOMPARE(messages.constFirst().body,
            QStringLiteral("Welcome to #general. Use this channel for team-wide updates, quick questions, and early "
                           "coordination."));
        QCOMPARE(general.lastActivityAt, messages.constFirst().createdAt);

        const auto projects = contents.projectsByWorkspace.value(created.id());
        QCOMPARE(projects.size(), 1);
        QCOMPARE(projects.constFirst().name, QStringLiteral("Getting Started"));
        QCOMPARE(projects.constFirst().summary,
            QStringLiteral(
                "Track setup tasks, onboarding follow-ups, and the first shared priorities for this workspace."));
        QCOMPARE(projects.constFirst().paletteKey, QStringLiteral("ocean"));

        QVERIFY(contents.tasksByWorkspace.contains(created.id()));
        QVERIFY(contents.tasksByWorkspace.value(created.id()).isEmpty());
        QVERIFY(contents.notificationsByWorkspace.contains(created.id()));
        QVERIFY(contents.notificationsByWorkspace.value(created.id()).isEmpty());

        const auto members = store->workspaceMembers(created.id());
        QCOMPARE(members.size(), 1);
        QCOMPARE(members.constFirst().id(), me);
        QCOMPARE(members.constFirst().role, WorkspaceRole::owner);

        const auto token = store->inviteToken(created.id());
        QVERIFY(token);
        QVERIFY2(QRegularExpression(QStringLiteral("\\A[0-9a-f]{32}\\z")).match(*token).hasMatch(), qPrintable(*token));
        QVERIFY(store->workspaces(me).contains(created));
    }

    void joinWorkspace_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString notFound = failure(WorkspaceSetupRepositoryError::inviteNotFound());
        QTest::newRow("bare token") << QStringLiteral("c3e86a1f0b47d29f1a60b3e7d2c4f851") << QStringLiteral("ok");
        QTest::newRow("invite link") << QStringLiteral(
            "https://kavlo.example/join?invite=c3e86a1f0b47d29f1a60b3e7d2c4f851")
                                     << QStringLiteral("ok");
        QTest::newRow("empty") << QString() << notFound;
        QTest::newRow("spaces") << QStringLiteral("   ") << notFound;
        QTest::newRow("unknown token") << QStringLiteral("ffffffffffffffffffffffffffffffff") << notFound;
        QTest::newRow("link without a token") << QStringLiteral("https://kavlo.example/join") << notFound;
    }
    void joinWorkspace()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        WorldBuilder world = baseWorld();
        // A workspace I do not belong to yet, reachable by its token.
        const QUuid orbit = world.addWorkspace(fixedID("13"), QStringLiteral("Orbit"), QStringLiteral("orbit"));
        world.addMembership(orbit, alice, WorkspaceRole::owner);
        world.contents.inviteTokensByWorkspace.remove(archivedSpace);
        world.contents.inviteTokensByWorkspace.insert(orbit, QStringLiteral("c3e86a1f0b47d29f1a60b3e7d2c4f851"));
        const auto store = world.build();
        const auto before = store->snapshot();

        QCOMPARE(outcome([&] { QCOMPARE(store->joinWorkspace(input).id(), orbit); }), expected);
        if (expected != u"ok") {
            QVERIFY(sameContents(store->snapshot(), before));
            return;
        }
        const auto joined = store->memberships(me);
        QCOMPARE(
            std::count_if(joined.cbegin(), joined.cend(), [&](const auto &m) { return m.workspaceID() == orbit; }), 1);
        QCOMPARE(store->workspaceMembers(orbit).constLast().role, WorkspaceRole::member);
        // Joining again changes nothing.
        const auto afterJoin = store->snapshot();
        QCOMPARE(store->joinWorkspace(input).id(), orbit);
        QVERIFY(sameContents(store->snapshot(), afterJoin));
    }

    void joiningAnArchivedWorkspaceShowsItOnlyOnceRestored()
    {
        WorldBuilder world = baseWorld();
        // Alice owns the archived workspace; I am not in it.
        world.contents.memberships.removeIf(
            [](const WorkspaceMembership &m) { return m.workspaceID() == archivedSpace; });
        world.addMembership(archivedSpace, alice, WorkspaceRole::owner);
        const auto store = world.build();

        QCOMPARE(store->joinWorkspace(QStringLiteral("c3e86a1f0b47d29f1a60b3e7d2c4f851")).id(), archivedSpace);
        QCOMPARE(names(store->workspaces(me)), QStringList { QStringLiteral("Atlas") });
        const auto memberships = store->memberships(me);
        QVERIFY(std::none_of(memberships.cbegin(), memberships.cend(),
            [](const WorkspaceMembership &m) { return m.workspaceID() == archivedSpace; }));
        QCOMPARE(store->workspaceMembers(archivedSpace).size(), 2);
    }

    void workspacesForAnyUserByName()
    {
        WorldBuilder world = baseWorld();
        for (const auto &[id, name] :
            { std::pair { fixedID("14"), QStringLiteral("beta") }, std::pair { fixedID("15"), QStringLiteral("Alpha") },
                std::pair { fixedID("16"), QStringLiteral("alpha") } }) {
            world.addWorkspace(id, name, name.toLower() + id.toString(QUuid::Id128).left(4));
            world.addMembership(id, bob, WorkspaceRole::member);
        }
        const auto store = world.build();
        // Names that compare as the same keep their stored order.
        QCOMPARE(names(store->workspaces(bob)),
            (QStringList {
                QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("Atlas"), QStringLiteral("beta") }));
        QCOMPARE(names(store->workspaces(me)), QStringList { QStringLiteral("Atlas") }); // the archived one is left out
    }

    void membersByRoleThenNameWithTheRoleAsTitle()
    {
        WorldBuilder world = baseWorld();
        world.addPerson(carol, QStringLiteral("carol"));
        world.addMembership(atlas, carol, WorkspaceRole::admin);
        const QUuid dana = world.addPerson(fixedID("e5"), QStringLiteral("Bob")); // same name as Bob, later id
        world.addMembership(atlas, dana, WorkspaceRole::member);
        world.addMembership(atlas, fixedID("e6"), WorkspaceRole::member); // no stored profile: skipped
        const auto store = world.build();

        const auto members = store->workspaceMembers(atlas);
        QList<QUuid> order;
        QStringList titles;
        for (const WorkspaceMember &member : members) {
            order.append(member.id());
            titles.append(member.profile.roleTitle);
        }
        QCOMPARE(order, (QList<QUuid> { me, alice, carol, bob, dana }));
        QCOMPARE(titles,
            (QStringList { QStringLiteral("Owner"), QStringLiteral("Admin"), QStringLiteral("Admin"),
                QStringLiteral("Member"), QStringLiteral("Member") }));
        QCOMPARE(store->members(atlas).size(), 5);
        QCOMPARE(store->members(atlas)[1].roleTitle, QStringLiteral("Admin")); // stored: "Engineer"
        QCOMPARE(store->snapshot().users.constFind(alice)->roleTitle, QStringLiteral("Engineer"));
    }

    void ownerCanAppointAnotherOwnerAndThenStepDown()
    {
        const auto store = baseWorld().build();
        QCOMPARE(outcome([&] { store->updateMemberRole(atlas, me, WorkspaceRole::admin); }),
            failure(WorkspaceSetupRepositoryError::lastOwnerRequired()));
        const WorkspaceMember promoted = store->updateMemberRole(atlas, bob, WorkspaceRole::owner);
        QCOMPARE(promoted.role, WorkspaceRole::owner);
        QCOMPARE(promoted.profile.roleTitle, QStringLiteral("Owner"));
        QCOMPARE(store->updateMemberRole(atlas, me, WorkspaceRole::member).role, WorkspaceRole::member);
        // Now a plain member, I can change nobody.
        QCOMPARE(outcome([&] { store->updateMemberRole(atlas, me, WorkspaceRole::owner); }),
            failure(WorkspaceSetupRepositoryError::unauthorizedRoleTransition()));
    }

    void roleChangeOfAMemberWithoutProfileGivesAPlaceholder()
    {
        WorldBuilder world = baseWorld();
        const QUuid ghost = QUuid::fromString(QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
        world.addMembership(atlas, ghost, WorkspaceRole::member);
        const auto store = world.build();
        const WorkspaceMember member = store->updateMemberRole(atlas, ghost, WorkspaceRole::admin);
        QCOMPARE(member.id(), ghost);
        QCOMPARE(member.role, WorkspaceRole::admin);
        QCOMPARE(member.profile.displayName, QStringLiteral("Member 0F1E2D3C"));
        QCOMPARE(member.profile.handle, QStringLiteral("@member"));
        QCOMPARE(member.profile.email, QString());
        QCOMPARE(member.profile.roleTitle, QStringLiteral("Admin"));
        QCOMPARE(member.profile.avatarSymbol, QStringLiteral("person.crop.circle"));
        QCOMPARE(member.profile.statusLine, QStringLiteral("Workspace member"));
        QVERIFY(member.profile.isProfileComplete);
        QVERIFY(!store->snapshot().users.contains(ghost)); // not stored
    }

    void archivingKeepsTheFirstTimeAndOnlyOwnersManageArchives()
    {
        WorldBuilder world = baseWorld();
        const QUuid shared = world.addWorkspace(fixedID("17"), QStringLiteral("Shared"), QStringLiteral("shared"));
        world.addMembership(shared, alice, WorkspaceRole::owner);
        world.addMembership(shared, me, WorkspaceRole::admin);
        const QUuid oldShared = world.addWorkspace(
            fixedID("18"), QStringLiteral("Old shared"), QStringLiteral("old-shared"), world.clock->now() - 1h);
        world.addMembership(oldShared, alice, WorkspaceRole::owner);
        world.addMembership(oldShared, me, WorkspaceRole::admin); // archived, but not mine to restore
        const auto clock = world.clock;
        const auto store = world.build();

        const Timestamp first = clock->now();
        QCOMPARE(store->archiveWorkspace(atlas).archivedAt, std::optional(first));
        clock->advance(1h);
        QCOMPARE(store->archiveWorkspace(atlas).archivedAt, std::optional(first));
        QVERIFY(!store->workspaces(me).contains(store->archiveWorkspace(atlas)));
        QCOMPARE(outcome([&] { store->archiveWorkspace(shared); }),
            failure(WorkspaceSetupRepositoryError::protectedArchiveAction()));

        QCOMPARE(names(store->archivedWorkspacesManageableByCurrentUser()),
            (QStringList { QStringLiteral("Atlas"), QStringLiteral("Vault") }));

        const Workspace restored = store->restoreWorkspace(atlas);
        QVERIFY(!restored.archivedAt);
        QCOMPARE(store->restoreWorkspace(atlas), restored); // restoring an active one changes nothing
        QCOMPARE(names(store->archivedWorkspacesManageableByCurrentUser()), QStringList { QStringLiteral("Vault") });
    }

private:
    // Collation differs between locales (the C locale compares code points); fix one.
    const PinnedLocale m_locale;
};

KAVLO_TEST(MockStoreWorkspacesTest)

} // namespace MockStoreWorkspacesSuite
#include "MockStoreWorkspacesTest.moc"
