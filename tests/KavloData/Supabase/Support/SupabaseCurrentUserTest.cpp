/*
 * Checks how makeCurrentUser combines an auth user with an optional profile row into one
 * UserProfile. A value in the row wins, then come the auth user's email and metadata, and last a
 * default that is fixed or derived from the id or the email. Blank text counts as missing at each
 * of these steps, so one test fills a source with blanks to reach the next. The tests start from
 * the nearly empty authUser and profileRow and set only the fields they are about.
 * displayNameFallback, which turns an email address into a name, is also tested directly.
 */
#include "KavloData/Supabase/Support/SupabaseCurrentUser.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace SupabaseCurrentUserSuite {

using namespace kavlo;

namespace {

// Shared by the auth user and the row, so both describe the same person. Its first eight digits,
// in lower case, are the default handle.
const QUuid userID(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

// Metadata is left unset, so a test sees the defaults unless it fills fields in.
SupabaseAuthUser authUser(std::optional<QString> email = std::nullopt)
{
    SupabaseAuthUser user;
    user.id = userID;
    user.email = std::move(email);
    return user;
}

ProfileRow profileRow()
{
    ProfileRow row;
    row.id = userID;
    return row;
}

} // namespace

class SupabaseCurrentUserTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bareAuthUserGetsEveryDefault()
    {
        const UserProfile user = makeCurrentUser(authUser(), std::nullopt);
        QCOMPARE(user.id(), userID);
        QCOMPARE(user.email, QString());
        QCOMPARE(user.displayName, QStringLiteral("Workspace Member"));
        // With no username to use, the handle is "@" and the first eight hex digits of the id:
        // E621E1F8 becomes @e621e1f8.
        QCOMPARE(user.handle, QStringLiteral("@e621e1f8"));
        QCOMPARE(user.roleTitle, QStringLiteral("Member"));
        QCOMPARE(user.avatarSymbol, QStringLiteral("person.crop.circle"));
        QCOMPARE(user.avatarImageData, std::optional<QByteArray>());
        QCOMPARE(user.statusLine, QStringLiteral("Connected"));
        QVERIFY(!user.isProfileComplete);
    }

    void profileRowComesFirstAndIsTrimmed()
    {
        // The auth user gets values that differ from the row's, so a field taken from the wrong
        // source shows up in the comparison.
        SupabaseAuthUser user = authUser(QStringLiteral("auth@example.com"));
        user.userMetadata.displayName = QStringLiteral("Meta Name");
        user.userMetadata.roleTitle = QStringLiteral("Meta Role");
        user.userMetadata.avatarSymbol = QStringLiteral("star");
        user.userMetadata.preferredUsername = QStringLiteral("meta");
        ProfileRow row = profileRow();
        row.email = QStringLiteral(" ada@example.com ");
        row.displayName = QStringLiteral(" Ada Lovelace\n");
        // The handle is put in lower case and keeps a single at sign, although the row's value
        // already starts with one.
        row.handle = QStringLiteral("@ADA.Dev");
        row.roleTitle = QStringLiteral(" Analyst ");
        row.avatarSymbol = QStringLiteral("brain");
        row.avatarImageData = QStringLiteral("aGk=");
        row.statusLine = QStringLiteral(" Computing ");
        // Completion depends only on this text not being blank. It is not parsed, so even a value
        // that is no date marks the profile complete.
        row.profileCompletedAt = QStringLiteral("not a date, but not blank");

        const UserProfile profile = makeCurrentUser(user, row);
        QCOMPARE(profile.email, QStringLiteral("ada@example.com"));
        QCOMPARE(profile.displayName, QStringLiteral("Ada Lovelace"));
        QCOMPARE(profile.handle, QStringLiteral("@ada.dev"));
        QCOMPARE(profile.roleTitle, QStringLiteral("Analyst"));
        QCOMPARE(profile.avatarSymbol, QStringLiteral("brain"));
        QCOMPARE(profile.avatarImageData, std::optional(QByteArray("hi")));
        QCOMPARE(profile.statusLine, QStringLiteral("Computing"));
        QVERIFY(profile.isProfileComplete);
    }

