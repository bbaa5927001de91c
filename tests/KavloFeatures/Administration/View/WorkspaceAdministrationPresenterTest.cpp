/*
 * Checks what an administration screen is told to show or allow, as plain calls that need no model
 * and no event loop. Qt Test runs the private slots as tests and repeats a slot for each row of
 * the `_data` slot that shares its name. The tables describe viewers and member lists with role
 * names, and small helpers turn those names into roles, profiles and members just before the call.
 * A member's position in such a list equals the number in its profile, so one row index identifies
 * both the member and the person name expected in the result.
 */
#include "KavloFeatures/Administration/View/WorkspaceAdministrationPresenter.h"

#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"
#include "tests/support/KavloTest.h"

#include <QStringList>
#include <QTest>

namespace WorkspaceAdministrationPresenterSuite {

using namespace kavlo;

} // namespace WorkspaceAdministrationPresenterSuite

namespace WorkspaceAdministrationPresenterSuite {

namespace {

// The number fills the last group, padded with zeros to twelve digits, so 9 ends in 000000000009.
// Equal numbers give equal ids, which lets two separately built profiles stand for the same
// person. A negative number would put a minus sign into the text, and it would no longer parse as
// a UUID.
QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

// The number goes into both the id and the name, so a test can recognise the person in a result by
// text such as "Person 2". Handle and e-mail are parameters because the metadata test varies them.
UserProfile profile(int n, const QString &handle = QStringLiteral("handle"), const QString &email = QString())
{
    return UserProfile(uuid(n), QStringLiteral("Person %1").arg(n), handle, email, QStringLiteral("Engineer"),
        QStringLiteral("person"), QString(), true);
}

// Compares against the raw value of each role and gives nullopt when none matches. The tables rely
// on that: a blank name stands for a viewer without a membership, or for a role choice that should
// ask for nothing.
std::optional<WorkspaceRole> roleNamed(const QString &name)
{
    for (WorkspaceRole role : allCases<WorkspaceRole>) {
        if (toRawValue(role) == name)
            return role;
    }
    return std::nullopt;
}

// Members from a space-separated list of role names, the n-th with profile n.
QList<WorkspaceMember> membersWithRoles(const QString &roles)
{
    // Counting starts at 0, so "owner admin member" yields Person 0 as owner, Person 1 as admin
    // and Person 2 as member. The result of roleNamed is dereferenced unchecked, so the names
    // given here must be real raw values of WorkspaceRole.
    QList<WorkspaceMember> members;
    int n = 0;
    for (const QString &name : roles.split(u' ', Qt::SkipEmptyParts))
        members.append(WorkspaceMember(profile(n++), *roleNamed(name)));
    return members;
}

// Flattens a control into one string that a table row can hold: "fixed Owner" when the role is
// plain text, "picker Owner,Admin,Member" when it can be chosen. The order of the options is part
// of the string, so reordering the picker makes the rows fail.
QString describe(const MemberRoleControl &control)
{
    if (!control.isPicker)
        return QStringLiteral("fixed ") + control.title;
    QStringList names;
    for (WorkspaceRole role : control.options)
        names.append(title(role));
    return QStringLiteral("picker ") + names.join(u',');
}

} // namespace

// Because the Q_OBJECT class sits in a .cpp file, the .moc include at the end is needed to bring
// in its meta-object code. That include stays outside the namespace, since the generated code
// qualifies the class name itself.
class WorkspaceAdministrationPresenterTest final : public QObject {
    Q_OBJECT

private slots:
    void normalizedInviteValue_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("expected");

        // A typed constant is streamed instead of std::nullopt, because Qt Test requires the
        // value's type to match the column's type exactly.
        const std::optional<QString> none;
        QTest::newRow("absent") << none << none;
        // Present but empty must come out as absent, so a caller has one "no invite" case to
        // handle instead of two.
        QTest::newRow("empty") << std::optional<QString>(QString()) << none;
        QTest::newRow("white space and line breaks only") << std::optional<QString>(QStringLiteral(" \t\n\r ")) << none;
        QTest::newRow("trimmed at both ends") << std::optional<QString>(QStringLiteral("  kavlo://join?invite=abc\n"))
                                              << std::optional<QString>(QStringLiteral("kavlo://join?invite=abc"));
        QTest::newRow("inner spaces stay")
            << std::optional<QString>(QStringLiteral("ab cd")) << std::optional<QString>(QStringLiteral("ab cd"));
    }

