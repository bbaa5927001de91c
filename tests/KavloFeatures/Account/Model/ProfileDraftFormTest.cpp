#include "KavloFeatures/Account/Model/ProfileDraftForm.h"

#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Services/ProfileRepository.h"
#include "tests/KavloFeatures/Support/EventTurns.h"
#include "tests/KavloFeatures/Support/HeldCalls.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace ProfileDraftFormSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

UserProfile storedProfile()
{
    return UserProfile(QUuid::createUuid(), QStringLiteral("Ada Lovelace"), QStringLiteral("@ada"),
        QStringLiteral("ada@kavlo.app"), QStringLiteral("Analyst"), QStringLiteral("person"), QByteArray("png"),
        QStringLiteral("Counting"), true);
}

// A profile service whose every update waits until the test answers or fails it.
class HeldProfileRepository final : public ProfileRepository {
public:
    HeldCalls<UserProfile> holds;
    QList<ProfileUpdateDraft> updates;

    QCoro::Task<UserProfile> updateCurrentUserProfile(ProfileUpdateDraft draft) override
    {
        updates.append(draft);
        const std::shared_ptr<HeldAnswer<UserProfile>> answer = holds.hold();
        co_return co_await answer->wait();
    }
};

// A form over a held profile service and a setup form's name; what it tells the model it sits in
// is written to `log`, with the saving flag as the model sees it then.
struct FormFixture {
    FormFixture()
        : form(ProfileDraftForm::Host {
            [this] { return repository; },
            [this] { log.append(QStringLiteral("cleared")); },
            [this](UserProfile saved) -> QCoro::Task<void> {
                log.append(
                    QStringLiteral("saved %1 while saving: %2")
                        .arg(saved.roleTitle, form.isSavingProfile() ? QStringLiteral("yes") : QStringLiteral("no")));
                co_return;
            },
            [this](TaskHandle::Body body) { tasks.start(std::move(body)); },
            [this] { return setupName; },
            [this](const QString &name) { setupName = name; },
        })
    {
    }

    //! Signed in as `user` with the drafts filled from it, as the model does.
    void signIn(const UserProfile &user)
    {
        form.setCurrentUser(user);
        form.fill(user);
    }

    std::shared_ptr<HeldProfileRepository> repository = std::make_shared<HeldProfileRepository>();
    QString setupName;
    QStringList log;
    ProfileDraftForm form;
    // Last: its tasks end before the form they write to.
    TaskScope tasks;
};

} // namespace

class ProfileDraftFormTest : public QObject {
    Q_OBJECT

private slots:
    void fillingKeepsTheErrorLineClearingDropsIt()
    {
        FormFixture fixture;
        ProfileDraftForm &form = fixture.form;
        form.setProfileSaveErrorMessage(QStringLiteral("Keep your role under 60 characters."));
        fixture.signIn(storedProfile());
        QCOMPARE(form.profileEmail(), QStringLiteral("ada@kavlo.app"));
        QVERIFY(form.profileSaveErrorMessage().has_value());
        QVERIFY(!form.hasUnsavedChanges());
        form.clear();
        QCOMPARE(form.profileDisplayName(), QString());
        QCOMPARE(form.profileAvatarImageData(), std::nullopt);
        QCOMPARE(form.profileSaveErrorMessage(), std::nullopt);
    }

    void changesAgainstTheStoredProfile()
    {
        FormFixture fixture;
        ProfileDraftForm &form = fixture.form;
        fixture.signIn(storedProfile());
        form.setProfileDisplayName(QStringLiteral("Ada Lovelace "));
        form.setProfileHandle(QStringLiteral("ADA"));
        QVERIFY(!form.hasUnsavedChanges()); // a trailing space and letter case change nothing
        form.setProfileAvatarImageData(std::nullopt);
        QVERIFY(form.hasUnsavedChanges()); // the picture was removed
        QCOMPARE(form.validate(), std::nullopt);
        // Nobody signed in: nothing is unsaved and nothing can be submitted, whatever the drafts.
        form.setCurrentUser(std::nullopt);
        QVERIFY(!form.hasUnsavedChanges());
        QVERIFY(!form.canSubmit());
    }

