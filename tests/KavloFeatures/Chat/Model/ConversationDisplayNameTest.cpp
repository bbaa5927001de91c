/*
 * Runs the name shown for a conversation through a table of cases. QtTest pairs the two slots by
 * the _data suffix and calls the test once per row, so a row's kind, stored name, participants and
 * sign-in state become one conversation and one viewer. The expected names depend on a fixed map
 * of three members, from which one participant used in the rows is left out on purpose.
 */
#include "KavloFeatures/Chat/Model/ConversationDisplayName.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace ConversationDisplayNameSuite {

using namespace kavlo;

namespace {

const QUuid me = QUuid::fromString(QStringLiteral("{d15a0000-0000-4000-8000-000000000001}"));
const QUuid ana = QUuid::fromString(QStringLiteral("{d15a0000-0000-4000-8000-000000000002}"));
const QUuid blank = QUuid::fromString(QStringLiteral("{d15a0000-0000-4000-8000-000000000003}"));
// Has no entry in the members map of the test, so a row that lists it covers a participant whose
// profile isn't known.
const QUuid stranger = QUuid::fromString(QStringLiteral("{d15a0000-0000-4000-8000-000000000004}"));

// Only the id and the name vary; the other fields are filler that the expected names don't draw
// on.
UserProfile profile(const QUuid &id, const QString &name)
{
    return UserProfile(id, name, QStringLiteral("@x"), QStringLiteral("x@example.com"), QString(),
        QStringLiteral("person"), QString(), true);
}

} // namespace

class ConversationDisplayNameTest : public QObject {
    Q_OBJECT

private slots:
    void theShownName_data()
    {
        // Values are streamed in the order the columns are added, and QFETCH looks them up by
        // these names with exactly these types.
        QTest::addColumn<ConversationKind>("kind");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QList<QUuid>>("participants");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expected");
        // A channel keeps its stored name, untrimmed, even when members match.
        QTest::newRow("channel") << ConversationKind::channel << QStringLiteral(" general ") << QList<QUuid> { ana }
                                 << true << QStringLiteral(" general ");
        // The viewer is listed first, so the result shows that they are passed over, and that a
        // participant's name comes before the stored one.
        QTest::newRow("the other participant, trimmed")
            << ConversationKind::directMessage << QStringLiteral("stored") << QList<QUuid> { me, ana } << true
            << QStringLiteral("Ana Berg");
        // Signed out, the user is a participant like any other.
        QTest::newRow("signed out, the first named participant")
            << ConversationKind::directMessage << QStringLiteral("stored") << QList<QUuid> { me, ana } << false
            << QStringLiteral("Me Myself");
        // The profile exists but its name is three spaces, so the search goes on to the next
        // participant.
        QTest::newRow("a blank name is skipped") << ConversationKind::directMessage << QStringLiteral("stored")
                                                 << QList<QUuid> { blank, ana } << true << QStringLiteral("Ana Berg");
        QTest::newRow("nobody known: the stored name, trimmed")
            << ConversationKind::directMessage << QStringLiteral("  Old chat ") << QList<QUuid> { me, stranger } << true
            << QStringLiteral("Old chat");
        // The stored name is empty once trimmed, which leaves the fixed text.
        QTest::newRow("nothing at all") << ConversationKind::directMessage << QStringLiteral("  ")
                                        << QList<QUuid> { me, stranger } << true << QStringLiteral("Direct message");
    }
    void theShownName()
    {
        QFETCH(ConversationKind, kind);
        QFETCH(QString, storedName);
        QFETCH(QList<QUuid>, participants);
        QFETCH(bool, signedIn);
        QFETCH(QString, expected);
        const QHash<QUuid, UserProfile> members { { me, profile(me, QStringLiteral("Me Myself")) },
            { ana, profile(ana, QStringLiteral("  Ana Berg ")) }, { blank, profile(blank, QStringLiteral("   ")) } };
        const Conversation conversation(QUuid::createUuid(), QUuid::createUuid(), storedName, QString(), kind, false,
            participants, 0, Timestamp::fromMillisecondsSinceEpoch(0));

        // An empty optional stands for signed out: no participant is then passed over as the
        // viewer.
        QCOMPARE(conversationDisplayName(conversation, signedIn ? std::optional(me) : std::nullopt, members), expected);
    }
};

KAVLO_TEST(ConversationDisplayNameTest)

} // namespace ConversationDisplayNameSuite
#include "ConversationDisplayNameTest.moc"