    void normalizedInviteValue()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QString>, expected);

        QCOMPARE(WorkspaceAdministrationPresenter::normalizedInviteValue(value), expected);
    }

    void secondaryMetadata_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");

        QTest::newRow("handle and e-mail") << QStringLiteral("@mira") << QStringLiteral("mira@acme.test")
                                           << QStringLiteral("@mira \u2022 mira@acme.test");
        QTest::newRow("both trimmed") << QStringLiteral(" @mira\n") << QStringLiteral("\tmira@acme.test ")
                                      << QStringLiteral("@mira \u2022 mira@acme.test");
        QTest::newRow("blank e-mail leaves the handle alone")
            << QStringLiteral("@mira") << QStringLiteral("  ") << QStringLiteral("@mira");
        // The separator depends on the e-mail alone. With an e-mail present the text is handle,
        // bullet, e-mail, even if the handle is empty, hence the leading space in the expected
        // text.
        QTest::newRow("empty handle still gets the bullet")
            << QString() << QStringLiteral("mira@acme.test") << QStringLiteral(" \u2022 mira@acme.test");
        QTest::newRow("neither") << QStringLiteral(" ") << QString() << QString();
    }

    void secondaryMetadata()
    {
        QFETCH(QString, handle);
        QFETCH(QString, email);
        QFETCH(QString, expected);

        QCOMPARE(WorkspaceAdministrationPresenter::secondaryMetadata(profile(1, handle, email)), expected);
    }

    void roleControlByViewerAndMember_data()
    {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("members");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");

        // A workspace must not lose its last owner, so the control is fixed here even though the
        // viewer is an owner. The next row has two owners and gets the picker for the same viewer.
        QTest::newRow("owner views the sole owner") << "owner"
                                                    << "owner admin member" << 0 << "fixed Owner";
        QTest::newRow("owner views one of two owners") << "owner"
                                                       << "owner owner member" << 1 << "picker Owner,Admin,Member";
        QTest::newRow("owner views an admin") << "owner"
                                              << "owner admin member" << 1 << "picker Owner,Admin,Member";
        QTest::newRow("owner views a member") << "owner"
                                              << "owner admin member" << 2 << "picker Owner,Admin,Member";
        // An admin could only leave a member as a member, and a picker with a single choice is
        // shown as fixed text.
        QTest::newRow("admin views a member: one option only") << "admin"
                                                               << "owner admin member" << 2 << "fixed Member";
        QTest::newRow("admin views an owner") << "admin"
                                              << "owner admin member" << 0 << "fixed Owner";
        QTest::newRow("admin views an admin") << "admin"
                                              << "owner admin member" << 1 << "fixed Admin";
        QTest::newRow("member views an admin") << "member"
                                               << "owner admin member" << 1 << "fixed Admin";
        QTest::newRow("no membership views a member") << ""
                                                      << "owner admin member" << 2 << "fixed Member";
    }

    void roleControlByViewerAndMember()
    {
        QFETCH(QString, viewer);
        QFETCH(QString, members);
        QFETCH(int, row);
        QFETCH(QString, expected);

        // The member passed in is taken from the same list, so its own role and the listed role
        // agree here. The case where they differ has its own test further down.
        const QList<WorkspaceMember> list = membersWithRoles(members);
        const MemberRoleControl control
            = WorkspaceAdministrationPresenter::memberRoleControl(roleNamed(viewer), list[row], list);
        QCOMPARE(describe(control), expected);
        // The label must name the member being viewed, not the viewer. For row 2 it reads "Role
        // for Person 2", which works because list positions and profile numbers match.
        QCOMPARE(control.accessibilityLabel, QStringLiteral("Role for Person %1").arg(row));
    }

    void removeByViewerAndMember_data()
    {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("members");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("removable");

        // With one owner in the list the owner count is 1 and removal is refused; the next row
        // counts 2 owners and allows it.
        QTest::newRow("owner, the sole owner") << "owner"
                                               << "owner admin member" << 0 << false;
        QTest::newRow("owner, one of two owners") << "owner"
                                                  << "owner owner member" << 0 << true;
        QTest::newRow("owner, an admin") << "owner"
                                         << "owner admin member" << 1 << true;
        QTest::newRow("owner, a member") << "owner"
                                         << "owner admin member" << 2 << true;
        QTest::newRow("admin, a member") << "admin"
                                         << "owner admin member" << 2 << true;
        QTest::newRow("admin, an admin") << "admin"
                                         << "owner admin admin" << 2 << false;
        QTest::newRow("admin, an owner") << "admin"
                                         << "owner owner admin" << 0 << false;
        QTest::newRow("member, a member") << "member"
                                          << "owner member member" << 2 << false;
        QTest::newRow("no membership") << ""
                                       << "owner admin member" << 2 << false;
    }

    void removeByViewerAndMember()
    {
        QFETCH(QString, viewer);
        QFETCH(QString, members);
        QFETCH(int, row);
        QFETCH(bool, removable);

        const QList<WorkspaceMember> list = membersWithRoles(members);
        // The sheet's Remove reads the rule with the owners its member list holds.
        QCOMPARE(WorkspacePermissionRules::canRemoveMember(
                     roleNamed(viewer), list[row].role, WorkspacePermissionRules::ownerCount(list)),
            removable);
    }

    void roleReadsTheModelListBeforeTheRowCopy_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("request");

        // The row still carries "member" while the model's list already says "admin".
        QTest::newRow("the role the list holds asks nothing") << "admin"
                                                              << "";
        QTest::newRow("the row's stale role is a change") << "member"
                                                          << "member";
        QTest::newRow("another role") << "owner"
                                      << "owner";
    }

    void roleReadsTheModelListBeforeTheRowCopy()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, request);

        // Person 1 is an admin in the list, while the separately built row copy with the same id
        // still says member. The listed role has to win, so choosing admin requests nothing and
        // choosing member is a real change, although it equals what the row shows.
        const QList<WorkspaceMember> list = membersWithRoles(QStringLiteral("owner admin"));
        const WorkspaceMember staleRow(profile(1), WorkspaceRole::member);
        QCOMPARE(WorkspaceAdministrationPresenter::currentRole(staleRow, list), WorkspaceRole::admin);
        QCOMPARE(WorkspaceAdministrationPresenter::roleChangeRequest(staleRow, list, *roleNamed(chosen)),
            roleNamed(request));
    }

    void aMemberMissingFromTheListKeepsItsOwnRole()
    {
        // The list holds Person 0 alone, so looking up Person 9 finds nothing and the role falls
        // back to the one carried by the row. The viewer is a plain member, so the control has a
        // title to compare.
        const QList<WorkspaceMember> list = membersWithRoles(QStringLiteral("owner"));
        const WorkspaceMember departed(profile(9), WorkspaceRole::admin);
        QCOMPARE(WorkspaceAdministrationPresenter::memberRoleControl(WorkspaceRole::member, departed, list).title,
            QStringLiteral("Admin"));
    }

    void tokenIsRequestedOnlyWhenMissingOrFailed_data()
    {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<bool>("requests");

        QTest::newRow("owner without a token") << "owner" << false << false << true;
        QTest::newRow("admin with a token") << "admin" << true << false << false;
        // An error outweighs a token that is already there, so the request is made again. The
        // following row shows that the role is a condition of its own: a member gets no request
        // even with no token and an error.
        QTest::newRow("owner with a token and an error") << "owner" << true << true << true;
        QTest::newRow("member without a token") << "member" << false << true << false;
        QTest::newRow("no membership") << "" << false << false << false;
    }

    void tokenIsRequestedOnlyWhenMissingOrFailed()
    {
        QFETCH(QString, viewer);
        QFETCH(bool, hasToken);
        QFETCH(bool, hasError);
        QFETCH(bool, requests);

        QCOMPARE(WorkspaceAdministrationPresenter::shouldRequestInviteToken(roleNamed(viewer), hasToken, hasError),
            requests);
    }
};

KAVLO_TEST(WorkspaceAdministrationPresenterTest)

} // namespace WorkspaceAdministrationPresenterSuite
#include "WorkspaceAdministrationPresenterTest.moc"