    void blankProfileFieldsFallToTheMetadata()
    {
        SupabaseAuthUser user = authUser(QStringLiteral("auth@example.com"));
        // Each metadata field has a second choice: a blank displayName gives way to fullName, a
        // blank preferredUsername to userName, and an unset roleTitle to title.
        user.userMetadata.displayName = QStringLiteral("   ");
        user.userMetadata.fullName = QStringLiteral("  Grace Hopper ");
        user.userMetadata.preferredUsername = QStringLiteral(" ");
        user.userMetadata.userName = QStringLiteral("Grace_H");
        user.userMetadata.title = QStringLiteral("Rear Admiral");
        user.userMetadata.avatarSymbol = QStringLiteral("star");
        ProfileRow row = profileRow();
        row.displayName = QStringLiteral(" ");
        row.email = QStringLiteral("");
        row.handle = QStringLiteral("\n");
        row.statusLine = QStringLiteral(" ");
        // Blanks alone do not count as a completion date, so the profile stays incomplete.
        row.profileCompletedAt = QStringLiteral("  ");

        const UserProfile profile = makeCurrentUser(user, row);
        QCOMPARE(profile.email, QStringLiteral("auth@example.com"));
        QCOMPARE(profile.displayName, QStringLiteral("Grace Hopper"));
        QCOMPARE(profile.handle, QStringLiteral("@grace_h"));
        QCOMPARE(profile.roleTitle, QStringLiteral("Rear Admiral"));
        QCOMPARE(profile.avatarSymbol, QStringLiteral("star"));
        QCOMPARE(profile.statusLine, QStringLiteral("Connected"));
        QVERIFY(!profile.isProfileComplete);
    }

    void displayNameFromTheEmailAddress()
    {
        // Neither a row nor metadata names the user, so the name comes from the part before the at
        // sign. It is split at "_", ".." and "-", the empty piece between the two dots is dropped,
        // and each word is capitalised. The email itself is only trimmed.
        const UserProfile profile
            = makeCurrentUser(authUser(QStringLiteral(" team_lead..ops-desk@example.com ")), std::nullopt);
        QCOMPARE(profile.displayName, QStringLiteral("Team Lead Ops Desk"));
        QCOMPARE(profile.email, QStringLiteral("team_lead..ops-desk@example.com"));
        // Dots alone leave no word to use, so the fixed default applies.
        QCOMPARE(makeCurrentUser(authUser(QStringLiteral("...@example.com")), std::nullopt).displayName,
            QStringLiteral("Workspace Member"));
    }

    void avatarIsStrictBase64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QByteArray>>("image");
        QTest::newRow("valid") << QStringLiteral("aGk=") << std::optional(QByteArray("hi"));
        QTest::newRow("not Base64") << QStringLiteral("not base64!") << std::optional<QByteArray>();
        // Unlike the text fields, image data is not trimmed first: a blank before otherwise valid
        // Base64 makes it invalid.
        QTest::newRow("blank around it") << QStringLiteral(" aGk=") << std::optional<QByteArray>();
        QTest::newRow("line break inside") << QStringLiteral("aG\nk=") << std::optional<QByteArray>();
        QTest::newRow("padding missing") << QStringLiteral("aGk") << std::optional<QByteArray>();
        // The characters "-" and "_" belong to the URL-safe variant of Base64, which is refused
        // even with correct padding.
        QTest::newRow("URL alphabet") << QStringLiteral("-_8=") << std::optional<QByteArray>();
    }
    void avatarIsStrictBase64()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QByteArray>, image);
        ProfileRow row = profileRow();
        row.avatarImageData = text;
        // Refused text gives no image at all, which is not the same as an image of zero bytes.
        QCOMPARE(makeCurrentUser(authUser(), row).avatarImageData, image);
    }

    void displayNameFallback_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::newRow("separators become blanks")
            << QStringLiteral("team_lead..ops-desk@example.com") << std::optional(QStringLiteral("Team Lead Ops Desk"));
        // Letters after the first are put in lower case, so capitals inside a word are lost:
        // mcDonald becomes Mcdonald.
        QTest::newRow("capitalised word by word")
            << QStringLiteral("JOHN.mcDonald@example.com") << std::optional(QStringLiteral("John Mcdonald"));
        // The empty text before the leading at sign is skipped and the next piece, first.last, is
        // used.
        QTest::newRow("leading at sign") << QStringLiteral("@first.last@example.com")
                                         << std::optional(QStringLiteral("First Last"));
        QTest::newRow("no at sign") << QStringLiteral("just-a-name") << std::optional(QStringLiteral("Just A Name"));
        QTest::newRow("letters outside ASCII")
            << QStringLiteral("émile_zola@example.fr") << std::optional(QStringLiteral("Émile Zola"));
        QTest::newRow("only separators") << QStringLiteral("...@example.com") << std::optional<QString>();
        // Blanks before the at sign do count as the piece to use. They hold no word, so the result
        // is no name, and the domain is not tried instead.
        QTest::newRow("blank before the at sign") << QStringLiteral("  @example.com") << std::optional<QString>();
        QTest::newRow("empty") << QString() << std::optional<QString>();
        QTest::newRow("only at signs") << QStringLiteral("@@") << std::optional<QString>();
    }
    void displayNameFallback()
    {
        QFETCH(QString, email);
        QFETCH(std::optional<QString>, name);
        // The qualification is required: inside the class, the test slot of the same name hides
        // the free function.
        QCOMPARE(kavlo::displayNameFallback(email), name);
    }
};

KAVLO_TEST(SupabaseCurrentUserTest)

} // namespace SupabaseCurrentUserSuite
#include "SupabaseCurrentUserTest.moc"
