/*
 * Pins down the rules of the profile and workspace value types: role permissions, last-owner
 * protection, archive state, equality and hashing, and the exact JSON they write and accept. Fixed
 * ids and two builders supply baseline values, so a test states just the field it varies. Encoding
 * tests go through toJson or roundTrip and compare the result with a value or with literal JSON.
 * Failure tests run as table rows: a row names a type, a JSON text, and the error kind and key
 * path expected from decoding, and one shared dispatcher turns the type name into the matching
 * fromJson call.
 */
#include "KavloCore/Domain/ProfileUpdateDraft.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloCore/Domain/WorkspaceSetupDraft.h"
#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloCore/Domain/DomainJsonSupport.h"
#include "tests/support/KavloTest.h"

#include <QSet>
#include <QTest>

namespace ProfileWorkspaceSuite {

using namespace kavlo;
using namespace kavlo::domaintest;
using namespace std::chrono_literals;

namespace {

// The ids are dereferenced straight from parseUUID's optional while statics are initialised, so
// these literals must stay parseable. The upper-case spelling matters too: the JSON tests expect
// ids to be written this way.
const QUuid userU = *parseUUID(u"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17");
const QUuid userV = *parseUUID(u"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65");
const QUuid workspaceW = *parseUUID(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// "Zoë" spelled with a precomposed and with a decomposed diaeresis: canonically equivalent.
const QString zoePrecomposed = u"Zo\u00EB"_qs;
// Four UTF-16 units here against three in the precomposed form, so a plain QString comparison
// tells the two apart. The tests rely on that to detect text that was normalised on the way
// through.
const QString zoeDecomposed = u"Zoe\u0308"_qs;

// Uses the constructor form that takes no avatar, so avatarImageData is absent and its key stays
// out of the JSON. The key list and the absent-avatar test both depend on this.
UserProfile profile(const QUuid &id = userU, const QString &displayName = u"Ada Park"_qs)
{
    return UserProfile(id, displayName, u"@ada"_qs, u"ada@example.com"_qs, u"Design Lead"_qs, u"person.crop.circle"_qs,
        u"Connected"_qs, true);
}

// The defaults must agree with the literal JSON in the lower-case UUID test, which expects its
// decoded workspace to equal workspace().
Workspace workspace(std::optional<Timestamp> archivedAt = std::nullopt)
{
    return Workspace(
        workspaceW, u"Northwind"_qs, u"northwind"_qs, u"Ship it together."_qs, u"Northwind overview"_qs, archivedAt);
}

// Discards the decoded value because callers care about the exception, which passes straight
// through. A new type in the failure table needs a branch here; without one, qFatal aborts the
// whole test program instead of failing a single row.
void decodeAs(const QString &type, const Json &json)
{
    if (type == u"UserProfile")
        (void)fromJson<UserProfile>(json);
    else if (type == u"ProfileUpdateDraft")
        (void)fromJson<ProfileUpdateDraft>(json);
    else if (type == u"Workspace")
        (void)fromJson<Workspace>(json);
    else if (type == u"WorkspaceMembership")
        (void)fromJson<WorkspaceMembership>(json);
    else if (type == u"WorkspaceMember")
        (void)fromJson<WorkspaceMember>(json);
    else if (type == u"WorkspaceSetupDraft")
        (void)fromJson<WorkspaceSetupDraft>(json);
    else
        qFatal("unknown type");
}

// Valid starting point for the broken profiles in the failure table. It has to decode without
// error as it stands, otherwise a row that damages one key could fail because of a different one.
// It carries no avatarImageData, so a row can add that key.
const char *const profileJson = R"({"id":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","displayName":"Ada","handle":"@ada",
    "email":"ada@example.com","roleTitle":"Lead","avatarSymbol":"person","statusLine":"Here","isProfileComplete":true})";

} // namespace

