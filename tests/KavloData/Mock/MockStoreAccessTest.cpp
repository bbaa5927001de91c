// The preview store's access and role rules, operation by operation, for every position the current
// user can hold in a workspace; conversation visibility; and the change-stream registry.

#include "KavloData/Mock/KavloMockStore.h"
#include "tests/KavloData/Mock/MockStoreFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QTest>

#include <functional>
#include <map>

namespace MockStoreAccessSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// One workspace in which the current user ("me") holds the position named by `role`, with two
// other members to act on, three public channels (one archived), two private channels (one
// listing me), and direct messages with and without me.
struct RoleWorld {
    // Fixed ids keep the rows repeatable and let a test name a record directly. An id added here
    // must differ from the others, and unknownConversationIsDeniedAndImpersonationComesFirst needs
    // "99" to stay unused.
    QUuid me = fixedID("a1");
    QUuid alice = fixedID("b2"); // owner, or admin where me is the sole owner
    QUuid bob = fixedID("c3"); // member
    QUuid carol = fixedID("d4"); // admin
    QUuid workspace = fixedID("11");
    QUuid general = fixedID("21");
    QUuid second = fixedID("22");
    QUuid archivedChannel = fixedID("23");
    QUuid secret = fixedID("24"); // private, without me
    QUuid inner = fixedID("25"); // private, with me
    QUuid directWithBob = fixedID("26");
    QUuid directOthers = fixedID("27"); // alice and bob only
    QUuid emptyPublic = fixedID("28"); // public, nobody listed
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Null until the last statement of the constructor. storeGoingAwayEndsOpenStreams resets this
    // pointer to destroy the store, so the world must not keep a second owning reference to it.
    std::shared_ptr<KavloMockStore> store;

