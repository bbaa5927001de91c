/*
 * Checks the helper text and the live previews of a workspace setup screen. The slug and token
 * tests first run the typed text through the real formatters and then hand the result to the
 * presenter, so they cover the pair and would notice if the two stopped agreeing on what counts as
 * empty. The remaining tests call the presenter directly with a user or with raw text.
 */
#include "KavloFeatures/Administration/View/WorkspaceSetupPresenter.h"

#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"
#include "KavloCore/Input/WorkspaceSlugFormatter.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace WorkspaceSetupPresenterSuite {

using namespace kavlo;

namespace {

// Everything but the e-mail is fixed, so a difference between two rows of the account hint can
// come from nothing else.
UserProfile profileWithEmail(const QString &email)
{
    return UserProfile(QUuid::fromString(QStringLiteral("{6f1a2b3c-0000-4000-8000-000000000001}")),
        QStringLiteral("Mira Holt"), QStringLiteral("mira"), email, QStringLiteral("Designer"),
        QStringLiteral("person"), QString(), true);
}

} // namespace

class WorkspaceSetupPresenterTest final : public QObject {
    Q_OBJECT

private slots:
    void accountHint_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");

        const QString later = QStringLiteral("You can update how your profile appears later in Settings.");
        QTest::newRow("no signed-in user") << false << QString() << later;
        // Having a user is not enough for the "Signed in as" sentence. Without an e-mail there is
        // nothing to name, and the text equals the one for nobody signed in.
        QTest::newRow("signed in without an e-mail") << true << QString() << later;
        QTest::newRow("signed in with an e-mail")
            << true << QStringLiteral("mira@acme.test")
            << QStringLiteral(
                   "Signed in as mira@acme.test. You can update how your profile appears later in Settings.");
    }

    void accountHint()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, email);
        QFETCH(QString, expected);

        // The e-mail column is ignored when signedIn is false, because the presenter then receives
        // nullopt instead of a profile.
        const std::optional<UserProfile> user
            = signedIn ? std::optional<UserProfile>(profileWithEmail(email)) : std::nullopt;
        QCOMPARE(WorkspaceSetupPresenter::accountHelperText(user), expected);
    }

    void pathPreviewFollowsTheResolvedSlug_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing typed") << QString() << QStringLiteral("/your-workspace");
        QTest::newRow("a name") << QStringLiteral("Acme Design") << QStringLiteral("/acme-design");
        // The formatter drops all three characters and leaves an empty slug, so the preview shows
        // the same placeholder as an untouched field. "Acme Design" becomes "acme-design" and gets
        // the slash in front.
        QTest::newRow("punctuation only resolves to nothing")
            << QStringLiteral("!!!") << QStringLiteral("/your-workspace");
    }

    void pathPreviewFollowsTheResolvedSlug()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);

        QCOMPARE(WorkspaceSetupPresenter::workspacePathPreview(WorkspaceSlugFormatter::normalize(typed)), expected);
    }

    void tokenPreviewShowsTheResolvedToken_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");

        // The letters A to W make 23, one short of what the formatter accepts, and adding X makes
        // 24. The two rows pin both sides of that limit, so changing the minimum length breaks one
        // of them.
        const QString twentyThree = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW");
        const QString twentyFour = twentyThree + QStringLiteral("X");
        QTest::newRow("empty field") << QString() << QStringLiteral("invite-token");
        QTest::newRow("23 letters are too short") << twentyThree << QStringLiteral("invite-token");
        QTest::newRow("24 letters resolve, lower-cased") << twentyFour << twentyFour.toLower();
        QTest::newRow("a join link carries its token")
            << QStringLiteral("kavlo://join?invite=") + twentyFour << twentyFour.toLower();
        // The link is well formed but has no invite parameter, so the token resolves to nothing
        // and the placeholder must appear, not the pasted link.
        QTest::newRow("a link without a token")
            << QStringLiteral("kavlo://join?team=acme") << QStringLiteral("invite-token");
    }

    void tokenPreviewShowsTheResolvedToken()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, expected);

        const QString resolved = WorkspaceInviteTokenFormatter::normalizeJoinInput(pasted);
        QCOMPARE(WorkspaceSetupPresenter::inviteTokenPreview(resolved), expected);
    }

    // The arguments are prefix, value and placeholder. The value is a single space, so the result
    // is "/ " and not "/x": the placeholder is for an empty value.
    void previewShowsTheValueUntrimmed()
    {
        // The preview must show exactly what would be submitted; a blank value is not the placeholder.
        QCOMPARE(WorkspaceSetupPresenter::previewText(QStringLiteral("/"), QStringLiteral(" "), QStringLiteral("x")),
            QStringLiteral("/ "));
    }
};

KAVLO_TEST(WorkspaceSetupPresenterTest)

} // namespace WorkspaceSetupPresenterSuite
#include "WorkspaceSetupPresenterTest.moc"
