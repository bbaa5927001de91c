// The preview store's channels and direct messages: naming rules with hostile names, participant
// lists, archiving rules, direct messages and the events each change emits. The role rules of each
// operation are in MockStoreAccessTest's table.

#include "KavloData/Mock/KavloMockStore.h"
#include "tests/KavloData/Mock/MockStoreFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/PinnedLocale.h"

#include <QTest>

#include <algorithm>

namespace MockStoreConversationsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Drives freshly built stores through channel and direct message operations, then compares the
// returned records, the listings and the emitted events with the expected ones. Tests start from
// channelWorld(), sometimes alter the builder, and then call build(), because the store is
// constructed from the builder's contents. Refusals are compared as text: outcome() turns a thrown
// error into its type and description, and failure() builds the same text from the expected error.
// The ids below tie the seeded world, the drafts and the expected lists together.
const QUuid me = fixedID("a1");
const QUuid alice = fixedID("b2");
const QUuid bob = fixedID("c3");
const QUuid outsider = fixedID("d4"); // has a profile, belongs to no workspace here
const QUuid atlas = fixedID("11");
const QUuid design = fixedID("21");
const QUuid archivedNotes = fixedID("22"); // archived channel "Notes"
const QUuid hiddenRoom = fixedID("23"); // private channel "War Room" without me
const QUuid directAlice = fixedID("24"); // a direct message named "design review"

// Me owning Atlas with Alice and Bob as members; the channels above.
WorldBuilder channelWorld()
{
    // The builder's constructor already adds a profile named "Me" for this id, so only the other
    // people are added below.
    WorldBuilder world(me);
    world.addPerson(alice, QStringLiteral("Alice"));
    world.addPerson(bob, QStringLiteral("Bob"));
    world.addPerson(outsider, QStringLiteral("Olga"));
    world.addWorkspace(atlas, QStringLiteral("Atlas"), QStringLiteral("atlas"));
    // Order matters: aBlankNameFromAMemberIsAPermissionFailure reaches me as the first membership
    // and Bob as the last.
    world.addMembership(atlas, me, WorkspaceRole::owner);
    world.addMembership(atlas, alice, WorkspaceRole::member);
    world.addMembership(atlas, bob, WorkspaceRole::member);
    // Order matters here too: conversationsAreListedByLatestActivity addresses design as index 0
    // and the direct message as index 3.
    world.addConversation(design, atlas, QStringLiteral("design"), ConversationKind::channel, false, { me });
    // Archived an hour before the clock's time, so a channel archived during a test sorts ahead of
    // it.
    world.addConversation(archivedNotes, atlas, QStringLiteral("Notes"), ConversationKind::channel, false, { me },
        world.clock->now() - 1h);
    world.addConversation(hiddenRoom, atlas, QStringLiteral("War Room"), ConversationKind::channel, true, { alice });
    world.addConversation(
        directAlice, atlas, QStringLiteral("design review"), ConversationKind::directMessage, true, { me, alice });
    return world;
}

// Makes a draft whose topic is always padded with spaces and a line break, which lets
// createChannelNames check that the stored topic is trimmed. Without further arguments the draft
// is public and names nobody.
ChannelDraft named(const QString &name, bool isPrivate = false, QList<QUuid> memberIDs = {})
{
    return ChannelDraft(name, QStringLiteral("  A topic \n"), isPrivate, std::move(memberIDs));
}

// Gives the order in which the tests expect participant lists: by upper-case UUID text, not by
// QUuid's own comparison. For example, bob (C3...), me (A1...) and alice (B2...) come out as me,
// alice, bob. The list is taken by value, so the caller's copy keeps its order.
QList<QUuid> sortedByUUIDText(QList<QUuid> ids)
{
    std::sort(ids.begin(), ids.end(),
        [](const QUuid &a, const QUuid &b) { return a.toString().toUpper() < b.toString().toUpper(); });
    return ids;
}

} // namespace