    // Fills a Contents value piece by piece and hands it to the store at the end. `role` is
    // matched as plain text: a string that fits no branch adds no membership for `me`, which is
    // how "stranger" works, so a misspelled role silently becomes a stranger too.
    explicit RoleWorld(const QString &role)
    {
        // Read once, so that all times below are offsets from the same moment.
        const Timestamp t0 = clock->now();
        KavloMockStore::Contents contents;
        contents.currentUserID = me;
        for (const auto &profile : { person(me, QStringLiteral("Me")), person(alice, QStringLiteral("Alice")),
                 person(bob, QStringLiteral("Bob")), person(carol, QStringLiteral("Carol")) })
            contents.users.insert(profile.id(), profile);
        // Stays empty for the other roles, which leaves the workspace active.
        std::optional<Timestamp> archivedAt;
        if (role == u"archived owner")
            archivedAt = t0 - 1h;
        contents.workspaces = { Workspace(workspace, QStringLiteral("Atlas"), QStringLiteral("atlas"),
            QStringLiteral("Tagline"), QStringLiteral("Hero"), archivedAt) };
        // The three owner positions differ elsewhere: "co-owner" in alice's role, "archived owner"
        // in the workspace's archive time.
        const bool meOwner = role == u"sole owner" || role == u"co-owner" || role == u"archived owner";
        // Captures `contents` by reference, so these calls have to come before it is moved into
        // the store.
        const auto membership = [&](const char *id, QUuid user, WorkspaceRole r) {
            contents.memberships.append(WorkspaceMembership(fixedID(id), workspace, user, r));
        };
        // The id "f1" appears in three branches, but a role string matches at most one of them, so
        // a world has at most one membership for `me`.
        if (meOwner)
            membership("f1", me, WorkspaceRole::owner);
        // The condition groups as (co-owner or not meOwner). For "sole owner" it is false, so
        // alice is an admin and `me` is the one owner; for "co-owner" it is true and there are two
        // owners; for "member" it is true and alice is the one owner. The last-owner expectations
        // depend on this.
        membership("f2", alice, role == u"co-owner" || !meOwner ? WorkspaceRole::owner : WorkspaceRole::admin);
        if (role == u"admin")
            membership("f1", me, WorkspaceRole::admin);
        if (role == u"member")
            membership("f1", me, WorkspaceRole::member);
        membership("f3", bob, WorkspaceRole::member);
        membership("f4", carol, WorkspaceRole::admin);
        // aStreamOpenedBeforeLeavingKeepsDelivering joins with this same literal, so the two must
        // change together.
        contents.inviteTokensByWorkspace.insert(workspace, QStringLiteral("0123456789abcdef0123456789abcdef"));
        // Appends in call order, and indexing the map creates the workspace's list on the first
        // call. Leaving out the last argument makes an active conversation.
        const auto conversation = [&](QUuid id, const char *name, ConversationKind kind, bool isPrivate,
                                      QList<QUuid> participants, std::optional<Timestamp> archived = std::nullopt) {
            contents.conversationsByWorkspace[workspace].append(Conversation(id, workspace, QString::fromLatin1(name),
                QStringLiteral("Topic"), kind, isPrivate, std::move(participants), 2, t0 - 2h, archived));
        };
        // Must remain the first conversation added: publicChannelsListTheWorkspacesCurrentMembers
        // reads it back with constFirst() and expects exactly me and alice.
        conversation(general, "general", ConversationKind::channel, false, { me, alice });
        conversation(second, "second", ConversationKind::channel, false, { me });
        conversation(archivedChannel, "old", ConversationKind::channel, false, { me }, t0 - 3h);
        // Differs from `inner` in whether `me` is a participant, so together the two show that a
        // private channel's visibility follows its participant list.
        conversation(secret, "secret", ConversationKind::channel, true, { alice, bob });
        conversation(inner, "inner", ConversationKind::channel, true, { me, alice });
        // conversationVisibility looks conversations up by name, so names have to stay unique
        // within this world; "Bob" and "Alice" are the names of direct messages here.
        conversation(directWithBob, "Bob", ConversationKind::directMessage, true, { me, bob });
        conversation(directOthers, "Alice", ConversationKind::directMessage, true, { alice, bob });
        // With no participants listed, access to this channel can come only from belonging to the
        // workspace.
        conversation(emptyPublic, "lobby", ConversationKind::channel, false, {});
        contents.messagesByConversation[general]
            = { Message(fixedID("31"), general, alice, QStringLiteral("Hello"), t0 - 2h, 0, false, {}, {}) };
        contents.projectsByWorkspace[workspace] = { Project(
            fixedID("41"), workspace, QStringLiteral("Roadmap"), QStringLiteral("Summary"), QStringLiteral("ocean")) };
        // The store shares the world's clock. `contents` is moved from here, so nothing may read
        // it afterwards.
        store = std::make_shared<KavloMockStore>(clock, std::move(contents));
    }
};

using Operation = std::function<void(RoleWorld &)>;