// Qt Test runs the private slots as tests and calls a slot once per row of the slot with the same
// name plus _data. Rename such a pair together, or QFETCH finds no columns. Because Q_OBJECT
// appears in a .cpp file, the .moc include at the end is needed to bring in the generated code.
class ProfileWorkspaceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rolePermissions_data()
    {
        QTest::addColumn<WorkspaceRole>("role");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("invites");
        QTest::addColumn<bool>("members");
        QTest::addColumn<bool>("archive");
        QTest::newRow("owner") << WorkspaceRole::owner << u"owner"_qs << u"Owner"_qs << true << true << true;
        // Admin and owner differ in a single permission: both manage invites and members, but
        // archiving is left to the owner.
        QTest::newRow("admin") << WorkspaceRole::admin << u"admin"_qs << u"Admin"_qs << true << true << false;
        QTest::newRow("member") << WorkspaceRole::member << u"member"_qs << u"Member"_qs << false << false << false;
    }
    void rolePermissions()
    {
        QFETCH(WorkspaceRole, role);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QFETCH(bool, invites);
        QFETCH(bool, members);
        QFETCH(bool, archive);
        QCOMPARE(toRawValue(role), raw);
        QCOMPARE(id(role), raw);
        // Must stay qualified: QFETCH has declared a local QString called title, which hides the
        // free function of that name.
        QCOMPARE(kavlo::title(role), title);
        QCOMPARE(canManageInvites(role), invites);
        QCOMPARE(canManageMembers(role), members);
        QCOMPARE(canArchiveWorkspace(role), archive);
        QCOMPARE(fromRawValue<WorkspaceRole>(raw), std::optional(role));
        // A role is encoded as a bare JSON string holding its raw value, so admin becomes "admin"
        // and not an object or a number.
        QCOMPARE(dumped(encodeValue(role)), dumped(Json(raw.toStdString())));
    }

    // The one rule the sheet's role picker and Remove button, the model's checks and the stores'
    // refusals all ask. A count that missed the member themself (zero owners) still protects them.
    void theLastOwnerStays_data()
    {
        QTest::addColumn<WorkspaceRole>("role");
        QTest::addColumn<int>("owners");
        QTest::addColumn<bool>("lastOwner");
        QTest::newRow("the only owner") << WorkspaceRole::owner << 1 << true;
        QTest::newRow("an owner nobody counted") << WorkspaceRole::owner << 0 << true;
        QTest::newRow("one of two owners") << WorkspaceRole::owner << 2 << false;
        QTest::newRow("one of three owners") << WorkspaceRole::owner << 3 << false;
        QTest::newRow("an admin beside one owner") << WorkspaceRole::admin << 1 << false;
        // A count of zero protects nobody but an owner. A check on the number alone, such as
        // owners <= 1, would wrongly return true for this row and for the two rows with a single
        // owner beside another role.
        QTest::newRow("an admin where no owner is counted") << WorkspaceRole::admin << 0 << false;
        QTest::newRow("a member beside one owner") << WorkspaceRole::member << 1 << false;
    }
    void theLastOwnerStays()
    {
        QFETCH(WorkspaceRole, role);
        QFETCH(int, owners);
        QFETCH(bool, lastOwner);
        QCOMPARE(isLastOwner(role, owners), lastOwner);
    }

    void rolesAreListedOwnerFirst()
    {
        // Member lists rank by this order.
        const std::array expected { WorkspaceRole::owner, WorkspaceRole::admin, WorkspaceRole::member };
        // Adding, removing or moving a role in allCases fails here, a prompt to check how the new
        // order ranks members in lists.
        QVERIFY(allCases<WorkspaceRole> == expected);
    }

    void roleRawTextIsExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("capitalised") << u"Admin"_qs;
        // "Owner" is what title() returns for the owner role, so this row keeps display text from
        // being accepted as a stored value.
        QTest::newRow("title of owner") << u"Owner"_qs;
        QTest::newRow("leading space") << u" admin"_qs;
        QTest::newRow("empty") << QString();
        QTest::newRow("upper case") << u"MEMBER"_qs;
    }
    void roleRawTextIsExact()
    {
        QFETCH(QString, text);
        // The lookup may neither trim nor fold case: trimming would turn " admin" into a valid
        // role, and folding would do the same for "MEMBER".
        QCOMPARE(fromRawValue<WorkspaceRole>(text), std::nullopt);
    }

    void anyArchiveDateArchives_data()
    {
        QTest::addColumn<bool>("hasDate");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("archived");
        QTest::newRow("no date") << false << qint64(0) << false;
        QTest::newRow("past") << true << qint64(1'700'000'000'000'000) << true;
        // 4,102,444,800 seconds after the epoch is the start of the year 2100 in UTC. The row
        // shows that isArchived() does not compare the date with the current time.
        QTest::newRow("far future") << true << qint64(4'102'444'800'000'000) << true;
        // Zero microseconds is a real date. An implementation that used zero to mean "not
        // archived" would fail here.
        QTest::newRow("the epoch itself") << true << qint64(0) << true;
    }
    void anyArchiveDateArchives()
    {
        QFETCH(bool, hasDate);
        QFETCH(qint64, micros);
        QFETCH(bool, archived);
        // The micros column is ignored when hasDate is false, so "no date" and "the epoch itself"
        // share the value 0 and differ purely in whether the optional is filled.
        const auto date = hasDate ? std::optional(Timestamp::fromMicrosecondsSinceEpoch(micros)) : std::nullopt;
        QCOMPARE(workspace(date).isArchived(), archived);
    }

    void memberKeepsTheIdItWasBuiltWith()
    {
        WorkspaceMember member(profile(userU), WorkspaceRole::admin);
        QCOMPARE(member.id(), userU);
        // The id is taken from the profile at construction and does not follow later assignments.
        // From here on the member has id userU while its profile has id userV.
        member.profile = profile(userV);
        QCOMPARE(member.id(), userU);
        QCOMPARE(member.profile.id(), userV);

        // Identity is not equality: the same profile and role under another id differ.
        const WorkspaceMember fresh(profile(userV), WorkspaceRole::admin);
        QVERIFY(member != fresh);
        // The JSON form carries the id as it stands and reads it back as written.
        const WorkspaceMember decoded = roundTrip(member);
        // A decoder that rebuilt the id from the nested profile would return userV here and lose
        // the difference set up above.
        QCOMPARE(decoded.id(), userU);
        QCOMPARE(decoded.profile.id(), userV);
        QVERIFY(decoded == member);
    }

    void identityIsNotEquality()
    {
        // The arguments are membership id, workspace id, user id, role. userV merely serves as a
        // convenient distinct membership id here; the user is userU.
        const WorkspaceMembership owner(userV, workspaceW, userU, WorkspaceRole::owner);
        const WorkspaceMembership member(userV, workspaceW, userU, WorkspaceRole::member);
        QVERIFY(owner != member);

        UserProfile away = profile();
        away.statusLine = u"Away"_qs;
        QVERIFY(away != profile());

        QVERIFY(workspace(Timestamp::fromMicrosecondsSinceEpoch(1)) != workspace());
        // One microsecond apart is enough to differ, so equality looks at the date itself and not
        // just at whether the workspace is archived.
        QVERIFY(
            workspace(Timestamp::fromMicrosecondsSinceEpoch(1)) != workspace(Timestamp::fromMicrosecondsSinceEpoch(2)));

        // The ids of a membership are three separate fields: swapping user and membership ids matters.
        QVERIFY(WorkspaceMembership(userU, workspaceW, userV, WorkspaceRole::owner) != owner);
    }

    void canonicallyEquivalentTextIsEqual()
    {
        const UserProfile precomposed = profile(userU, zoePrecomposed);
        const UserProfile decomposed = profile(userU, zoeDecomposed);
        QVERIFY(precomposed == decomposed);
        // Values that compare equal must hash equally for the same seed, or QSet would keep both
        // spellings. Any change to how text is compared has to be made in qHash as well; the set
        // size of 1 checks the two together.
        QCOMPARE(qHash(precomposed, 7), qHash(decomposed, 7));
        QCOMPARE(QSet<UserProfile>({ precomposed, decomposed }).size(), 1);
        // Stored unchanged: only comparison sees the composed form.
        QCOMPARE(decomposed.displayName, zoeDecomposed);
        QCOMPARE(roundTrip(decomposed).displayName, zoeDecomposed);

        // Optional text compares the same way; nested values use their own equality.
        const WorkspaceSetupDraft a(u"Team"_qs, u"team"_qs, zoePrecomposed);
        const WorkspaceSetupDraft b(u"Team"_qs, u"team"_qs, zoeDecomposed);
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(
            WorkspaceMember(precomposed, WorkspaceRole::member) == WorkspaceMember(decomposed, WorkspaceRole::member));
        // Equivalence stops at different spellings of the same character: dropping the diaeresis
        // altogether gives a different name.
        QVERIFY(profile(userU, u"Zoe"_qs) != precomposed);
    }

    void absentAvatarDiffersFromEmptyAvatar()
    {
        const UserProfile withoutField = profile();
        const UserProfile explicitlyAbsent(userU, u"Ada Park"_qs, u"@ada"_qs, u"ada@example.com"_qs, u"Design Lead"_qs,
            u"person.crop.circle"_qs, std::nullopt, u"Connected"_qs, true);
        // QByteArray() is empty, but wrapped in the optional it still counts as a value. Presence
        // therefore separates this profile from the other two, not the number of bytes.
        const UserProfile emptyBytes(userU, u"Ada Park"_qs, u"@ada"_qs, u"ada@example.com"_qs, u"Design Lead"_qs,
            u"person.crop.circle"_qs, QByteArray(), u"Connected"_qs, true);
        QVERIFY(withoutField == explicitlyAbsent);
        QVERIFY(withoutField != emptyBytes);

        // The difference survives the JSON form: absent leaves the key out, empty bytes are written.
        QVERIFY(!toJson(withoutField).contains("avatarImageData"));
        QVERIFY(toJson(emptyBytes).contains("avatarImageData"));
        QCOMPARE(roundTrip(withoutField).avatarImageData, std::nullopt);
        const UserProfile emptyBack = roundTrip(emptyBytes);
        // Checked separately so that a decoder which turns empty bytes into an absent avatar is
        // reported for exactly that.
        QVERIFY(emptyBack.avatarImageData.has_value());
        QVERIFY(emptyBack == emptyBytes);
    }

    void draftsDefaultToAbsent()
    {
        const ProfileUpdateDraft draft(u"Ada"_qs, u"@ada"_qs);
        QCOMPARE(draft.roleTitle, std::nullopt);
        QCOMPARE(draft.statusLine, std::nullopt);
        QCOMPARE(draft.avatarImageData, std::nullopt);
        // The third argument is roleTitle. An empty string that is present must not equal a
        // missing one, so a draft can tell "set to blank" from "not given".
        QVERIFY(draft != ProfileUpdateDraft(u"Ada"_qs, u"@ada"_qs, QString()));
        // Comparing the full text shows that absent fields are left out altogether; writing
        // "roleTitle":null would fail.
        QCOMPARE(toJson(draft).dump(), std::string(R"({"displayName":"Ada","handle":"@ada"})"));

        const WorkspaceSetupDraft setup(u"Northwind"_qs, u"northwind"_qs);
        QCOMPARE(setup.tagline, std::nullopt);
        QCOMPARE(setup.heroTitle, std::nullopt);
        QCOMPARE(toJson(setup).dump(), std::string(R"({"name":"Northwind","slug":"northwind"})"));
    }

    void jsonRoundTrips()
    {
        // The explicit length 8 is required: the data contains a zero byte, and without a length
        // QByteArray would stop there and keep six bytes. The zero and the 0xFF also show that the
        // image survives as raw bytes, not as text.
        const QByteArray image("\x89PNG\r\n\x00\xff", 8);
        const UserProfile withImage(userU, zoeDecomposed, u"@zoe"_qs, u"zoe@example.com"_qs, u"Ops"_qs, u"star"_qs,
            image, u"On call"_qs, false);
        QVERIFY(roundTrip(withImage) == withImage);
        QCOMPARE(roundTrip(withImage).avatarImageData, std::optional(image));

        const ProfileUpdateDraft full(u"Ada"_qs, u"@ada"_qs, QString(), u"Busy"_qs, image);
        QVERIFY(roundTrip(full) == full);
        QCOMPARE(roundTrip(full).roleTitle, std::optional(QString())); // empty text stays present

        // The trailing 123'456 microseconds make rounding visible: a JSON form limited to
        // milliseconds would bring back 123'000 and break the equality.
        const Workspace archived = workspace(Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'123'456));
        QVERIFY(roundTrip(archived) == archived);
        QVERIFY(roundTrip(workspace()) == workspace());
        QVERIFY(!toJson(workspace()).contains("archivedAt"));

        const WorkspaceSetupDraft setup(u"Northwind"_qs, u"northwind"_qs, QString(), u"Hello"_qs);
        QVERIFY(roundTrip(setup) == setup);

        const WorkspaceMembership membership(userV, workspaceW, userU, WorkspaceRole::admin);
        QVERIFY(roundTrip(membership) == membership);
    }

    void jsonKeysAreTheFieldNames()
    {
        const Json membership = toJson(WorkspaceMembership(userV, workspaceW, userU, WorkspaceRole::admin));
        QCOMPARE(dumped(membership), dumped(parseJson(R"({"id":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65",
            "workspaceID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","userID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17",
            "role":"admin"})")));

        const Json member = toJson(WorkspaceMember(profile(), WorkspaceRole::owner));
        QCOMPARE(dumped(member["id"]), dumped(Json("7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17")));
        QCOMPARE(dumped(member["role"]), dumped(Json("owner")));
        QCOMPARE(dumped(member["profile"]["isProfileComplete"]), dumped(Json(true)));
        // Three keys, namely id, role and profile, so an extra field added to the encoded member
        // is noticed here.
        QCOMPARE(member.size(), size_t(3));

        const Json profileObject = toJson(profile());
        QStringList keys;
        for (const auto &entry : profileObject.items())
            keys.append(QString::fromStdString(entry.key()));
        // Sorting makes the check independent of key order, so the expected list below has to be
        // kept in sorted order when a field is added.
        keys.sort();
        QCOMPARE(keys,
            QStringList({ u"avatarSymbol"_qs, u"displayName"_qs, u"email"_qs, u"handle"_qs, u"id"_qs,
                u"isProfileComplete"_qs, u"roleTitle"_qs, u"statusLine"_qs }));
    }

    void decodingAcceptsLowerCaseUuidsNullOptionalsAndExtraKeys()
    {
        // Three tolerances in one input: the UUID is in lower case, archivedAt is null and reads
        // as absent, and the unknown key "color" is skipped. The result must still equal the plain
        // workspace().
        const Workspace decoded = fromJson<Workspace>(parseJson(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
            "name":"Northwind","slug":"northwind","tagline":"Ship it together.","heroTitle":"Northwind overview",
            "archivedAt":null,"color":"teal"})"));
        QVERIFY(decoded == workspace());
        // Lower case is accepted on input but not kept; encoding writes the id in upper case
        // again.
        QCOMPARE(dumped(toJson(decoded)["id"]), dumped(Json("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));

        const ProfileUpdateDraft draft
            = fromJson<ProfileUpdateDraft>(parseJson(R"({"displayName":"A","handle":"@a","roleTitle":null})"));
        QCOMPARE(draft.roleTitle, std::nullopt);
    }

    void decodingFailures_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        // Holds the keys from the outermost object inwards. For a missing key the path ends with
        // that key itself, and it is empty when the top-level value is wrong.
        QTest::addColumn<QStringList>("path");
        using K = DecodingError::Kind;
        const QByteArray goodProfile(profileJson);
        // Parses the base text afresh on each call, so one row's damage does not carry over into
        // the next.
        auto without = [&](const char *key) {
            Json object = parseJson(goodProfile);
            object.erase(key);
            return QByteArray::fromStdString(object.dump());
        };
        // Replaces the key if it exists and adds it otherwise: "id" is overwritten, while
        // "avatarImageData" is new to the object.
        auto with = [&](const char *key, const Json &value) {
            Json object = parseJson(goodProfile);
            object[key] = value;
            return QByteArray::fromStdString(object.dump());
        };
        QTest::newRow("profile without statusLine")
            << u"UserProfile"_qs << without("statusLine") << int(K::KeyNotFound) << QStringList { u"statusLine"_qs };
        // Null in a required field has its own kind, ValueNotFound, distinct from a missing key.
        // In optional fields null is accepted, as the lower-case UUID test shows.
        QTest::newRow("profile with null id")
            << u"UserProfile"_qs << with("id", nullptr) << int(K::ValueNotFound) << QStringList { u"id"_qs };
        QTest::newRow("profile flag as text") << u"UserProfile"_qs << with("isProfileComplete", "true")
                                              << int(K::TypeMismatch) << QStringList { u"isProfileComplete"_qs };
        // QUuid's own string parsing accepts braces, so this row fails if decoding is handed over
        // to it without a stricter check. The value is a string as required, hence DataCorrupted
        // and not TypeMismatch.
        QTest::newRow("profile id in braces")
            << u"UserProfile"_qs << with("id", "{7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17}") << int(K::DataCorrupted)
            << QStringList { u"id"_qs };
        QTest::newRow("profile avatar not base64") << u"UserProfile"_qs << with("avatarImageData", "not*base64")
                                                   << int(K::DataCorrupted) << QStringList { u"avatarImageData"_qs };
        QTest::newRow("profile not an object")
            << u"UserProfile"_qs << QByteArray("[]") << int(K::TypeMismatch) << QStringList {};
        QTest::newRow("draft without handle") << u"ProfileUpdateDraft"_qs << QByteArray(R"({"displayName":"A"})")
                                              << int(K::KeyNotFound) << QStringList { u"handle"_qs };
        // archivedAt is missing as well, but it is optional; the error must name tagline.
        QTest::newRow("workspace without tagline")
            << u"Workspace"_qs
            << QByteArray(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"N","slug":"n","heroTitle":"H"})")
            << int(K::KeyNotFound) << QStringList { u"tagline"_qs };
        QTest::newRow("workspace archivedAt as text")
            << u"Workspace"_qs
            << QByteArray(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"N","slug":"n","tagline":"T",
                "heroTitle":"H","archivedAt":"yesterday"})")
            << int(K::TypeMismatch) << QStringList { u"archivedAt"_qs };
        // An object body without its braces, so the rows below add "{", an optional role and "}".
        // The + operators bind tighter than <<, so the pieces are joined before they reach the
        // row.
        const QByteArray ids(
            R"("id":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65","workspaceID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","userID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17")");
        // The right JSON type with an unknown role text is DataCorrupted; the next row, where the
        // role is the number 1, is TypeMismatch.
        QTest::newRow("membership role title") << u"WorkspaceMembership"_qs << "{" + ids + R"(,"role":"Admin"})"
                                               << int(K::DataCorrupted) << QStringList { u"role"_qs };
        QTest::newRow("membership role number") << u"WorkspaceMembership"_qs << "{" + ids + R"(,"role":1})"
                                                << int(K::TypeMismatch) << QStringList { u"role"_qs };
        QTest::newRow("membership without role")
            << u"WorkspaceMembership"_qs << "{" + ids + "}" << int(K::KeyNotFound) << QStringList { u"role"_qs };
        // The nested profile does have an id, yet the member's own id is still required; the
        // decoder must not fall back to the profile's.
        QTest::newRow("member without id")
            << u"WorkspaceMember"_qs << QByteArray(R"({"profile":)") + goodProfile + R"(,"role":"member"})"
            << int(K::KeyNotFound) << QStringList { u"id"_qs };
        // The error comes from inside the nested profile, so the path has two steps, profile and
        // then handle.
        QTest::newRow("member profile without handle")
            << u"WorkspaceMember"_qs
            << QByteArray(R"({"id":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","profile":)") + without("handle")
                + R"(,"role":"member"})"
            << int(K::KeyNotFound) << QStringList { u"profile"_qs, u"handle"_qs };
        QTest::newRow("setup draft without slug") << u"WorkspaceSetupDraft"_qs << QByteArray(R"({"name":"N"})")
                                                  << int(K::KeyNotFound) << QStringList { u"slug"_qs };
        // Being optional excuses tagline from being present, not from having the right type: 3 is
        // an error and is not read as absent.
        QTest::newRow("setup draft tagline number")
            << u"WorkspaceSetupDraft"_qs << QByteArray(R"({"name":"N","slug":"n","tagline":3})") << int(K::TypeMismatch)
            << QStringList { u"tagline"_qs };
    }
    void decodingFailures()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QStringList, path);
        try {
            decodeAs(type, parseJson(json));
            // Without this line a decode that wrongly succeeds would reach the end with nothing
            // compared, and the row would pass.
            QFAIL("decoding succeeded");
        } catch (const DecodingError &error) {
            // Kinds are compared as int to match the table's column. The catch covers
            // DecodingError alone, so another exception type leaves the slot instead of being
            // checked against the row.
            QCOMPARE(int(error.kind()), kind);
            QCOMPARE(error.codingPath(), path);
        }
    }
};

KAVLO_TEST(ProfileWorkspaceTest)

} // namespace ProfileWorkspaceSuite
#include "ProfileWorkspaceTest.moc"
