// The scaffold store's channels and direct messages: what the user sees and in what order, unread
// counts, channel naming, the private-participant rule, archiving and restoring, and one-to-one
// direct messages. A refused operation changes nothing and emits nothing.

#include "tests/KavloData/LiveScaffold/ScaffoldFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <algorithm>
#include <chrono>

namespace ScaffoldConversationsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

using Store = LiveScaffoldWorkspaceStore;

const QUuid maxID = *parseUUID(u"0B0B0B0B-0000-4000-8000-00000000000B");
const QUuid zoeID = *parseUUID(u"0E0E0E0E-0000-4000-8000-00000000000E");
const QUuid nobodyID = *parseUUID(u"0F0F0F0F-0000-4000-8000-00000000000F"); // a member without a profile
const QUuid outsiderID = *parseUUID(u"01010101-0000-4000-8000-000000000001"); // in no workspace

// A workspace the signed-in user owns, with Max and Zoe as members (and one member the store has
// no profile for), and the starter "general" channel.
struct Team {
    ScaffoldServices services;
    Store &store = *services.store;
    QUuid id;
    QUuid general;

    Team()
    {
        id = store.createWorkspace(WorkspaceSetupDraft(QStringLiteral("Team"), QStringLiteral("team"))).id();
        general = store.conversations(id).constFirst().id();
        for (const auto &[userID, name] :
            { std::pair(maxID, QStringLiteral("Max")), std::pair(zoeID, QStringLiteral("Zoe")) }) {
            ScaffoldAccess::addUser(store, scaffoldPerson(userID, name));
            ScaffoldAccess::addMembership(store, id, userID, WorkspaceRole::member);
        }
        ScaffoldAccess::addMembership(store, id, nobodyID, WorkspaceRole::member);
    }

    Conversation create(const QString &name, bool isPrivate = false, QList<QUuid> memberIDs = {})
    {
        return store.createChannel(id, ChannelDraft(name, QString(), isPrivate, std::move(memberIDs)));
    }
    QStringList names() const
    {
        QStringList names;
        for (const Conversation &conversation : store.conversations(id))
            names.append(conversation.name);
        return names;
    }
};

QList<QUuid> byIDText(QList<QUuid> ids)
{
    std::sort(ids.begin(), ids.end(),
        [](const QUuid &a, const QUuid &b) { return uppercaseUUIDString(a) < uppercaseUUIDString(b); });
    return ids;
}

} // namespace

class ScaffoldConversationsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsNewestActivityFirstAndSameInstantsByName()
    {
        Team team;
        // The clock stands still: both channels share one instant, later than general's welcome.
        team.create(QStringLiteral("Beta"));
        team.create(QStringLiteral("alpha"));
        QCOMPARE(
            team.names(), QStringList({ QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("general") }));
        team.services.clock->advance(1s);
        team.store.sendMessage(textDraft(QStringLiteral("hi")), team.general, me());
        QCOMPARE(
            team.names(), QStringList({ QStringLiteral("general"), QStringLiteral("alpha"), QStringLiteral("Beta") }));
    }

    void hidesWhatTheUserMayNotSee()
    {
        Team team;
        const Conversation archived = team.create(QStringLiteral("archived"));
        team.store.archiveChannel(archived.id(), team.id);
        const Timestamp now = team.services.clock->now();
        ScaffoldAccess::addConversation(team.store,
            Conversation(QUuid::createUuid(), team.id, QStringLiteral("secret"), QString(), ConversationKind::channel,
                true, { maxID, zoeID }, 0, now));
        ScaffoldAccess::addConversation(team.store,
            Conversation(QUuid::createUuid(), team.id, QStringLiteral("Max and Zoe"), QString(),
                ConversationKind::directMessage, true, { maxID, zoeID }, 0, now));
        QCOMPARE(team.names(), QStringList({ QStringLiteral("general") }));
    }

    void unreadCountsEverythingNewerThanTheReadTime()
    {
        ScaffoldServices services;
        Store &store = *services.store;
        store.joinWorkspace(pilotToken());
        // No read time yet: the owner's welcome counts.
        QCOMPARE(store.conversations(pilot()).constFirst().unreadCount, 1);
        store.markConversationRead(pilotGeneral(), me());
        QCOMPARE(store.conversations(pilot()).constFirst().unreadCount, 0);
        // Sending reads up to one's own message, with no read-state event.
        EventRecorder<ConversationEvent> events(store.conversationEvents(pilot()));
        store.sendMessage(textDraft(QStringLiteral("mine")), pilotGeneral(), me());
        QCOMPARE(store.conversations(pilot()).constFirst().unreadCount, 0);
        for (const ConversationEvent &event : events.events())
            QVERIFY(event.kind() != ConversationEvent::Kind::readStateUpdated);
    }

    void channelNamesAreTrimmedAndUniqueIgnoringCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << QStringLiteral("  design \n") << QStringLiteral("ok");
        QTest::newRow("blank") << QStringLiteral(" \t ")
                               << unavailable(QStringLiteral("Enter a channel name to continue."));
        QTest::newRow("empty") << QString() << unavailable(QStringLiteral("Enter a channel name to continue."));
        QTest::newRow("existing, other case")
            << QStringLiteral("GENERAL") << unavailable(QStringLiteral("A channel with that name already exists."));
        QTest::newRow("archived, other case")
            << QStringLiteral(" Old ") << unavailable(QStringLiteral("A channel with that name already exists."));
        QTest::newRow("a direct message's name is free") << QStringLiteral("max") << QStringLiteral("ok");
    }
    void channelNamesAreTrimmedAndUniqueIgnoringCase()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Team team;
        team.store.archiveChannel(team.create(QStringLiteral("old")).id(), team.id);
        team.store.openDirectMessage(team.id, { maxID });
        EventRecorder<ConversationEvent> events(team.store.conversationEvents(team.id));
        const auto before = ScaffoldAccess::state(team.store);

        std::optional<Conversation> created;
        QCOMPARE(scaffoldOutcome([&] { created = team.create(name); }), expected);
        if (created) {
            QCOMPARE(created->name, name.trimmed());
            QCOMPARE(events.events(), QList<ConversationEvent>({ ConversationEvent::conversationUpserted(*created) }));
        } else {
            QVERIFY(ScaffoldAccess::state(team.store) == before);
            QVERIFY(events.events().isEmpty());
        }
    }

    void participantsFollowThePrivacyOfTheChannel_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<QList<QUuid>>("memberIDs");
        QTest::addColumn<QList<QUuid>>("expected");
        QTest::newRow("private: listed members and the creator")
            << true << QList<QUuid>({ zoeID, outsiderID, zoeID }) << byIDText({ me(), zoeID });
        QTest::newRow("private: nobody listed") << true << QList<QUuid>() << QList<QUuid>({ me() });
        QTest::newRow("public: every member, whatever is listed")
            << false << QList<QUuid>({ zoeID }) << byIDText({ me(), maxID, zoeID, nobodyID });
    }
    void participantsFollowThePrivacyOfTheChannel()
    {
        QFETCH(bool, isPrivate);
        QFETCH(QList<QUuid>, memberIDs);
        QFETCH(QList<QUuid>, expected);
        Team team;
        const Conversation created = team.create(QStringLiteral("room"), isPrivate, memberIDs);
        QCOMPARE(created.participantIDs, expected);
        QCOMPARE(created.isPrivate, isPrivate);
        const Conversation edited = team.store.updateChannel(
            created.id(), team.id, ChannelDraft(QStringLiteral("room"), QString(), isPrivate, memberIDs));
        QCOMPARE(edited.participantIDs, expected);
    }

    void editingRenamesWithinTheRulesAndRevivesAnArchivedChannel()
    {
        Team team;
        const Conversation design = team.create(QStringLiteral("design"));
        const ChannelDraft renamed(QStringLiteral(" DESIGN "), QStringLiteral("  Pixels  "), false, {});
        const Conversation edited = team.store.updateChannel(design.id(), team.id, renamed);
        QCOMPARE(edited.name, QStringLiteral("DESIGN"));
        QCOMPARE(edited.topic, QStringLiteral("Pixels"));
        QCOMPARE(edited.lastActivityAt, design.lastActivityAt);

        QCOMPARE(scaffoldOutcome([&] {
            team.store.updateChannel(
                design.id(), team.id, ChannelDraft(QStringLiteral("General"), QString(), false, {}));
        }),
            unavailable(QStringLiteral("A channel with that name already exists.")));
        const Conversation direct = team.store.openDirectMessage(team.id, { maxID });
        QCOMPARE(scaffoldOutcome([&] { team.store.updateChannel(direct.id(), team.id, renamed); }),
            unavailable(QStringLiteral("Select a channel to continue.")));
        QCOMPARE(scaffoldOutcome([&] { team.store.updateChannel(QUuid::createUuid(), team.id, renamed); }),
            unavailable(QStringLiteral("Select a channel to continue.")));

        team.store.archiveChannel(design.id(), team.id);
        QVERIFY(!team.store.updateChannel(design.id(), team.id, renamed).archivedAt);
        QVERIFY(team.names().contains(QStringLiteral("DESIGN")));
    }

    void archivingKeepsOneActiveChannelAndRestoringBringsItBack()
    {
        Team team;
        EventRecorder<ConversationEvent> events(team.store.conversationEvents(team.id));
        QCOMPARE(scaffoldOutcome([&] { team.store.archiveChannel(team.general, team.id); }),
            refused(WorkspaceSetupRepositoryError::channelArchiveRestricted()));

        const Conversation first = team.create(QStringLiteral("first"));
        const Conversation second = team.create(QStringLiteral("second"));
        team.services.clock->advance(1s);
        team.store.archiveChannel(first.id(), team.id);
        team.services.clock->advance(1s);
        team.store.archiveChannel(second.id(), team.id);
        QCOMPARE(scaffoldOutcome([&] { team.store.archiveChannel(team.general, team.id); }),
            refused(WorkspaceSetupRepositoryError::channelArchiveRestricted()));
        QCOMPARE(scaffoldOutcome([&] { team.store.archiveChannel(first.id(), team.id); }),
            refused(WorkspaceSetupRepositoryError::channelArchiveRestricted()));
        const Conversation direct = team.store.openDirectMessage(team.id, { maxID });
        QCOMPARE(scaffoldOutcome([&] { team.store.archiveChannel(direct.id(), team.id); }),
            refused(WorkspaceSetupRepositoryError::channelArchiveRestricted()));
        QCOMPARE(scaffoldOutcome([&] { team.store.restoreChannel(team.general, team.id); }),
            refused(WorkspaceSetupRepositoryError::channelArchiveRestricted()));

        QList<QString> archived;
        for (const Conversation &conversation : team.store.archivedChannels(team.id))
            archived.append(conversation.name);
        QCOMPARE(archived, QList<QString>({ QStringLiteral("second"), QStringLiteral("first") }));

        const Conversation restored = team.store.restoreChannel(first.id(), team.id);
        QVERIFY(!restored.archivedAt);
        QCOMPARE(restored.lastActivityAt, first.lastActivityAt);
        QCOMPARE(team.store.archivedChannels(team.id).size(), 1);
        QVERIFY(team.names().contains(QStringLiteral("first")));

        QList<ConversationEvent::Kind> kinds;
        for (const ConversationEvent &event : events.events())
            kinds.append(event.kind());
        QCOMPARE(kinds,
            QList<ConversationEvent::Kind>(
                { ConversationEvent::Kind::conversationUpserted, ConversationEvent::Kind::conversationUpserted,
                    ConversationEvent::Kind::conversationRemoved, ConversationEvent::Kind::conversationRemoved,
                    ConversationEvent::Kind::conversationUpserted, ConversationEvent::Kind::conversationUpserted }));
        QCOMPARE(events.events()[2], ConversationEvent::conversationRemoved(first.id()));
        QCOMPARE(events.events()[5], ConversationEvent::conversationUpserted(restored));
    }

    void directMessagesAreOneToOneAndOpenedOnce_data()
    {
        QTest::addColumn<QList<QUuid>>("participants");
        QTest::newRow("only oneself") << QList<QUuid>({ me() });
        QTest::newRow("nobody") << QList<QUuid>();
        QTest::newRow("two others") << QList<QUuid>({ maxID, zoeID });
        QTest::newRow("one outsider") << QList<QUuid>({ outsiderID });
    }
    void directMessagesAreOneToOneAndOpenedOnce()
    {
        QFETCH(QList<QUuid>, participants);
        Team team;
        const auto before = ScaffoldAccess::state(team.store);
        QCOMPARE(scaffoldOutcome([&] { team.store.openDirectMessage(team.id, participants); }),
            unavailable(QStringLiteral("Direct messages in this phase are limited to 1:1 conversations.")));
        QVERIFY(ScaffoldAccess::state(team.store) == before);

        EventRecorder<ConversationEvent> events(team.store.conversationEvents(team.id));
        const Conversation direct = team.store.openDirectMessage(team.id, { maxID, outsiderID });
        QCOMPARE(direct.name, QStringLiteral("Max"));
        QCOMPARE(direct.topic, QStringLiteral("Direct messages"));
        QCOMPARE(direct.kind, ConversationKind::directMessage);
        QVERIFY(direct.isPrivate);
        QCOMPARE(direct.participantIDs, byIDText({ me(), maxID }));
        QCOMPARE(team.store.openDirectMessage(team.id, { maxID, me() }), direct);
        QCOMPARE(team.store.openDirectMessage(team.id, { me(), maxID, maxID }), direct);
        QCOMPARE(events.events(), QList<ConversationEvent>({ ConversationEvent::conversationUpserted(direct) }));

        QCOMPARE(team.store.openDirectMessage(team.id, { nobodyID }).name, QStringLiteral("Direct message"));
    }
};

KAVLO_TEST(ScaffoldConversationsTest)

} // namespace ScaffoldConversationsSuite
#include "ScaffoldConversationsTest.moc"
