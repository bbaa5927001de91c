/*
 * Checks the role, member list, slug and invite link functions of WorkspacePermissionRules by
 * calling them with literal inputs, without a host or repository. Each slot ending in _data fills
 * a table, and Qt Test runs the slot of the same name once per row, handing it the columns by
 * name. Roles travel through the permission table as one-letter codes, which roleFrom turns into
 * enum values and codeOf turns back into text, so a whole option list compares as one string. The
 * invite link test also passes its links to WorkspaceInviteTokenFormatter, so the writing and the
 * reading side are held to the same format.
 */
#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"

#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"
#include "tests/KavloFeatures/Administration/Model/AdminFakes.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace WorkspacePermissionRulesSuite {

using namespace kavlo;
using namespace kavlo::admintest;
namespace Rules = kavlo::WorkspacePermissionRules;

namespace {

// Roles in a table: "o", "a", "m" and "-" (no membership).
std::optional<WorkspaceRole> roleFrom(const QString &code)
{
    if (code == u"o")
        return WorkspaceRole::owner;
    if (code == u"a")
        return WorkspaceRole::admin;
    if (code == u"m")
        return WorkspaceRole::member;
    // Unknown text ends up here as well, so a mistyped viewer code would silently test the case
    // without a membership.
    return std::nullopt;
}

// Takes the first letter of each role's raw value in list order, so owner, admin, member gives
// "oam" and an empty list gives an empty string. The order of the options is therefore part of
// what is compared. This works as long as the raw values start with different letters and none is
// empty.
QString codeOf(const QList<WorkspaceRole> &roles)
{
    QString code;
    for (const WorkspaceRole role : roles)
        code += toRawValue(role).front();
    return code;
}

} // namespace

// Qt Test finds the tests through the meta-object, so a new test has to be a private slot. Since
// Q_OBJECT is used in a source file, the .moc include at the end has to stay.
class WorkspacePermissionRulesTest : public QObject {
    Q_OBJECT

private slots:
    void roleOptionsAndRemoval_data()
    {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("target");
        // Passed to the rules as a plain number and not derived from the target, so a row can pair
        // an owner target with a count of zero.
        QTest::addColumn<int>("owners");
        QTest::addColumn<QString>("options"); // first letters, in order
        QTest::addColumn<bool>("canRemove");

        QTest::newRow("no membership, member") << "-"
                                               << "m" << 1 << "" << false;
        QTest::newRow("no membership, owner") << "-"
                                              << "o" << 2 << "" << false;
        // The last owner can neither be demoted nor removed: the list shrinks to the role already
        // held. With a second owner, as in the next row, the full list and removal come back.
        QTest::newRow("sole owner on an owner") << "o"
                                                << "o" << 1 << "o" << false;
        QTest::newRow("owner among two owners") << "o"
                                                << "o" << 2 << "oam" << true;
        // A count that misses the owner must act like a count of one, so a guard that tested for
        // exactly one owner would fail here.
        QTest::newRow("owner with no owner counted") << "o"
                                                     << "o" << 0 << "o" << false;
        // One owner is no limit here, because the target is not that owner.
        QTest::newRow("owner on an admin") << "o"
                                           << "a" << 1 << "oam" << true;
        QTest::newRow("owner on a member") << "o"
                                           << "m" << 1 << "oam" << true;
        // Two owners are counted so that the last-owner guard cannot be the cause of the refusal;
        // the viewer's rank has to be.
        QTest::newRow("admin on an owner") << "a"
                                           << "o" << 2 << "" << false;
        QTest::newRow("admin on an admin") << "a"
                                           << "a" << 1 << "" << false;
        // An admin may remove a member but is offered no promotion, only the role the member
        // already has.
        QTest::newRow("admin on a member") << "a"
                                           << "m" << 1 << "m" << true;
        QTest::newRow("member on a member") << "m"
                                            << "m" << 1 << "" << false;
        QTest::newRow("member on an owner") << "m"
                                            << "o" << 3 << "" << false;
    }

    void roleOptionsAndRemoval()
    {
        QFETCH(QString, viewer);
        QFETCH(QString, target);
        QFETCH(int, owners);
        QFETCH(QString, options);
        QFETCH(bool, canRemove);

        const std::optional<WorkspaceRole> viewerRole = roleFrom(viewer);
        // The dereference needs "o", "a" or "m" in the target column; "-" would give an empty
        // optional, and reading that is undefined behaviour.
        const WorkspaceRole targetRole = *roleFrom(target);
        QCOMPARE(codeOf(Rules::roleOptions(viewerRole, targetRole, owners)), options);
        QCOMPARE(Rules::canRemoveMember(viewerRole, targetRole, owners), canRemove);
        // canUpdateRole must agree with the option list for every role, the current one included.
        // For a sole owner the list is "o", so owner must be accepted while admin and member are
        // refused.
        for (const WorkspaceRole role : allCases<WorkspaceRole>)
            QCOMPARE(
                Rules::canUpdateRole(viewerRole, targetRole, owners, role), options.contains(toRawValue(role).front()));
    }

