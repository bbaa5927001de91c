/*
 * Checks how handles written with an @ in a message body are resolved to member ids. Each row's
 * body is parsed against the same member list, whose handles include a padded one, a shared one
 * and a blank one, and the ids are compared in order.
 */
#include "KavloFeatures/Chat/Model/MentionedUserIDs.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace MentionedUserIDsSuite {

using namespace kavlo;

namespace {

const QUuid ana { 0xA0000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
const QUuid ben { 0xB0000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 };
const QUuid twin { 0xC0000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3 };

UserProfile member(const QUuid &id, const QString &handle)
{
    return UserProfile(id, QStringLiteral("Name"), handle, QStringLiteral("x@example.com"), QString(), QString(),
        std::nullopt, QString(), true);
}

} // namespace

class MentionedUserIDsTest final : public QObject {
    Q_OBJECT

private slots:
    void resolvesHandles_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QList<QUuid>>("expected");
        QTest::newRow("twice, once in capitals") << QStringLiteral("@ana and @ANA") << QList<QUuid> { ana };
        QTest::newRow("order of first mention") << QStringLiteral("@ben, then @ana, @ben") << QList<QUuid> { ben, ana };
        // The @ follows a letter, so it doesn't start a mention although "ana" is a member.
        QTest::newRow("e-mail address") << QStringLiteral("write to mail@ana") << QList<QUuid>();
        // The full stop directly after the handle keeps it from resolving, whereas the comma above
        // and the bracket below do not.
        QTest::newRow("full stop at the end of a sentence") << QStringLiteral("Thanks @ana.") << QList<QUuid>();
        QTest::newRow("unknown handle") << QStringLiteral("@nobody") << QList<QUuid>();
        // The member's handle is stored as " @Ben \n": the padding, the @ and the case are all set
        // aside for the match.
        QTest::newRow("stored with an @ and spaces") << QStringLiteral("(@ben)") << QList<QUuid> { ben };
        QTest::newRow("shared handle: first member wins") << QStringLiteral("@same") << QList<QUuid> { ana };
    }
    void resolvesHandles()
    {
        QFETCH(QString, body);
        QFETCH(QList<QUuid>, expected);
        // List order matters: ana comes before twin under "same", so ana gets the mention.
        const QList<UserProfile> members { member(ana, QStringLiteral("ana")), member(ben, QStringLiteral(" @Ben \n")),
            member(ana, QStringLiteral("same")), member(twin, QStringLiteral("same")),
            member(twin, QStringLiteral("  ")) };
        QCOMPARE(parseMentionedUserIDs(body, members), expected);
    }

    // With nobody to match, even a well-formed mention gives an empty list.
    void noMembersNoMentions() { QVERIFY(parseMentionedUserIDs(QStringLiteral("@ana"), {}).isEmpty()); }
};

KAVLO_TEST(MentionedUserIDsTest)

} // namespace MentionedUserIDsSuite
#include "MentionedUserIDsTest.moc"