// Each test slot builds its own store, so no test depends on changes made by another. Qt Test
// pairs a slot with the slot of the same name plus "_data" and runs it once per row. Because
// Q_OBJECT stands in a source file, the .moc include at the end is needed for the class to link.
class MockStoreConversationsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Channel names are trimmed, must not be empty, and must differ from every other channel's
    // name under the case-insensitive comparison: archived and private channels count, direct
    // messages do not.
    void createChannelNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // the stored name, or the failure
        const QString required = failure(MockConversationRepositoryError::channelNameRequired());
        const QString exists = failure(MockConversationRepositoryError::channelExists());
        QTest::newRow("empty") << QString() << required;
        QTest::newRow("spaces") << QStringLiteral("    ") << required;
        QTest::newRow("line breaks and tabs") << QStringLiteral("\n\t\r\n") << required;
        // Unicode spaces count as blank as well, so trimming that knew only the ASCII ones would
        // let this name through.
        QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00a0\u3000") << required;
        QTest::newRow("padded duplicate in other case") << QStringLiteral(" Design ") << exists;
        QTest::newRow("upper-case duplicate") << QStringLiteral("DESIGN") << exists;
        QTest::newRow("archived channel's name") << QStringLiteral("notes") << exists;
        QTest::newRow("hidden private channel's name") << QStringLiteral("war room") << exists;
        QTest::newRow("direct message's name") << QStringLiteral("Design Review") << QStringLiteral("Design Review");
        // The comparison folds letter case but not accents, so this name can stand beside
        // "design".
        QTest::newRow("accent makes it different") << QStringLiteral("désign") << QStringLiteral("désign");
        QTest::newRow("padded new name") << QStringLiteral("  Launch\n") << QStringLiteral("Launch");
        QTest::newRow("inner spaces kept") << QStringLiteral("launch  plan") << QStringLiteral("launch  plan");
        QTest::newRow("very long") << QStringLiteral("n").repeated(10000) << QStringLiteral("n").repeated(10000);
    }
    // The single expected column serves both results: a row that should be refused holds the error
    // text, and any other row holds the stored name. If the store does the opposite of what a row
    // calls for, an error text is compared with a name and the row fails.
    void createChannelNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const auto store = channelWorld().build();
        const auto before = store->snapshot();
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));

        // Stays empty when createChannel throws, since the assignment inside the lambda is then
        // never reached. That is how the two branches below are told apart.
        std::optional<Conversation> created;
        const QString result = outcome([&] { created = store->createChannel(atlas, named(name)); });
        if (!created) {
            QCOMPARE(result, expected);
            // A refusal must leave no trace, neither in the stored contents nor in the event
            // stream.
            QVERIFY(sameContents(store->snapshot(), before));
            QVERIFY(events.events().isEmpty());
            return;
        }
        QCOMPARE(created->name, expected);
        QCOMPARE(created->topic, QStringLiteral("A topic"));
        // Comparing the whole list also proves that nothing else was emitted, and that the event
        // carries the same record the caller received.
        QCOMPARE(events.events(), QList { ConversationEvent::conversationUpserted(*created) });
        // The name is now taken, in any letter case.
        QCOMPARE(outcome([&] { store->createChannel(atlas, named(expected.toUpper())); }),
            failure(MockConversationRepositoryError::channelExists()));
    }

    // Pins the order of the checks: the role is judged before the name, so a member sending a
    // blank name hears about the permission and not about the missing name.
    void aBlankNameFromAMemberIsAPermissionFailure()
    {
        WorldBuilder world = channelWorld();
        world.contents.memberships.first().role = WorkspaceRole::member;
        world.contents.memberships.last().role = WorkspaceRole::owner;
        const auto store = world.build();
        QCOMPARE(outcome([&] { store->createChannel(atlas, named(QStringLiteral("  "))); }),
            failure(MockConversationRepositoryError::channelCreatePermissionDenied()));
        // This call is wrong in three ways: the role, the unknown channel id and the blank name.
        // The permission failure has to win over the other two.
        QCOMPARE(outcome([&] { store->updateChannel(fixedID("99"), atlas, named(QStringLiteral("  "))); }),
            failure(MockConversationRepositoryError::channelEditPermissionDenied()));
    }

    void renameChannel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString exists = failure(MockConversationRepositoryError::channelExists());
        // The channel being edited is left out of the duplicate check; otherwise changing only the
        // letter case of its own name would be refused.
        QTest::newRow("own name in other case") << QStringLiteral("DESIGN") << QStringLiteral("DESIGN");
        QTest::newRow("own name unchanged") << QStringLiteral("design") << QStringLiteral("design");
        QTest::newRow("another channel's name in other case") << QStringLiteral("NOTES") << exists;
        QTest::newRow("hidden channel's name") << QStringLiteral(" war room ") << exists;
        QTest::newRow("blank") << QStringLiteral(" \n ")
                               << failure(MockConversationRepositoryError::channelNameRequired());
    }
    void renameChannel()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const auto store = channelWorld().build();
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));
        std::optional<Conversation> updated;
        const QString result = outcome([&] { updated = store->updateChannel(design, atlas, named(name)); });
        // A refused edit leaves updated empty, so the error text is compared instead of the name.
        QCOMPARE(updated ? updated->name : result, expected);
        // An edit announces the whole edited record; a refused one announces nothing.
        QCOMPARE(events.events(),
            updated ? QList { ConversationEvent::conversationUpserted(*updated) } : QList<ConversationEvent> {});
    }

    void updateChannelFindsOnlyChannelsOfTheWorkspace()
    {
        const auto store = channelWorld().build();
        const QString notFound = failure(MockConversationRepositoryError::channelNotFound());
        QCOMPARE(outcome([&] { store->updateChannel(directAlice, atlas, named(QStringLiteral("x"))); }), notFound);
        QCOMPARE(outcome([&] { store->updateChannel(fixedID("99"), atlas, named(QStringLiteral("x"))); }), notFound);
    }

    void participantsOfNewAndEditedChannels()
    {
        const auto store = channelWorld().build();
        const QList<QUuid> everyone = sortedByUUIDText({ me, alice, bob });
        // Public: every member, whoever the draft names.
        const Conversation open
            = store->createChannel(atlas, named(QStringLiteral("open"), false, { alice, outsider }));
        QCOMPARE(open.participantIDs, everyone);
        // Private: the chosen members, once each, plus the creator; non-members drop out.
        const Conversation closed
            = store->createChannel(atlas, named(QStringLiteral("closed"), true, { bob, outsider, bob }));
        // From bob, outsider, bob the store keeps bob once and adds me, giving two ids sorted as
        // A1..., C3....
        QCOMPARE(closed.participantIDs, sortedByUUIDText({ me, bob }));
        QVERIFY(closed.isPrivate);
        QCOMPARE(closed.unreadCount, 0);

        // Editing a private channel I am not in adds me; editing an archived one restores it.
        const Conversation edited
            = store->updateChannel(hiddenRoom, atlas, named(QStringLiteral("War Room"), true, { alice }));
        QCOMPARE(edited.participantIDs, sortedByUUIDText({ me, alice }));
        // The draft is public by default, so the channel comes back listing all three members
        // although it was seeded with me alone.
        const Conversation revived = store->updateChannel(archivedNotes, atlas, named(QStringLiteral("Notes")));
        QVERIFY(!revived.archivedAt);
        QCOMPARE(revived.participantIDs, everyone);
    }

    void conversationsAreListedByLatestActivity()
    {
        WorldBuilder world = channelWorld();
        // Must be a reference: changes to a copy would never reach the contents that build() hands
        // to the store.
        auto &list = world.contents.conversationsByWorkspace[atlas];
        list[0].lastActivityAt = world.clock->now() - 2h; // design
        list[3].lastActivityAt = world.clock->now() - 1h; // direct message
        const auto store = world.build();
        const Conversation fresh = store->createChannel(atlas, named(QStringLiteral("fresh")));
        QList<QUuid> order;
        for (const Conversation &conversation : store->conversations(atlas))
            order.append(conversation.id());
        QCOMPARE(order, (QList<QUuid> { fresh.id(), directAlice, design }));
    }

    void archivingAndRestoringChannels()
    {
        const auto store = channelWorld().build();
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));
        const QString restricted = failure(WorkspaceSetupRepositoryError::channelArchiveRestricted());

        // All five refusals give the same error: archiving needs an active channel, restoring
        // needs an archived one, and a direct message qualifies for neither.
        QCOMPARE(outcome([&] { store->archiveChannel(directAlice, atlas); }), restricted);
        QCOMPARE(outcome([&] { store->archiveChannel(archivedNotes, atlas); }), restricted);
        QCOMPARE(outcome([&] { store->archiveChannel(fixedID("99"), atlas); }), restricted);
        QCOMPARE(outcome([&] { store->restoreChannel(design, atlas); }), restricted);
        QCOMPARE(outcome([&] { store->restoreChannel(directAlice, atlas); }), restricted);
        QVERIFY(events.events().isEmpty());

        // Two active channels (design, and the private War Room): the first archive works, the
        // second would leave none.
        const Conversation archived = store->archiveChannel(design, atlas);
        QVERIFY(archived.archivedAt);
        // War Room is now the last active channel. The direct message is still active but does not
        // count as a channel, so it cannot make this archive acceptable.
        QCOMPARE(outcome([&] { store->archiveChannel(hiddenRoom, atlas); }), restricted);
        // The removal event carries only the id, and the refused second archive adds no event.
        QCOMPARE(events.events(), QList { ConversationEvent::conversationRemoved(design) });

        const auto visible = store->conversations(atlas);
        QVERIFY(std::none_of(visible.cbegin(), visible.cend(), [](const Conversation &c) { return c.id() == design; }));
        QList<QUuid> archivedOrder;
        for (const Conversation &conversation : store->archivedChannels(atlas))
            archivedOrder.append(conversation.id());
        // Design was archived at the clock's current time and Notes an hour before it, hence this
        // order.
        QCOMPARE(archivedOrder, (QList<QUuid> { design, archivedNotes })); // latest archived first

        const Conversation restored = store->restoreChannel(design, atlas);
        QVERIFY(!restored.archivedAt);
        // Restoring does not count as activity, so the channel returns to its earlier place in the
        // listing.
        QCOMPARE(restored.lastActivityAt, archived.lastActivityAt);
        // One removal and one announcement of the restored channel. This check also ensures that
        // the list is not empty when its last event is read below.
        QCOMPARE(events.events().size(), 2);
        // Announced as the listing shows it: a public channel lists every member of the workspace.
        Conversation listed = restored;
        // Design was seeded with me as its only participant, so this replaces the list with the
        // full membership expected of a public channel.
        listed.participantIDs = sortedByUUIDText({ me, alice, bob });
        const auto listing = store->conversations(atlas);
        const auto listedDesign
            = std::find_if(listing.cbegin(), listing.cend(), [](const Conversation &c) { return c.id() == design; });
        // QVERIFY returns from the test on failure, which keeps the end iterator from being
        // dereferenced on the next line.
        QVERIFY(listedDesign != listing.cend());
        QCOMPARE(sortedByUUIDText(listedDesign->participantIDs), listed.participantIDs);
        const Conversation announced = events.events().constLast().conversation();
        QCOMPARE(announced.id(), design);
        QCOMPARE(sortedByUUIDText(announced.participantIDs), listed.participantIDs);
    }

    // The rule behind the rows: after me, non-members and repeats are dropped, exactly one person
    // must remain. So me, bob, bob leaves bob and opens, alice and bob leave two and are refused,
    // and the outsider alone leaves nobody.
    void openDirectMessage_data()
    {
        QTest::addColumn<QList<QUuid>>("participants");
        QTest::addColumn<bool>("opens");
        QTest::newRow("nobody") << QList<QUuid> {} << false;
        QTest::newRow("only me") << QList<QUuid> { me } << false;
        QTest::newRow("only a non-member") << QList<QUuid> { outsider } << false;
        QTest::newRow("two other members") << QList<QUuid> { alice, bob } << false;
        QTest::newRow("one member") << QList<QUuid> { bob } << true;
        QTest::newRow("me and one member, repeated") << QList<QUuid> { me, bob, bob } << true;
        QTest::newRow("one member and a non-member") << QList<QUuid> { outsider, bob } << true;
    }
    // Bob is the person left in each row that opens, which is why the expected name and
    // participants can be fixed below.
    void openDirectMessage()
    {
        QFETCH(QList<QUuid>, participants);
        QFETCH(bool, opens);
        const auto store = channelWorld().build();
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));
        std::optional<Conversation> opened;
        const QString result = outcome([&] { opened = store->openDirectMessage(atlas, participants); });
        if (!opens) {
            QCOMPARE(result, failure(MockConversationRepositoryError::directMessageRequiresExactlyOneParticipant()));
            QVERIFY(events.events().isEmpty());
            return;
        }
        QCOMPARE(opened->name, QStringLiteral("Bob"));
        QCOMPARE(opened->topic, QStringLiteral("Direct messages"));
        QCOMPARE(opened->kind, ConversationKind::directMessage);
        QVERIFY(opened->isPrivate);
        QCOMPARE(opened->participantIDs, sortedByUUIDText({ me, bob }));
        // The second time finds the same conversation and says nothing.
        QCOMPARE(store->openDirectMessage(atlas, { bob }), *opened);
        // Still a single event after two calls, so finding an existing conversation is silent.
        QCOMPARE(events.events(), QList { ConversationEvent::conversationUpserted(*opened) });
        QCOMPARE(store->directMessageConversation(bob, atlas), opened);
    }

    void directMessageLookups()
    {
        WorldBuilder world = channelWorld();
        // Membership alone is enough to be messaged. With no profile to take a name from, the
        // conversation falls back to a general title.
        const QUuid ghost = fixedID("e5"); // a member without a profile
        world.addMembership(atlas, ghost, WorkspaceRole::member);
        const auto store = world.build();
        QCOMPARE(store->openDirectMessage(atlas, { ghost }).name, QStringLiteral("Direct message"));
        // The seeded conversation is called "design review" and not "Alice", so the match is made
        // by participants and not by name.
        QCOMPARE(store->openDirectMessage(atlas, { alice }).id(), directAlice); // the stored one
        QCOMPARE(store->directMessageConversation(alice, atlas)->id(), directAlice);
        // A lookup must not create anything: Bob is a member, but no conversation with him has
        // been opened in this store.
        QCOMPARE(store->directMessageConversation(bob, atlas), std::nullopt);
        // An unknown workspace gives an empty result instead of an error.
        QCOMPARE(store->directMessageConversation(alice, fixedID("98")), std::nullopt);
    }

private:
    // Held as a member so that it lives as long as the test object and spans all of its slots.
    const PinnedLocale m_locale;
};

KAVLO_TEST(MockStoreConversationsTest)

} // namespace MockStoreConversationsSuite
#include "MockStoreConversationsTest.moc"