    void ownerOrAdmin()
    {
        QVERIFY(Rules::isOwnerOrAdmin(WorkspaceRole::owner));
        QVERIFY(Rules::isOwnerOrAdmin(WorkspaceRole::admin));
        QVERIFY(!Rules::isOwnerOrAdmin(WorkspaceRole::member));
        // A missing membership must count as no rank instead of falling through to some default
        // role.
        QVERIFY(!Rules::isOwnerOrAdmin(std::nullopt));
    }

    void inferredRole_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("role");
        QTest::newRow("owner") << "Workspace Owner"
                               << "owner";
        // The word is found inside a longer title whatever its case, and the padding does no harm.
        QTest::newRow("upper case, padded") << "  CO-OWNER "
                                            << "owner";
        // "admin" stands first in the text, so the result has to come from the rank of the roles
        // and not from the position of the words.
        QTest::newRow("owner wins over admin") << "admin and owner"
                                               << "owner";
        QTest::newRow("admin") << "Sysadmin"
                               << "admin";
        QTest::newRow("other") << "Designer"
                               << "member";
        // A title without a known word, or no title, gets the lowest role, so a guess never grants
        // rights by default.
        QTest::newRow("empty") << ""
                               << "member";
    }

    void inferredRole()
    {
        QFETCH(QString, title);
        QFETCH(QString, role);
        QCOMPARE(toRawValue(Rules::inferredWorkspaceRole(title)), role);
    }

    void selectedMembershipMatchesWorkspaceAndUser()
    {
        const QUuid user = QUuid::createUuid();
        const QUuid open = QUuid::createUuid();
        const QUuid other = QUuid::createUuid();
        // The first entry has the right user in the wrong workspace, the second the right
        // workspace with the wrong user. Both are owners, so a lookup that ignored either ID would
        // return owner instead of member.
        const QList<WorkspaceMembership> memberships {
            WorkspaceMembership(QUuid::createUuid(), other, user, WorkspaceRole::owner),
            WorkspaceMembership(QUuid::createUuid(), open, QUuid::createUuid(), WorkspaceRole::owner),
            WorkspaceMembership(QUuid::createUuid(), open, user, WorkspaceRole::member),
        };
        // A membership in another workspace does not count for the open one.
        QCOMPARE(Rules::selectedMembership(memberships, open, user)->role, WorkspaceRole::member);
        // Without an open workspace or a user there is nothing to match, and the lookup must not
        // fall back to some entry in the list.
        QVERIFY(!Rules::selectedMembership(memberships, std::nullopt, user));
        QVERIFY(!Rules::selectedMembership(memberships, open, std::nullopt));
        QVERIFY(!Rules::selectedMembership(memberships, QUuid::createUuid(), user));
    }

    void effectiveMembersFallBackToProfilesWithInferredRoles()
    {
        const QList<UserProfile> profiles { profile(
                                                QUuid::createUuid(), QStringLiteral("Ada"), QStringLiteral("Owner")),
            profile(QUuid::createUuid(), QStringLiteral("Bo"), QStringLiteral("Team admin")),
            profile(QUuid::createUuid(), QStringLiteral("Cy"), QStringLiteral("Engineer")) };
        // An empty member list makes the function build one member per profile, in profile order,
        // with the role read from the title.
        const QList<WorkspaceMember> inferred = Rules::effectiveWorkspaceMembers({}, profiles);
        QCOMPARE(inferred.size(), 3);
        QCOMPARE(inferred.at(0).role, WorkspaceRole::owner);
        QCOMPARE(inferred.at(1).role, WorkspaceRole::admin);
        QCOMPARE(inferred.at(2).role, WorkspaceRole::member);
        QCOMPARE(inferred.at(2).id(), profiles.at(2).id());
        QCOMPARE(Rules::ownerCount(inferred), 1);

        // A single stored member is enough to switch the fallback off. Ada and Bo are not added,
        // and Cy stays admin although the title "Engineer" would infer member.
        const QList<WorkspaceMember> stored { WorkspaceMember(profiles.at(2), WorkspaceRole::admin) };
        QCOMPARE(Rules::effectiveWorkspaceMembers(stored, profiles), stored);
    }

    void memberListedTwiceKeepsTheFirstEntry()
    {
        const QUuid id = QUuid::createUuid();
        // The first and third entries share an ID but differ in name and role, so the checks below
        // show that the earlier entry survives whole and is not merged with the later one.
        const QList<WorkspaceMember> listed { WorkspaceMember(
                                                  profile(id, QStringLiteral("First")), WorkspaceRole::owner),
            WorkspaceMember(profile(QUuid::createUuid(), QStringLiteral("Other")), WorkspaceRole::member),
            WorkspaceMember(profile(id, QStringLiteral("Second")), WorkspaceRole::member) };
        const QList<WorkspaceMember> unique = Rules::uniqueMembers(listed);
        QCOMPARE(unique.size(), 2);
        QCOMPARE(unique.at(0).profile.displayName, QStringLiteral("First"));
        QCOMPARE(unique.at(0).role, WorkspaceRole::owner);
    }

    void slugFollowsTheName_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty slug follows") << ""
                                            << "Acme Labs"
                                            << ""
                                            << "acme-labs";
        QTest::newRow("whitespace slug counts as empty") << "Acme"
                                                         << "Acme Labs"
                                                         << "   "
                                                         << "acme-labs";
        // "acme" is what the old name produces, which is taken to mean that nobody has typed a
        // slug of their own.
        QTest::newRow("slug still equal to the old name's") << "Acme"
                                                            << "Acme Labs"
                                                            << "acme"
                                                            << "acme-labs";
        QTest::newRow("own slug stays") << "Acme"
                                        << "Acme Labs"
                                        << "my-team"
                                        << "my-team";
        // The blank test ignores whitespace, but the comparison with the old name's slug does not.
        // " acme" therefore counts as typed and comes back with its space.
        QTest::newRow("untrimmed match does not count") << "Acme"
                                                        << "Acme Labs"
                                                        << " acme"
                                                        << " acme";
    }

    void slugFollowsTheName()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(QString, slug);
        QFETCH(QString, expected);
        QCOMPARE(Rules::slugFollowingName(oldName, newName, slug), expected);
    }

    void resolvedSlug_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("expected");
        // The outer spaces and the exclamation marks vanish, the inner space becomes a hyphen and
        // the letters become lower case.
        QTest::newRow("typed slug normalised") << "Acme"
                                               << "  My Team!! "
                                               << "my-team";
        QTest::newRow("blank slug takes the name") << "Acme Labs"
                                                   << "  "
                                                   << "acme-labs";
        // With nothing to build from, the result is empty and no substitute is made up, so callers
        // have to handle an empty slug.
        QTest::newRow("name without slug characters") << "!!!"
                                                      << ""
                                                      << "";
        QTest::newRow("typed slug rescues such a name") << "!!!"
                                                        << "team"
                                                        << "team";
    }

    void resolvedSlug()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QFETCH(QString, expected);
        QCOMPARE(Rules::resolvedWorkspaceSetupSlug(name, slug), expected);
    }

    void inviteLinkRoundTrip_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("plain token") << "abcdefghijklmnopqrstuvwx01"
                                     << "com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwx01"
                                     << "abcdefghijklmnopqrstuvwx01";
        // A stored token with query characters cannot add an item or cut the token short.
        QTest::newRow("query characters encoded")
            << "abcdefghijkl&x=1#mnopqrstuvwx"
            << "com.tovhal.kavlo://join?invite=abcdefghijkl%26x%3D1%23mnopqrstuvwx"
            << "abcdefghijklx1mnopqrstuvwx";
        // A bare plus is read as a space by some query decoders, hence %2B. Reading back drops
        // both the space and the plus and lowers the case, so 28 characters become 26.
        QTest::newRow("space and plus encoded") << "ABCDEFGHIJKL MNOPQRSTUVWX+yz"
                                                << "com.tovhal.kavlo://join?invite=ABCDEFGHIJKL%20MNOPQRSTUVWX%2Byz"
                                                << "abcdefghijklmnopqrstuvwxyz";
    }

    void inviteLinkRoundTrip()
    {
        QFETCH(QString, token);
        QFETCH(QString, link);
        QFETCH(QString, readBack);
        const QString scheme = QStringLiteral("com.tovhal.kavlo");
        const std::optional<QUrl> url = Rules::workspaceInviteURL(scheme, token);
        QVERIFY(url);
        // toEncoded keeps the percent escapes, whereas a display string may decode some of them
        // and hide a missing one.
        QCOMPARE(QString::fromUtf8(url->toEncoded()), link);
        const QUrl opened(link);
        QCOMPARE(WorkspaceInviteTokenFormatter::normalizeIncomingJoinURL(opened, scheme, {}), readBack);
    }

    // An empty scheme is refused just like an absent one, since a link without a scheme could not
    // lead back to the app.
    void noSchemeNoLink()
    {
        QVERIFY(!Rules::workspaceInviteURL(std::nullopt, QStringLiteral("abc")));
        QVERIFY(!Rules::workspaceInviteURL(QString(), QStringLiteral("abc")));
    }
};

KAVLO_TEST(WorkspacePermissionRulesTest)

} // namespace WorkspacePermissionRulesSuite
#include "WorkspacePermissionRulesTest.moc"