// Maps an operation's name to a call that runs it on a given world. The names are the link to the
// expectations in roleByOperation_data: that function makes rows from its own keys, and
// roleByOperation looks them up here. A new operation therefore needs an entry in both places.
const std::map<QString, Operation> &operations()
{
    // Built once, on the first call, and then shared by the rows. That works because the lambdas
    // capture nothing and reach their state through the world passed in. A stream entry reads from
    // a temporary stream, which lives until the end of the full expression and so through the
    // wait.
    static const std::map<QString, Operation> table {
        { QStringLiteral("inviteToken"), [](RoleWorld &w) { (void)w.store->inviteToken(w.workspace); } },
        { QStringLiteral("make member admin"),
            [](RoleWorld &w) { w.store->updateMemberRole(w.workspace, w.bob, WorkspaceRole::admin); } },
        { QStringLiteral("keep member as member"),
            [](RoleWorld &w) { w.store->updateMemberRole(w.workspace, w.bob, WorkspaceRole::member); } },
        { QStringLiteral("demote self"),
            [](RoleWorld &w) { w.store->updateMemberRole(w.workspace, w.me, WorkspaceRole::member); } },
        { QStringLiteral("demote admin"),
            [](RoleWorld &w) { w.store->updateMemberRole(w.workspace, w.carol, WorkspaceRole::member); } },
        { QStringLiteral("remove member"), [](RoleWorld &w) { w.store->removeMember(w.workspace, w.bob); } },
        { QStringLiteral("remove admin"), [](RoleWorld &w) { w.store->removeMember(w.workspace, w.carol); } },
        { QStringLiteral("remove self"), [](RoleWorld &w) { w.store->removeMember(w.workspace, w.me); } },
        { QStringLiteral("leaveWorkspace"), [](RoleWorld &w) { w.store->leaveWorkspace(w.workspace); } },
        { QStringLiteral("archiveWorkspace"), [](RoleWorld &w) { w.store->archiveWorkspace(w.workspace); } },
        { QStringLiteral("restoreWorkspace"), [](RoleWorld &w) { w.store->restoreWorkspace(w.workspace); } },
        { QStringLiteral("archivedChannels"), [](RoleWorld &w) { (void)w.store->archivedChannels(w.workspace); } },
        { QStringLiteral("createChannel"),
            [](RoleWorld &w) {
                // The name differs from those of the seeded channels, so a refusal in this row
                // comes from the role and not from a name already taken.
                w.store->createChannel(w.workspace, ChannelDraft(QStringLiteral("fresh"), {}, false, {}));
            } },
        { QStringLiteral("updateChannel"),
            [](RoleWorld &w) {
                // `me` is listed in this channel in all worlds, yet a plain member is expected to
                // be refused: editing depends on the role, not on taking part.
                w.store->updateChannel(w.second, w.workspace, ChannelDraft(QStringLiteral("renamed"), {}, false, {}));
            } },
        { QStringLiteral("archiveChannel"), [](RoleWorld &w) { w.store->archiveChannel(w.second, w.workspace); } },
        { QStringLiteral("restoreChannel"),
            [](RoleWorld &w) { w.store->restoreChannel(w.archivedChannel, w.workspace); } },
        { QStringLiteral("openDirectMessage"),
            [](RoleWorld &w) { w.store->openDirectMessage(w.workspace, { w.carol }); } },
        { QStringLiteral("conversations"), [](RoleWorld &w) { (void)w.store->conversations(w.workspace); } },
        { QStringLiteral("messages"), [](RoleWorld &w) { (void)w.store->messages(w.general); } },
        { QStringLiteral("messagesPage"),
            [](RoleWorld &w) { (void)w.store->messagesPage(w.general, std::nullopt, 30); } },
        { QStringLiteral("sendMessage"),
            [](RoleWorld &w) { w.store->sendMessage(MessageDraft(QStringLiteral("Hi"), {}, {}), w.general, w.me); } },
        { QStringLiteral("markConversationRead"),
            [](RoleWorld &w) { w.store->markConversationRead(w.general, w.me); } },
        { QStringLiteral("setTypingState"), [](RoleWorld &w) { w.store->setTypingState(w.general, w.me, true); } },
        { QStringLiteral("createProject"),
            [](RoleWorld &w) {
                w.store->createProject(w.workspace, ProjectDraft(QStringLiteral("Launch"), {}, QStringLiteral("iris")));
            } },
        { QStringLiteral("conversationEvents"),
            [](RoleWorld &w) { (void)syncWait(w.store->conversationEvents(w.workspace).next()); } },
        { QStringLiteral("taskEvents"), [](RoleWorld &w) { (void)syncWait(w.store->taskEvents(w.workspace).next()); } },
        { QStringLiteral("notificationEvents"),
            [](RoleWorld &w) { (void)syncWait(w.store->notificationEvents(w.workspace).next()); } },
    };
    return table;
}

} // namespace

