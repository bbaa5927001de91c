/*
 * Checks which menu commands may run in a given state of the focused window, and that each command
 * keeps its id, title and shortcut. The table test starts from an owner whose window has
 * everything, takes away one thing or a related group, and compares the eight enabled states as
 * one string. Both tests walk the command list in its own order, so moving, adding or removing a
 * command shifts the digits of every pattern as well as the expected titles and shortcuts.
 */
#include "KavloFeatures/Shell/Screen/MenuCommandRules.h"

#include "tests/support/KavloTest.h"

#include <QTest>

// Lets the inputs travel through a QVariant, which QTest needs for a data column and for QFETCH.
// The macro has to stand outside every namespace, hence its place up here with the qualified name.
Q_DECLARE_METATYPE(kavlo::MenuCommandInputs)

namespace MenuCommandRulesSuite {

using namespace kavlo;

namespace {

// The enabled state of the eight commands in menu order, as a string of 0 and 1.
QString enabledPattern(const MenuCommandInputs &inputs)
{
    QString pattern;
    // The position in the string is the position in commands(), so the first digit belongs to New
    // Channel and the last to Mark Read.
    for (const MenuCommandInfo &info : MenuCommandRules::commands())
        pattern.append(MenuCommandRules::isEnabled(info.command, inputs) ? u'1' : u'0');
    return pattern;
}

// The state in which every command is enabled. Rows copy it and change what they are about, so a 0
// in their pattern comes from that change alone.
MenuCommandInputs readyOwner()
{
    MenuCommandInputs in;
    in.hasModel = true;
    in.isWorkspaceReady = true;
    in.selectedMembershipRole = WorkspaceRole::owner;
    in.supportsTaskMutation = true;
    in.hasProjects = true;
    in.supportsWorkspaceSearch = true;
    in.supportsNotifications = true;
    return in;
}

} // namespace

class MenuCommandRulesTest final : public QObject {
    Q_OBJECT

private slots:
    void enabledByPhaseRoleAndCapabilities_data()
    {
        QTest::addColumn<MenuCommandInputs>("inputs");
        // New Channel, New Direct Message, New Task, Open Search, Dashboard, Tasks, Settings, Mark Read.
        QTest::addColumn<QString>("pattern");

        QTest::newRow("no focused window") << MenuCommandInputs {} << QStringLiteral("00000000");
        MenuCommandInputs noModel = readyOwner();
        noModel.hasModel = false;
        QTest::newRow("a stale ready state without a model") << noModel << QStringLiteral("00000000");
        MenuCommandInputs notReady = readyOwner();
        notReady.isWorkspaceReady = false;
        QTest::newRow("any phase but ready") << notReady << QStringLiteral("00000000");
        QTest::newRow("owner, everything supported") << readyOwner() << QStringLiteral("11111111");
        MenuCommandInputs admin = readyOwner();
        admin.selectedMembershipRole = WorkspaceRole::admin;
        QTest::newRow("admin") << admin << QStringLiteral("11111111");
        MenuCommandInputs member = readyOwner();
        member.selectedMembershipRole = WorkspaceRole::member;
        QTest::newRow("member") << member << QStringLiteral("01111111");
        MenuCommandInputs noMembership = readyOwner();
        // An empty role is not the same as a missing model: only New Channel goes off, just as for
        // a plain member.
        noMembership.selectedMembershipRole.reset();
        QTest::newRow("no membership") << noMembership << QStringLiteral("01111111");
        MenuCommandInputs noProjects = readyOwner();
        noProjects.hasProjects = false;
        QTest::newRow("no projects loaded") << noProjects << QStringLiteral("11011111");
        MenuCommandInputs scaffold = readyOwner();
        // Three capabilities are off at once, and each takes its own digit: the third (New Task),
        // the fourth (Open Search) and the eighth (Mark Read), which turns 11111111 into 11001110.
        scaffold.supportsTaskMutation = false;
        scaffold.supportsWorkspaceSearch = false;
        scaffold.supportsNotifications = false;
        QTest::newRow("no search, notifications or task mutation") << scaffold << QStringLiteral("11001110");
    }

    void enabledByPhaseRoleAndCapabilities()
    {
        QFETCH(MenuCommandInputs, inputs);
        QTEST(enabledPattern(inputs), "pattern");
    }

    void commandsCarryTheirShortcutsWithCtrl()
    {
        QStringList shortcuts;
        QStringList titles;
        for (const MenuCommandInfo &info : MenuCommandRules::commands()) {
            shortcuts.append(info.shortcut);
            titles.append(info.title);
            // The id must lead back to the same command, so two commands sharing an id would fail
            // here for at least one of them.
            QCOMPARE(MenuCommandRules::commandForID(info.id), std::optional(info.command));
        }
        QCOMPARE(titles,
            QStringList(
                { QStringLiteral("New Channel"), QStringLiteral("New Direct Message"), QStringLiteral("New Task"),
                    QStringLiteral("Open Search"), QStringLiteral("Show Dashboard"), QStringLiteral("Show Tasks"),
                    QStringLiteral("Show Settings"), QStringLiteral("Mark Notifications Read") }));
        QCOMPARE(shortcuts,
            QStringList({ QStringLiteral("Ctrl+Shift+N"), QStringLiteral("Ctrl+Shift+D"),
                QStringLiteral("Ctrl+Shift+T"), QStringLiteral("Ctrl+K"), QStringLiteral("Ctrl+1"),
                QStringLiteral("Ctrl+2"), QStringLiteral("Ctrl+,"), QStringLiteral("Ctrl+0") }));
        // An id that belongs to no command gives an empty optional and not some default command.
        QCOMPARE(MenuCommandRules::commandForID(QStringLiteral("quit")), std::nullopt);
    }
};

KAVLO_TEST(MenuCommandRulesTest)

} // namespace MenuCommandRulesSuite
#include "MenuCommandRulesTest.moc"
