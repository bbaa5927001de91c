// The live scaffold's vocabulary: its error's text, the seeded people and workspace, and the
// profile edits of the user store.

#include "tests/KavloData/LiveScaffold/ScaffoldFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ScaffoldBasicsSuite {

using namespace kavlo;
using namespace kavlo::test;

class ScaffoldBasicsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theErrorDescribesItselfWithItsTextUnchanged()
    {
        const QString text = QStringLiteral("  Any text, kept as given.  ");
        const LiveScaffoldError error = LiveScaffoldError::unavailable(text);
        QCOMPARE(error.description(), text);
        QCOMPARE(QString::fromUtf8(error.what()), text);
        QCOMPARE(error.kind(), LiveScaffoldError::Kind::unavailable);
    }

    void theSeedHoldsTheUserTheOwnerAndThePilotWorkspace()
    {
        QCOMPARE(uppercaseUUIDString(ScaffoldWorkspaceSeed::currentUserID()),
            QStringLiteral("EFEFEFEF-EFEF-EFEF-EFEF-EFEFEFEFEFEF"));
        QCOMPARE(uppercaseUUIDString(ScaffoldWorkspaceSeed::invitedWorkspaceID()),
            QStringLiteral("DADADADA-DADA-DADA-DADA-DADADADADADA"));
        QCOMPARE(uppercaseUUIDString(ScaffoldWorkspaceSeed::ownerID()),
            QStringLiteral("ABCDABCD-ABCD-ABCD-ABCD-ABCDABCDABCD"));

        QCOMPARE(ScaffoldWorkspaceSeed::currentUser(),
            UserProfile(me(), QStringLiteral("Phase One User"), QStringLiteral("@phase1"),
                QStringLiteral("phase1@kavlo.app"), QStringLiteral("Workspace Owner"),
                QStringLiteral("person.crop.circle.badge.plus"), std::nullopt,
                QStringLiteral("Preparing the real backend path"), false));
        QCOMPARE(ScaffoldWorkspaceSeed::invitedWorkspaceOwner(),
            UserProfile(pilotOwner(), QStringLiteral("Launch Admin"), QStringLiteral("@launch-admin"),
                QStringLiteral("launch-admin@kavlo.app"), QStringLiteral("Owner"),
                QStringLiteral("person.crop.circle.badge.checkmark"), std::nullopt,
                QStringLiteral("Holding the shared pilot workspace"), true));
        QCOMPARE(ScaffoldWorkspaceSeed::invitedWorkspace(),
            Workspace(pilot(), QStringLiteral("Pilot Workspace"), QStringLiteral("pilot-workspace"),
                QStringLiteral("Shared launch room for the first invited team."),
                QStringLiteral("Coordinate the pilot rollout")));
    }

    void aProfileEditAppliesTheDraftRules_data()
    {
        QTest::addColumn<ProfileUpdateDraft>("draft");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("roleTitle");
        QTest::addColumn<QString>("statusLine");

        QTest::newRow("everything given, trimmed") << ProfileUpdateDraft(QStringLiteral("  Mira Holt \n"),
            QStringLiteral(" Mira Holt "), QStringLiteral(" Designer "), QStringLiteral("\tShipping\t"))
                                                   << QStringLiteral("Mira Holt") << QStringLiteral("@mira-holt")
                                                   << QStringLiteral("Designer") << QStringLiteral("Shipping");
        QTest::newRow("blank name is stored empty")
            << ProfileUpdateDraft(QStringLiteral("   "), QStringLiteral("mira")) << QString() << QStringLiteral("@mira")
            << QStringLiteral("Member") << QStringLiteral("Connected");
        QTest::newRow("handle of punctuation keeps the old handle")
            << ProfileUpdateDraft(QStringLiteral("Mira"), QStringLiteral(" @@ -- !! ")) << QStringLiteral("Mira")
            << QStringLiteral("@phase1") << QStringLiteral("Member") << QStringLiteral("Connected");
        QTest::newRow("blank role title and status line take the defaults")
            << ProfileUpdateDraft(
                   QStringLiteral("Mira"), QStringLiteral("mira"), QStringLiteral("  "), QStringLiteral(" \n "))
            << QStringLiteral("Mira") << QStringLiteral("@mira") << QStringLiteral("Member")
            << QStringLiteral("Connected");
    }
    void aProfileEditAppliesTheDraftRules()
    {
        QFETCH(ProfileUpdateDraft, draft);
        QFETCH(QString, displayName);
        QFETCH(QString, handle);
        QFETCH(QString, roleTitle);
        QFETCH(QString, statusLine);
        ScaffoldCurrentUserStore store(ScaffoldWorkspaceSeed::currentUser());

        const UserProfile updated = store.updateCurrentUserProfile(draft);

        QCOMPARE(updated.displayName, displayName);
        QCOMPARE(updated.handle, handle);
        QCOMPARE(updated.roleTitle, roleTitle);
        QCOMPARE(updated.statusLine, statusLine);
        QVERIFY(updated.isProfileComplete);
        // Identity, address and symbol never change.
        QCOMPARE(updated.id(), me());
        QCOMPARE(updated.email, ScaffoldWorkspaceSeed::currentUser().email);
        QCOMPARE(updated.avatarSymbol, ScaffoldWorkspaceSeed::currentUser().avatarSymbol);
        QCOMPARE(store.currentUser(), updated);
    }

    void aDraftWithoutAvatarRemovesTheEarlierOne()
    {
        ScaffoldCurrentUserStore store(ScaffoldWorkspaceSeed::currentUser());
        QVERIFY(!store.currentUser().isProfileComplete);
        const QByteArray image("\x89PNG", 4);
        QCOMPARE(store
                     .updateCurrentUserProfile(ProfileUpdateDraft(
                         QStringLiteral("A"), QStringLiteral("a"), std::nullopt, std::nullopt, image))
                     .avatarImageData,
            std::optional<QByteArray>(image));
        QCOMPARE(store.updateCurrentUserProfile(ProfileUpdateDraft(QStringLiteral("A"), QStringLiteral("a")))
                     .avatarImageData,
            std::optional<QByteArray>());
    }
};

KAVLO_TEST(ScaffoldBasicsTest)

} // namespace ScaffoldBasicsSuite
#include "ScaffoldBasicsTest.moc"