// Qt Test runs a slot named with the suffix _data first and then calls the slot without the suffix
// once per row it added. The slots build their own RoleWorld, so no state passes between rows or
// tests and their order does not matter.
class MockStoreAccessTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every operation that checks a role or an access rule, for each position the current user can
    // hold. A stream row subscribes and reads once: "ok" means the read did not fail (an open
    // stream has nothing yet, which syncWait cannot wait out, so a stream row only runs where it
    // must fail at once).
    void roleByOperation_data()
    {
        // The values streamed into a row at the end of this function must follow the order and
        // types of these columns.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected");

        const QString ok = QStringLiteral("ok");
        // Strangers are refused with different errors depending on the operation:
        // membershipNotFound for role changes, inviteNotFound for creating a channel, an access
        // error for reading. The table pins which one applies, so swapping them in the store
        // breaks rows even though access is still denied.
        const QString notFound = failure(WorkspaceSetupRepositoryError::membershipNotFound());
        const QString inviteNotFound = failure(WorkspaceSetupRepositoryError::inviteNotFound());
        const QString inviteDenied = failure(WorkspaceSetupRepositoryError::inviteAccessDenied());
        const QString unauthorized = failure(WorkspaceSetupRepositoryError::unauthorizedRoleTransition());
        const QString lastOwner = failure(WorkspaceSetupRepositoryError::lastOwnerRequired());
        const QString protectedArchive = failure(WorkspaceSetupRepositoryError::protectedArchiveAction());
        const QString createDenied = failure(MockConversationRepositoryError::channelCreatePermissionDenied());
        const QString editDenied = failure(MockConversationRepositoryError::channelEditPermissionDenied());
        const QString workspaceDenied = failure(MockAccessError::workspaceAccessDenied());
        const QString conversationDenied = failure(MockAccessError::conversationAccessDenied());
        const QString projectsDenied = failure(MockTaskRepositoryError::projectManagementPermissionDenied());
        // Kept apart from workspaceDenied because the task stream has its own error type;
        // archivedWorkspaceDeniesStreamsUntilRestored checks the types themselves.
        const QString taskWorkspaceDenied = failure(MockTaskRepositoryError::workspaceAccessDenied());

        // Columns: sole owner, co-owner, admin, member, stranger (not a member), archived owner
        // (the sole owner of an archived workspace).
        const QStringList roles { QStringLiteral("sole owner"), QStringLiteral("co-owner"), QStringLiteral("admin"),
            QStringLiteral("member"), QStringLiteral("stranger"), QStringLiteral("archived owner") };
        // Entry i of a list belongs to roles[i], so the lists need six entries in that order.
        // "demote self" shows how to read one: a sole owner gets lastOwner because alice is an
        // admin there, while a co-owner gets ok because alice remains an owner. An admin may keep
        // bob a member but may not promote him. An archived workspace still lets its owner manage
        // it, but refuses reading and sending. A {} entry means no row.
        const std::map<QString, QStringList> expectations {
            { QStringLiteral("inviteToken"), { ok, ok, ok, inviteDenied, inviteNotFound, ok } },
            { QStringLiteral("make member admin"), { ok, ok, unauthorized, unauthorized, notFound, ok } },
            { QStringLiteral("keep member as member"), { ok, ok, ok, unauthorized, notFound, ok } },
            { QStringLiteral("demote self"), { lastOwner, ok, unauthorized, unauthorized, notFound, lastOwner } },
            { QStringLiteral("demote admin"), { ok, ok, unauthorized, unauthorized, notFound, ok } },
            { QStringLiteral("remove member"), { ok, ok, ok, unauthorized, notFound, ok } },
            { QStringLiteral("remove admin"), { ok, ok, unauthorized, unauthorized, notFound, ok } },
            { QStringLiteral("remove self"), { lastOwner, ok, unauthorized, unauthorized, notFound, lastOwner } },
            { QStringLiteral("leaveWorkspace"), { lastOwner, ok, ok, ok, notFound, lastOwner } },
            { QStringLiteral("archiveWorkspace"), { ok, ok, protectedArchive, protectedArchive, notFound, ok } },
            { QStringLiteral("restoreWorkspace"), { ok, ok, protectedArchive, protectedArchive, notFound, ok } },
            { QStringLiteral("archivedChannels"), { ok, ok, ok, unauthorized, notFound, ok } },
            { QStringLiteral("createChannel"), { ok, ok, ok, createDenied, inviteNotFound, ok } },
            { QStringLiteral("updateChannel"), { ok, ok, ok, editDenied, inviteNotFound, ok } },
            { QStringLiteral("archiveChannel"), { ok, ok, ok, unauthorized, notFound, ok } },
            { QStringLiteral("restoreChannel"), { ok, ok, ok, unauthorized, notFound, ok } },
            { QStringLiteral("openDirectMessage"), { ok, ok, ok, ok, inviteNotFound, ok } },
            { QStringLiteral("conversations"), { ok, ok, ok, ok, workspaceDenied, workspaceDenied } },
            { QStringLiteral("messages"), { ok, ok, ok, ok, conversationDenied, conversationDenied } },
            { QStringLiteral("messagesPage"), { ok, ok, ok, ok, conversationDenied, conversationDenied } },
            { QStringLiteral("sendMessage"), { ok, ok, ok, ok, conversationDenied, conversationDenied } },
            { QStringLiteral("markConversationRead"), { ok, ok, ok, ok, conversationDenied, conversationDenied } },
            { QStringLiteral("setTypingState"), { ok, ok, ok, ok, conversationDenied, conversationDenied } },
            { QStringLiteral("createProject"), { ok, ok, ok, projectsDenied, workspaceDenied, workspaceDenied } },
            { QStringLiteral("conversationEvents"), { {}, {}, {}, {}, workspaceDenied, workspaceDenied } },
            { QStringLiteral("taskEvents"), { {}, {}, {}, {}, taskWorkspaceDenied, taskWorkspaceDenied } },
            { QStringLiteral("notificationEvents"), { {}, {}, {}, {}, workspaceDenied, workspaceDenied } },
        };
        // Catches an operation added to one table and forgotten in the other. Equal sizes do not
        // prove equal names; a name that differs fails later, at the lookup in roleByOperation. On
        // a mismatch the macro returns, so no rows are added.
        QCOMPARE(expectations.size(), operations().size());
        // The map iterates in key order, so rows run alphabetically by operation and not in the
        // order written above.
        for (const auto &[operation, outcomes] : expectations) {
            for (qsizetype i = 0; i < roles.size(); ++i) {
                // Leaves out the stream reads that would wait on an open stream. With 27
                // operations and 6 roles there are 162 cells; 3 stream operations with 4 blanks
                // each remove 12, leaving 150 rows.
                if (outcomes[i].isEmpty())
                    continue;
                // The row name, such as "demote self / sole owner", is what a failure report
                // shows, so it carries both keys.
                QTest::addRow("%s / %s", qPrintable(operation), qPrintable(roles[i]))
                    << operation << roles[i] << outcomes[i];
            }
        }
    }
    // Runs one operation in a new world and compares its outcome text with the table. A row that
    // expects a failure must also leave the store and its conversation stream untouched, which
    // catches an operation that changes something before it checks the role.
    void roleByOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QString, role);
        QFETCH(QString, expected);
        RoleWorld world(role);
        // Taken before the operation runs, as the reference for the comparison after a failure.
        const auto before = world.store->snapshot();
        // Where the workspace is open to the user, a subscriber watches for stray events.
        std::optional<EventRecorder<ConversationEvent>> watcher;
        // These two roles are refused the stream, so a recorder for them would hold an error and
        // could not show a stray event. For them the snapshot comparison stands alone.
        if (role != u"stranger" && role != u"archived owner")
            watcher.emplace(world.store->conversationEvents(world.workspace));

        // The lookup uses at(), which throws for a name missing from the table, since the map is
        // const and must not gain an empty entry.
        QCOMPARE(outcome([&] { operations().at(operation)(world); }), expected);

        // Rows that expect ok stop here: what a successful operation changes is outside this test.
        if (expected != u"ok") {
            QVERIFY2(sameContents(world.store->snapshot(), before), "a failed operation changed the store");
            if (watcher)
                QVERIFY2(watcher->events().isEmpty(), "a failed operation emitted an event");
        }
    }

    // What the current user, a plain member, may see and use.
    void conversationVisibility_data()
    {
        // Holds the stored name of a conversation, not its id, because the ids exist only once the
        // test body has built its world.
        QTest::addColumn<QString>("conversation");
        // Separate from `readable` because the two can differ: the archived channel is missing
        // from the list and still readable.
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("readable");

        QTest::newRow("public channel") << QStringLiteral("general") << true << true;
        QTest::newRow("public channel listing nobody") << QStringLiteral("lobby") << true << true;
        QTest::newRow("private channel with me") << QStringLiteral("inner") << true << true;
        QTest::newRow("private channel without me") << QStringLiteral("secret") << false << false;
        QTest::newRow("direct message with me") << QStringLiteral("Bob") << true << true;
        QTest::newRow("direct message of others") << QStringLiteral("Alice") << false << false;
        // Archived channels leave the list but stay readable and writable.
        QTest::newRow("archived channel") << QStringLiteral("old") << false << true;
    }
    void conversationVisibility()
    {
        QFETCH(QString, conversation);
        QFETCH(bool, listed);
        QFETCH(bool, readable);
        // A plain member has no elevated role, so what is visible here follows from membership and
        // participant lists alone.
        RoleWorld world(QStringLiteral("member"));
        QUuid id;
        // Searches the snapshot instead of conversations(), since the latter leaves out the hidden
        // conversations that some rows are about. value() returns the list by value, and the loop
        // keeps that copy alive after the snapshot temporary is gone.
        for (const Conversation &stored : world.store->snapshot().conversationsByWorkspace.value(world.workspace)) {
            if (stored.name == conversation)
                id = stored.id();
        }
        // Without this check a misspelled name in a hidden row could pass unnoticed: a null id is
        // not listed, and an unknown conversation is denied just like a hidden one.
        QVERIFY(!id.isNull());

        const auto visible = world.store->conversations(world.workspace);
        const bool isListed
            = std::any_of(visible.cbegin(), visible.cend(), [&](const Conversation &c) { return c.id() == id; });
        QCOMPARE(isListed, listed);

        // The five calls below must agree, so reading, paging, marking, typing and sending are
        // held to one access rule.
        const QString denied = failure(MockAccessError::conversationAccessDenied());
        const QString expected = readable ? QStringLiteral("ok") : denied;
        QCOMPARE(outcome([&] { (void)world.store->messages(id); }), expected);
        // The second argument is a null id, and the call is still expected to succeed in a
        // readable conversation, so the outcome here turns on access to the conversation.
        QCOMPARE(outcome([&] { (void)world.store->threadMessagesPage(id, QUuid(), std::nullopt, 5); }), expected);
        QCOMPARE(outcome([&] { world.store->markConversationRead(id, world.me); }), expected);
        QCOMPARE(outcome([&] { world.store->setTypingState(id, world.me, false); }), expected);
        QCOMPARE(outcome([&] { world.store->sendMessage(MessageDraft(QStringLiteral("x"), {}, {}), id, world.me); }),
            expected);
    }

    void publicChannelsListTheWorkspacesCurrentMembers()
    {
        RoleWorld world(QStringLiteral("sole owner"));
        // List comparison depends on order. This is the order in which RoleWorld appends the
        // memberships for a sole owner: f1, f2, f3, f4. In an "admin" world alice would come
        // before me.
        const QList<QUuid> members { world.me, world.alice, world.bob, world.carol };
        for (const Conversation &conversation : world.store->conversations(world.workspace)) {
            // Private channels and direct messages go to the other branch, where the result must
            // not have been widened to the whole workspace.
            if (conversation.kind == ConversationKind::channel && !conversation.isPrivate)
                QCOMPARE(conversation.participantIDs, members);
            else
                QVERIFY(conversation.participantIDs != members);
        }
        // The stored records keep their own lists.
        const auto stored = world.store->snapshot().conversationsByWorkspace.value(world.workspace);
        // `general` is stored first with two participants, while conversations() reports four for
        // it, so the full list is filled into the result and not written back. The extra
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(stored.constFirst().participantIDs, (QList<QUuid> { world.me, world.alice }));
    }

    void unknownConversationIsDeniedAndImpersonationComesFirst()
    {
        RoleWorld world(QStringLiteral("member"));
        // Matches no id in RoleWorld. The error expected is the one a hidden conversation gives,
        // so a caller cannot tell from it whether a conversation exists.
        const QUuid unknown = fixedID("99");
        QCOMPARE(outcome([&] { (void)world.store->messages(unknown); }),
            failure(MockAccessError::conversationAccessDenied()));
        QCOMPARE(outcome([&] { world.store->setTypingState(unknown, world.me, true); }),
            failure(MockAccessError::conversationAccessDenied()));
        // Acting as someone else fails before the conversation is even looked at.
        const MessageDraft draft(QStringLiteral("x"), {}, {});
        // Both ids are needed. With the unknown one, a lookup made first would give
        // conversationAccessDenied instead. With `general`, which `me` can use, the user id passed
        // in is the one thing left to refuse.
        for (const QUuid conversation : { unknown, world.general }) {
            QCOMPARE(outcome([&] { world.store->sendMessage(draft, conversation, world.bob); }),
                failure(MockAccessError::impersonationDenied()));
            QCOMPARE(outcome([&] { world.store->markConversationRead(conversation, world.bob); }),
                failure(MockAccessError::impersonationDenied()));
            QCOMPARE(outcome([&] { world.store->setTypingState(conversation, world.bob, true); }),
                failure(MockAccessError::impersonationDenied()));
        }
    }

    // --- Change streams ------------------------------------------------------------------------

    void everySubscriberGetsEachEventUntilItStops()
    {
        RoleWorld world(QStringLiteral("sole owner"));
        // Held by pointer so that it can be destroyed in the middle of the test while the second
        // recorder goes on listening.
        auto first
            = std::make_unique<EventRecorder<ConversationEvent>>(world.store->conversationEvents(world.workspace));
        EventRecorder<ConversationEvent> second(world.store->conversationEvents(world.workspace));
        QCOMPARE(world.store->conversationEventSubscriberCount(world.workspace), 2);

        world.store->markConversationRead(world.general, world.me);
        QCOMPARE(first->events().size(), 1);
        QCOMPARE(second.events().size(), 1);

        first.reset(); // the consumer drops its stream
        // The count falls as soon as the stream is dropped; no further event has to be sent for
        // the registry to notice.
        QCOMPARE(world.store->conversationEventSubscriberCount(world.workspace), 1);
        world.store->markConversationRead(world.general, world.me);
        // The conversation was already marked read above, and marking it again still emits an
        // event, so the count goes from 1 to 2.
        QCOMPARE(second.events().size(), 2);

        second.stop(); // a cancelled read ends the stream as well
        QCOMPARE(world.store->conversationEventSubscriberCount(world.workspace), 0);
        world.store->markConversationRead(world.general, world.me); // nobody left; nothing breaks
    }

    void eventsStayInTheirWorkspace()
    {
        RoleWorld world(QStringLiteral("sole owner"));
        // The current user creates this workspace and so may subscribe to it, which makes the
        // empty recorder below a sign of separation and not of a refused stream.
        const Workspace other
            = world.store->createWorkspace(WorkspaceSetupDraft(QStringLiteral("Other"), QStringLiteral("other")));
        EventRecorder<ConversationEvent> here(world.store->conversationEvents(world.workspace));
        EventRecorder<ConversationEvent> there(world.store->conversationEvents(other.id()));
        world.store->markConversationRead(world.general, world.me);
        QCOMPARE(here.events().size(), 1);
        QVERIFY(there.events().isEmpty());
    }

    void aSubscriberThatHasNotStartedReadingGetsEverythingInOrder()
    {
        RoleWorld world(QStringLiteral("sole owner"));
        // The subscription starts with this call and not with the first read. The three events
        // below are emitted before anything reads, so the stream has to hold them.
        auto stream = world.store->conversationEvents(world.workspace);
        world.store->setTypingState(world.general, world.me, true);
        world.store->markConversationRead(world.general, world.me);
        world.store->setTypingState(world.general, world.me, false);

        // Takes over the stream, after which `stream` must not be used.
        EventRecorder<ConversationEvent> late(std::move(stream));
        QCOMPARE(late.events().size(), 3);
        QCOMPARE(late.events()[0].kind(), ConversationEvent::Kind::typingStateChanged);
        // The first and third events have the same kind, so the typing flag is what proves they
        // were not swapped.
        QVERIFY(late.events()[0].isTyping());
        QCOMPARE(late.events()[1].kind(), ConversationEvent::Kind::readStateUpdated);
        QCOMPARE(late.events()[2].kind(), ConversationEvent::Kind::typingStateChanged);
        QVERIFY(!late.events()[2].isTyping());
    }

    void archivedWorkspaceDeniesStreamsUntilRestored()
    {
        // The user is still an owner here, so the refusals come from the archived state and not
        // from a missing role.
        RoleWorld world(QStringLiteral("archived owner"));
        // Each stream names its own error type, with the same text.
        try {
            (void)syncWait(world.store->taskEvents(world.workspace).next());
            // Reached only if the read returns normally. An exception of another type passes the
            // handler below and leaves the test, so the error type is checked as well as its
            // value.
            QFAIL("the task stream of an archived workspace opened");
        } catch (const MockTaskRepositoryError &error) {
            QCOMPARE(error, MockTaskRepositoryError::workspaceAccessDenied());
        }
        try {
            (void)syncWait(world.store->notificationEvents(world.workspace).next());
            QFAIL("the notification stream of an archived workspace opened");
        } catch (const MockAccessError &error) {
            QCOMPARE(error, MockAccessError::workspaceAccessDenied());
        }
        EventRecorder<ConversationEvent> denied(world.store->conversationEvents(world.workspace));
        // The recorder keeps the stream's error as text instead of throwing it, hence the
        // comparison with a description.
        QCOMPARE(denied.error(), std::optional(MockAccessError::workspaceAccessDenied().description()));
        // A refused subscription must not stay in the registry, or the store would go on counting
        // a listener that has already ended.
        QCOMPARE(world.store->conversationEventSubscriberCount(world.workspace), 0);

        world.store->restoreWorkspace(world.workspace);
        // A new subscription is needed, because the refused one ended with its error and restoring
        // the workspace does not revive it.
        EventRecorder<ConversationEvent> restored(world.store->conversationEvents(world.workspace));
        world.store->markConversationRead(world.general, world.me);
        QCOMPARE(restored.events().size(), 1);
        QVERIFY(!restored.error());
    }

    void aStreamOpenedBeforeLeavingKeepsDelivering()
    {
        // A co-owner may leave since alice remains an owner; a sole owner would be refused with
        // lastOwnerRequired and the test could not go on.
        RoleWorld world(QStringLiteral("co-owner"));
        EventRecorder<ConversationEvent> before(world.store->conversationEvents(world.workspace));
        world.store->leaveWorkspace(world.workspace);
        // Access is checked for a new subscription, so this one fails while the stream opened
        // earlier stays open.
        EventRecorder<ConversationEvent> after(world.store->conversationEvents(world.workspace));
        QCOMPARE(after.error(), std::optional(MockAccessError::workspaceAccessDenied().description()));

        // Leaving did not end the old stream. The current user is the store's only actor, so the next
        // change of the workspace comes after rejoining by invite.
        world.store->joinWorkspace(QStringLiteral("0123456789abcdef0123456789abcdef"));
        world.store->markConversationRead(world.general, world.me);
        // Exactly one event, from marking the conversation read: neither leaving nor rejoining
        // shows up on the conversation stream.
        QCOMPARE(before.events().size(), 1);
        QVERIFY(!before.ended());
    }

    void storeGoingAwayEndsOpenStreams()
    {
        RoleWorld world(QStringLiteral("sole owner"));
        EventRecorder<ConversationEvent> recorder(world.store->conversationEvents(world.workspace));
        // Drops the world's reference, which destroys the store while the recorder still holds its
        // stream, so the stream has to outlive the object that feeds it.
        world.store.reset();
        QVERIFY(recorder.ended());
        // Tells an ordinary end from a failure: consumers see the stream finish, with no error to
        // report.
        QVERIFY(!recorder.error());
    }
};

KAVLO_TEST(MockStoreAccessTest)

} // namespace MockStoreAccessSuite
#include "MockStoreAccessTest.moc"
