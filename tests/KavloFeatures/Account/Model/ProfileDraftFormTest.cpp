#include "KavloFeatures/Account/Model/ProfileDraftForm.h"

#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace ProfileDraftFormSuite {

using namespace kavlo;

namespace {

UserProfile storedProfile()
{
    return UserProfile(QUuid::createUuid(), QStringLiteral("Ada Lovelace"), QStringLiteral("@ada"),
        QStringLiteral("ada@kavlo.app"), QStringLiteral("Analyst"), QStringLiteral("person"), QByteArray("png"),
        QStringLiteral("Counting"), true);
}

} // namespace

class ProfileDraftFormTest : public QObject {
    Q_OBJECT

private slots:
    void fillingKeepsTheErrorLineClearingDropsIt()
    {
        ProfileDraftForm form;
        form.setProfileSaveErrorMessage(QStringLiteral("Keep your role under 60 characters."));
        form.fill(storedProfile());
        QCOMPARE(form.profileEmail(), QStringLiteral("ada@kavlo.app"));
        QVERIFY(form.profileSaveErrorMessage().has_value());
        QVERIFY(!form.hasUnsavedChanges(storedProfile()));
        form.clear();
        QCOMPARE(form.profileDisplayName(), QString());
        QCOMPARE(form.profileAvatarImageData(), std::nullopt);
        QCOMPARE(form.profileSaveErrorMessage(), std::nullopt);
    }

    void changesAgainstTheStoredProfile()
    {
        ProfileDraftForm form;
        const UserProfile stored = storedProfile();
        form.fill(stored);
        form.setProfileDisplayName(QStringLiteral("Ada Lovelace "));
        form.setProfileHandle(QStringLiteral("ADA"));
        QVERIFY(!form.hasUnsavedChanges(stored)); // a trailing space and letter case change nothing
        form.setProfileAvatarImageData(std::nullopt);
        QVERIFY(form.hasUnsavedChanges(stored)); // the picture was removed
        QCOMPARE(form.validate(), std::nullopt);
    }

    void anEqualDraftNotifiesNobody()
    {
        ProfileDraftForm form;
        form.fill(storedProfile());
        QSignalSpy names(&form, &ProfileDraftForm::profileDisplayNameChanged);
        form.fill(storedProfile());
        QCOMPARE(names.count(), 0);
    }
};

KAVLO_TEST(ProfileDraftFormTest)

} // namespace ProfileDraftFormSuite
#include "ProfileDraftFormTest.moc"
