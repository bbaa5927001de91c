/*
 * Checks the texts, flags and counts that SettingsPresenter computes for the settings screen,
 * calling its functions directly without building any view. Each subject is a pair of slots: the
 * one ending in _data fills a table, and Qt Test runs its partner once per row. Rows are streamed
 * by position in the order of the addColumn calls, and QFETCH reads them back by column name, so
 * both must change together. No state passes between rows. Optional inputs travel as plain
 * sentinels, an empty user id or a role of -1, and become std::optional in the test body.
 */
#include "KavloFeatures/Settings/View/SettingsPresenter.h"

#include "tests/support/KavloTest.h"

#include <QTest>

#include <limits>

namespace SettingsPresenterSuite {

using namespace kavlo;

// Qt Test finds the private slots through the meta-object, so a new pair needs no registration
// beyond the matching names. Q_OBJECT inside a .cpp is why the generated .moc is included at the
// end, after the class is complete.
class SettingsPresenterTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the order of fallbacks for the handle: typed handle, then name, then e-mail,
    // then user id, then zeros. A source that is blank or normalises to nothing gives way to the
    // next one.
    void handleHelperText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("userID"); // empty: signed out
        QTest::addColumn<QString>("shown");

        const QString user = QStringLiteral("1234abcd-0000-4000-8000-000000000000");
        QTest::newRow("no user, no name, no e-mail")
            << QString() << QString() << QString() << QString() << QStringLiteral("@00000000");
        // Three spaces must behave like an empty name; otherwise the blank text would hide the
        // later fallbacks.
        QTest::newRow("no user, blank name")
            << QStringLiteral("   ") << QString() << QString() << QString() << QStringLiteral("@00000000");
        // Only the first eight characters of the id are shown, so 1234abcd-0000-... gives
        // @1234abcd.
        QTest::newRow("user id when nothing else")
            << QString() << QString() << QString() << user << QStringLiteral("@1234abcd");
        // The e-mail is filled in on purpose: the result is ada-lovelace and not countess, which
        // proves that the name outranks it.
        QTest::newRow("from the name") << QStringLiteral("Ada Lovelace") << QString()
                                       << QStringLiteral("countess@example.com") << user
                                       << QStringLiteral("@ada-lovelace");
        // Only the part before the @ is used, so the domain never reaches the handle.
        QTest::newRow("from the e-mail") << QString() << QString() << QStringLiteral("grace@example.com") << user
                                         << QStringLiteral("@grace");
        // Leading @ signs are dropped, letters are lowercased and the space becomes a hyphen:
        // "@@Ada L" turns into ada-l, and a single @ is put back for display.
        QTest::newRow("typed handle, normalised") << QStringLiteral("Ada Lovelace") << QStringLiteral("@@Ada L")
                                                  << QString() << user << QStringLiteral("@ada-l");
        // "---" is not empty as typed, so the emptiness test has to come after normalising for the
        // name to take over.
        QTest::newRow("handle that normalises to nothing") << QStringLiteral("Ada Lovelace") << QStringLiteral("---")
                                                           << QString() << user << QStringLiteral("@ada-lovelace");
    }

    void handleHelperText()
    {
        QFETCH(QString, name);
        QFETCH(QString, handle);
        QFETCH(QString, email);
        QFETCH(QString, userID);
        QFETCH(QString, shown);
        std::optional<QUuid> id;
        // An empty column leaves the optional unset, which is a different input from an id that is
        // present.
        if (!userID.isEmpty())
            id = QUuid::fromString(userID);

        QCOMPARE(SettingsPresenter::handleHelperText(name, handle, email, id),
            QStringLiteral("This appears as ") + shown + QStringLiteral(" in your workspace."));
    }

    // Several conditions can hold at once, so the rows settle which message wins: preview first,
    // then missing notification support, then a phase other than ready.
    void pushHelpText_data()
    {
        QTest::addColumn<bool>("isPreviewMode");
        QTest::addColumn<bool>("supportsNotifications");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("text");

        const QString preview
            = QStringLiteral("Preview Data cannot register this computer for production push notifications.");
        const QString unavailable = QStringLiteral("Push registration is unavailable in this temporary app state.");
        const QString notReady = QStringLiteral("Sign in and open a workspace before changing push delivery.");
        const QString ready = QStringLiteral("Register or disable this computer for workspace push delivery.");
        const int readyPhase = int(KavloAppPhase::ready);
        const int gatePhase = int(KavloAppPhase::profileCompletionRequired);

        // All three reasons to refuse apply here, and the preview text must still be the one
        // returned.
        QTest::newRow("preview wins over everything") << true << false << gatePhase << preview;
        QTest::newRow("preview, ready") << true << true << readyPhase << preview;
        // The gate phase would also justify the "Sign in" text, so this row shows that missing
        // support is tested before the phase.
        QTest::newRow("no notification support") << false << false << gatePhase << unavailable;
        QTest::newRow("not ready") << false << true << gatePhase << notReady;
        QTest::newRow("bootstrapping") << false << true << int(KavloAppPhase::bootstrapping) << notReady;
        QTest::newRow("ready") << false << true << readyPhase << ready;
    }

    void pushHelpText()
    {
        QFETCH(bool, isPreviewMode);
        QFETCH(bool, supportsNotifications);
        QFETCH(int, phase);
        QFETCH(QString, text);
        // The phase is stored in the table as an int and cast back to the enum only for the call.
        QCOMPARE(
            SettingsPresenter::pushNotificationsHelpText(isPreviewMode, supportsNotifications, KavloAppPhase(phase)),
            text);
    }

    // Covers both directions of the switch: what it displays, and whether a flip is passed on.
    void pushBinding_data()
    {
        QTest::addColumn<bool>("canManage");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("writesThrough");

        QTest::newRow("usable, on") << true << true << true << true;
        QTest::newRow("usable, off") << true << false << false << true;
        // The stored setting stays on while the switch shows off, so the displayed value must not
        // be taken for the stored one.
        QTest::newRow("unusable shows off although on") << false << true << false << false;
        QTest::newRow("unusable, off") << false << false << false << false;
    }

    void pushBinding()
    {
        QFETCH(bool, canManage);
        QFETCH(bool, enabled);
        QFETCH(bool, shown);
        QFETCH(bool, writesThrough);
        QCOMPARE(SettingsPresenter::pushNotificationsShown(canManage, enabled), shown);
        // Both directions are tried because a write depends on canManage alone. An empty optional
        // means that the flip is discarded; otherwise it carries the flipped value unchanged.
        for (const bool flipped : { true, false }) {
            const auto write = SettingsPresenter::pushNotificationsWrite(canManage, flipped);
            QCOMPARE(write.has_value(), writesThrough);
            if (write)
                QCOMPARE(*write, flipped);
        }
    }

    // The widths 616 and 932 are inclusive limits for two and three columns. The count stays
    // between 1 and 3 whatever the width.
    void cardGridColumnCount_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");

        QTest::newRow("three just fit") << qreal(932) << 3;
        // Half a unit below the limit must already drop to two columns; rounding 931.5 to 932
        // first would give three.
        QTest::newRow("a little less") << qreal(931.5) << 2;
        QTest::newRow("two just fit") << qreal(616) << 2;
        QTest::newRow("narrower than two") << qreal(615) << 1;
        QTest::newRow("narrower than one") << qreal(120) << 1;
        QTest::newRow("zero") << qreal(0) << 1;
        QTest::newRow("very wide") << qreal(5000) << 3;
        // Every ordered comparison with NaN is false, and converting NaN to an integer is
        // undefined, so a width that is not a number needs a defined answer of one column.
        QTest::newRow("not laid out") << std::numeric_limits<qreal>::quiet_NaN() << 1;
    }

    void cardGridColumnCount()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(SettingsPresenter::cardGridColumnCount(width), columns);
    }

    void workspaceCard_data()
    {
        QTest::addColumn<bool>("hasWorkspace");
        QTest::addColumn<int>("role"); // -1: no membership
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("notice");

        QTest::newRow("no workspace") << false << -1
                                      << QStringList { QStringLiteral("Unavailable"), QStringLiteral("Member"),
                                             QStringLiteral("0"), QStringLiteral("0") }
                                      << false;
        // The count is expected as "1000", without a group separator.
        QTest::newRow("owner") << true << int(WorkspaceRole::owner)
                               << QStringList { QStringLiteral("Acme"), QStringLiteral("Owner"), QStringLiteral("12"),
                                      QStringLiteral("1000") }
                               << false;
        QTest::newRow("admin") << true << int(WorkspaceRole::admin)
                               << QStringList { QStringLiteral("Acme"), QStringLiteral("Admin"), QStringLiteral("12"),
                                      QStringLiteral("1000") }
                               << false;
        QTest::newRow("member") << true << int(WorkspaceRole::member)
                                << QStringList { QStringLiteral("Acme"), QStringLiteral("Member"), QStringLiteral("12"),
                                       QStringLiteral("1000") }
                                << true;
        // Without a membership the role reads "Member" and the notice appears, just as for a real
        // member.
        QTest::newRow("workspace without membership") << true << -1
                                                      << QStringList { QStringLiteral("Acme"), QStringLiteral("Member"),
                                                             QStringLiteral("12"), QStringLiteral("1000") }
                                                      << true;
    }

    void workspaceCard()
    {
        QFETCH(bool, hasWorkspace);
        QFETCH(int, role);
        QFETCH(QStringList, values);
        QFETCH(bool, notice);
        std::optional<Workspace> workspace;
        if (hasWorkspace)
            workspace = Workspace(QUuid::createUuid(), QStringLiteral("Acme"), QStringLiteral("acme"), {}, {});
        std::optional<WorkspaceRole> membershipRole;
        // Relies on the enumerators of WorkspaceRole not being negative, since -1 marks a missing
        // membership.
        if (role >= 0)
            membershipRole = WorkspaceRole(role);

        // The zeros expected without a workspace are passed in here; they do not show that the
        // presenter would clear other counts.
        const auto rows = SettingsPresenter::workspaceRows(
            workspace, membershipRole, hasWorkspace ? 12 : 0, hasWorkspace ? 1000 : 0);
        QStringList labels;
        QStringList shown;
        for (const SettingsInfoRow &row : rows) {
            labels.append(row.label);
            shown.append(row.value);
        }
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE(labels,
            (QStringList { QStringLiteral("Workspace"), QStringLiteral("Role"), QStringLiteral("Members"),
                QStringLiteral("Channels") }));
        QCOMPARE(shown, values);
        // The notice needs a workspace as well as a role below admin, so having no workspace at
        // all gives false.
        QCOMPARE(SettingsPresenter::showsAdminNotice(hasWorkspace, membershipRole), notice);
        const auto admin = SettingsPresenter::workspaceAdminAction(hasWorkspace);
        QCOMPARE(admin.isEnabled, hasWorkspace);
        QCOMPARE(admin.help,
            hasWorkspace ? QStringLiteral("Open workspace admin") : QStringLiteral("Select a workspace first"));
    }

    void profileButtons_data()
    {
        QTest::addColumn<bool>("canSubmit");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("cancel");

        QTest::newRow("drafts equal the profile") << true << false << false << false << false;
        QTest::newRow("valid change") << true << true << false << true << true;
        // An invalid draft blocks saving but can still be cancelled, so cancelling must not depend
        // on canSubmit.
        QTest::newRow("invalid change") << false << true << false << false << true;
        // Drafts still differ from the profile during a save, yet both buttons are off.
        QTest::newRow("saving") << false << true << true << false << false;
    }

    void profileButtons()
    {
        QFETCH(bool, canSubmit);
        QFETCH(bool, unsaved);
        QFETCH(bool, saving);
        QFETCH(bool, save);
        QFETCH(bool, cancel);
        // canSaveProfile is not told about a running save; the saving row expresses that through
        // canSubmit being false.
        QCOMPARE(SettingsPresenter::canSaveProfile(canSubmit, unsaved), save);
        QCOMPARE(SettingsPresenter::canCancelProfileEdit(unsaved, saving), cancel);
        // Leaving during a save keeps the drafts; at any other time they are reset.
        QCOMPARE(SettingsPresenter::resetsDraftsOnLeave(saving), !saving);
    }
};

KAVLO_TEST(SettingsPresenterTest)

} // namespace SettingsPresenterSuite
#include "SettingsPresenterTest.moc"
