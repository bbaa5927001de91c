/*
 * Checks the display order of active channels, archived channels and archived workspaces, plus the
 * text shown in their rows. Each table row spells its input as a short string, which helpers turn
 * into model objects; after ordering, describe() turns the result back into a string with ids, so
 * one comparison covers order and identity. The expected orders depend on the default locale,
 * which is fixed before the first test and reset after the last.
 */
#include "KavloFeatures/Administration/View/LifecycleOrders.h"

#include "tests/support/KavloTest.h"

#include <QLocale>
#include <QStringList>
#include <QTest>

namespace LifecycleOrdersSuite {

using namespace kavlo;

namespace {

// Pads n with zeros to the 12 digits of the last group, so 900 ends in 000000000900. Even n = 0
// gives a non-null id, because the third and fourth groups are not zero.
QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

const QUuid workspaceID = uuid(900);

// Minutes after 09:00 on a fixed day; a negative value means no archive date.
std::optional<Timestamp> archivedAtMinute(int minutes)
{
    if (minutes < 0)
        return std::nullopt;
    // Minute 60 is 3,600,000 ms after the base, which is 10:00 UTC.
    return Timestamp::fromMillisecondsSinceEpoch(1'765'530'000'000LL + minutes * 60'000LL);
}

// Channels from "name@minutes" entries separated by spaces ("name" alone for an active channel,
// "name@-1" for an archived one without a date); the n-th gets id n so the output can tell
// equal names apart.
QList<Conversation> channels(const QString &spec)
{
    QList<Conversation> result;
    int n = 0;
    // Spaces separate entries, so a name cannot contain one; an empty spec gives an empty list.
    for (const QString &entry : spec.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u'@');
        const std::optional<Timestamp> archivedAt
            = parts.size() > 1 ? archivedAtMinute(parts[1].toInt()) : std::nullopt;
        result.append(Conversation(uuid(n++), workspaceID, parts[0], QString(), ConversationKind::channel, false, {}, 0,
            Timestamp::fromMillisecondsSinceEpoch(0), archivedAt));
    }
    return result;
}

// "name#id" per channel, as the order left them.
QString describe(const QList<Conversation> &list)
{
    QStringList names;
    // The id's text ends in a closing brace, so right(2).left(1) picks the last digit before it.
    // Ids that share a last digit would look alike, so keep a row to ids 0 to 9.
    for (const Conversation &channel : list)
        names.append(QStringLiteral("%1#%2").arg(channel.name).arg(channel.id().toString().right(2).left(1)));
    return names.join(u' ');
}

// Workspaces from "name:id" entries.
QList<Workspace> workspaces(const QString &spec)
{
    QList<Workspace> result;
    for (const QString &entry : spec.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        // Every workspace gets the same archive date and slug, leaving only name, id and input
        // position to decide the order.
        result.append(Workspace(
            uuid(parts[1].toInt()), parts[0], QStringLiteral("slug"), QString(), QString(), archivedAtMinute(0)));
    }
    return result;
}

QString describe(const QList<Workspace> &list)
{
    QStringList names;
    for (const Workspace &workspace : list)
        names.append(QStringLiteral("%1:%2").arg(workspace.name).arg(workspace.id().toString().right(2).left(1)));
    return names.join(u' ');
}

} // namespace

class LifecycleOrdersTest final : public QObject {
    Q_OBJECT

private slots:
    // QLocale::setDefault acts on the whole process. Pinning it keeps locale-based expectations
    // from changing with the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void activeChannels_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");

        QTest::newRow("beta, Alpha, alpha") << "beta Alpha alpha"
                                            << "Alpha#1 alpha#2 beta#0";
        // Alpha and alpha count as equal names, so ids 0 and 2 stay in input order, and both come
        // before beta.
        QTest::newRow("case variants keep the model's order") << "alpha beta Alpha"
                                                              << "alpha#0 Alpha#2 beta#1";
        QTest::newRow("locale order, not code points") << "Zed \u00e9clair eagle"
                                                       << "eagle#2 \u00e9clair#1 Zed#0";
    }

    void activeChannels()
    {
        QFETCH(QString, model);
        QFETCH(QString, expected);

        QCOMPARE(describe(LifecycleOrders::orderedActiveChannels(channels(model))), expected);
    }

    void archivedChannels_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");

        // Newest first, and a channel without a date goes last even though it came first in the
        // input.
        QTest::newRow("11:00, then 10:00, then undated") << "undated@-1 ten@60 eleven@120"
                                                         << "eleven#2 ten#1 undated#0";
        // With equal dates the name decides; Beta and beta differ only in case, so they keep their
        // input order.
        QTest::newRow("the same moment by name") << "zeta@60 Beta@60 beta@60"
                                                 << "Beta#1 beta#2 zeta#0";
        QTest::newRow("undated ones by name") << "yak@-1 Xray@-1"
                                              << "Xray#1 yak#0";
        // One minute is enough: omega is 60,000 ms newer and goes ahead of alpha.
        QTest::newRow("a later date wins over the name") << "alpha@0 omega@1"
                                                         << "omega#1 alpha#0";
    }

    void archivedChannels()
    {
        QFETCH(QString, model);
        QFETCH(QString, expected);

        QCOMPARE(describe(LifecycleOrders::orderedArchivedChannels(channels(model))), expected);
    }

    void archivedWorkspaces_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");

        QTest::newRow("by name") << "beta:1 Alpha:2"
                                 << "Alpha:2 beta:1";
        QTest::newRow("equal names by id") << "Studio:3 Studio:1 Studio:2"
                                           << "Studio:1 Studio:2 Studio:3";
        // Exact duplicates by id, while each letter-case spelling keeps its first place: the rule
        // as first written cannot be a sort order for this input, so it must not reach a sort.
        QTest::newRow("case variants and duplicates") << "alpha:2 Alpha:1 alpha:1"
                                                      << "alpha:1 alpha:2 Alpha:1";
    }

    void archivedWorkspaces()
    {
        QFETCH(QString, model);
        QFETCH(QString, expected);

        QCOMPARE(describe(LifecycleOrders::orderedArchivedWorkspaces(workspaces(model))), expected);
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("shown");

        QTest::newRow("empty") << QString() << QStringLiteral("No details provided.");
        // Only an empty detail gets the placeholder; white space is neither trimmed nor treated as
        // missing.
        QTest::newRow("spaces are shown as they are") << QStringLiteral("  ") << QStringLiteral("  ");
        QTest::newRow("a topic") << QStringLiteral("Launch chatter") << QStringLiteral("Launch chatter");
    }

    void rowTexts()
    {
        QFETCH(QString, detail);
        QFETCH(QString, shown);

        QCOMPARE(LifecycleOrders::rowDetail(detail), shown);
    }

    void channelTitleKeepsTheName()
    {
        QCOMPARE(LifecycleOrders::channelRowTitle(channels(QStringLiteral("Design"))[0]), QStringLiteral("#Design"));
    }
};

KAVLO_TEST(LifecycleOrdersTest)

} // namespace LifecycleOrdersSuite
#include "LifecycleOrdersTest.moc"