    void anEqualDraftNotifiesNobody()
    {
        FormFixture fixture;
        ProfileDraftForm &form = fixture.form;
        form.fill(storedProfile());
        QSignalSpy names(&form, &ProfileDraftForm::profileDisplayNameChanged);
        form.fill(storedProfile());
        QCOMPARE(names.count(), 0);
    }

    // The handle and the setup form's workspace name follow the display name while each is empty
    // or still what the previous name suggested; one the user chose stays.
    void theHandleAndTheWorkspaceNameFollowTheName_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("setupName");
        QTest::addColumn<QString>("expectedHandle");
        QTest::addColumn<QString>("expectedSetupName");
        QTest::newRow("both suggested") << "@ada-lovelace"
                                        << "Ada Lovelace's Workspace"
                                        << "@ada-king"
                                        << "Ada King's Workspace";
        QTest::newRow("suggested handle typed in capitals") << "ADA-LOVELACE"
                                                            << "Ada Lovelace's Workspace"
                                                            << "@ada-king"
                                                            << "Ada King's Workspace";
        QTest::newRow("both empty") << "  "
                                    << " "
                                    << "@ada-king"
                                    << "Ada King's Workspace";
        QTest::newRow("both chosen") << "countess"
                                     << "Analytical Engines"
                                     << "countess"
                                     << "Analytical Engines";
    }

    void theHandleAndTheWorkspaceNameFollowTheName()
    {
        QFETCH(QString, handle);
        QFETCH(QString, setupName);
        QFETCH(QString, expectedHandle);
        QFETCH(QString, expectedSetupName);
        FormFixture fixture;
        ProfileDraftForm &form = fixture.form;
        fixture.signIn(storedProfile());
        form.setProfileHandle(handle);
        form.setProfileSaveErrorMessage(QStringLiteral("Choose a handle."));
        fixture.setupName = setupName;
        form.updateDisplayName(QStringLiteral("Ada King"));
        QCOMPARE(form.profileDisplayName(), QStringLiteral("Ada King"));
        QCOMPARE(form.profileHandle(), expectedHandle);
        QCOMPARE(fixture.setupName, expectedSetupName);
        QCOMPARE(form.profileSaveErrorMessage(), std::nullopt);
    }

    // Drafts that break a rule, or nobody signed in, start no save: the rule's message is the error
    // line, and the model's failure text and toast stay.
    void aSaveThatCannotStartAsksNothing_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name") << true << "   "
                                    << "@ada"
                                    << "Enter your full name.";
        QTest::newRow("no handle") << true << "Ada Lovelace"
                                   << " "
                                   << "Choose a handle.";
        QTest::newRow("handle of symbols") << true << "Ada Lovelace"
                                           << "@!!"
                                           << "Use letters, numbers, periods, underscores, or hyphens in your handle.";
        QTest::newRow("nobody signed in") << false << "Ada Lovelace"
                                          << "@ada" << QString();
    }

    void aSaveThatCannotStartAsksNothing()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, displayName);
        QFETCH(QString, handle);
        QFETCH(QString, message);
        FormFixture fixture;
        ProfileDraftForm &form = fixture.form;
        form.fill(storedProfile());
        if (signedIn)
            form.setCurrentUser(storedProfile());
        form.updateDisplayName(displayName);
        form.updateHandle(handle);
        QCOMPARE(form.canSubmit(), false);
        form.save();
        runPendingTurns();
        QCOMPARE(form.profileSaveErrorMessage().value_or(QString()), message);
        QVERIFY(!form.isSavingProfile());
        QVERIFY(fixture.repository->updates.isEmpty());
        QVERIFY(fixture.log.isEmpty());
    }

    // A save sends the cleaned drafts; while it runs the form cannot be submitted again. A failure
    // is the error line and keeps every draft; a success goes to the model, the flag outlasting it.
    void aSaveSendsTheDraftsAndReportsItsEnd_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("failed") << true;
    }

    void aSaveSendsTheDraftsAndReportsItsEnd()
    {
        QFETCH(bool, fails);
        FormFixture fixture;
        ProfileDraftForm &form = fixture.form;
        UserProfile user = storedProfile();
        fixture.signIn(user);
        form.setProfileSaveErrorMessage(QStringLiteral("Choose a handle."));
        form.updateRoleTitle(QStringLiteral(" Product lead "));
        form.updateStatusLine(QStringLiteral("  "));
        QVERIFY(form.canSubmit());

        form.save();
        QVERIFY(form.isSavingProfile());
        QVERIFY(!form.canSubmit());
        QCOMPARE(form.profileSaveErrorMessage(), std::nullopt);
        QCOMPARE(fixture.log, QStringList { QStringLiteral("cleared") });
        runPendingTurns();
        QCOMPARE(fixture.repository->updates,
            QList { ProfileUpdateDraft(QStringLiteral("Ada Lovelace"), QStringLiteral("@ada"),
                QStringLiteral("Product lead"), std::nullopt, QByteArray("png")) });
        const std::shared_ptr<HeldAnswer<UserProfile>> answer = fixture.repository->holds.next();
        QVERIFY(answer);

        if (fails) {
            answer->fail(KavloError(QStringLiteral("The profile service is unavailable.")));
            QCOMPARE(
                form.profileSaveErrorMessage(), std::optional(QStringLiteral("The profile service is unavailable.")));
            QCOMPARE(fixture.log, QStringList { QStringLiteral("cleared") });
            QCOMPARE(form.profileRoleTitle(), QStringLiteral(" Product lead "));
            QCOMPARE(form.profileStatusLine(), QStringLiteral("  "));
            QVERIFY(form.hasUnsavedChanges());
        } else {
            user.roleTitle = QStringLiteral("Product lead");
            answer->answer(user);
            QCOMPARE(fixture.log,
                (QStringList { QStringLiteral("cleared"), QStringLiteral("saved Product lead while saving: yes") }));
            QCOMPARE(form.profileSaveErrorMessage(), std::nullopt);
        }
        QVERIFY(!form.isSavingProfile());
        QVERIFY(form.canSubmit());
    }

    // A picture that cannot be used is the error line and leaves the picture draft; the reset
    // takes the stored profile again without the line, and empties the drafts with nobody signed in.
    void aRejectedPictureAndTheReset()
    {
        FormFixture fixture;
        ProfileDraftForm &form = fixture.form;
        fixture.signIn(storedProfile());
        form.updateAvatarImageData(QByteArray("jpeg"));
        form.rejectAvatarImage(QStringLiteral("Choose an image file."));
        QCOMPARE(form.profileAvatarImageData(), std::optional(QByteArray("jpeg")));
        QCOMPARE(form.profileSaveErrorMessage(), std::optional(QStringLiteral("Choose an image file.")));
        QVERIFY(form.hasUnsavedChanges());
        form.resetDrafts();
        QCOMPARE(form.profileAvatarImageData(), std::optional(QByteArray("png")));
        QCOMPARE(form.profileSaveErrorMessage(), std::nullopt);
        QVERIFY(!form.hasUnsavedChanges());

        form.setCurrentUser(std::nullopt);
        form.resetDrafts();
        QCOMPARE(form.profileDisplayName(), QString());
        QCOMPARE(form.profileEmail(), QString());
    }

    void aNewSessionEndsTheSaveStateAndKeepsTheDrafts()
    {
        FormFixture fixture;
        ProfileDraftForm &form = fixture.form;
        fixture.signIn(storedProfile());
        form.updateRoleTitle(QStringLiteral("Lead"));
        form.setIsSavingProfile(true);
        form.setProfileSaveErrorMessage(QStringLiteral("Offline."));
        form.resetSaveState();
        QVERIFY(!form.isSavingProfile());
        QCOMPARE(form.profileSaveErrorMessage(), std::nullopt);
        QCOMPARE(form.profileRoleTitle(), QStringLiteral("Lead"));
    }
};

KAVLO_TEST(ProfileDraftFormTest)

} // namespace ProfileDraftFormSuite
#include "ProfileDraftFormTest.moc"
