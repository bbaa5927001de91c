/*
 * Pins down the JSON that sign-in, sign-up, confirmation resend and session refresh exchange, in
 * both directions. Request structs go through encodeWireBody and are compared byte for byte, so
 * member order and left-out members are part of the check. Replies go through decodeFixture where
 * they must decode and through decodingError where they must fail, and then the error's kind or
 * coding path may be compared. Qt Test runs a slot once per row of the slot with the same name
 * plus _data, and the class has no fields, so no slot relies on another.
 */
#include "KavloData/Supabase/Wire/AuthRecords.h"

#include "tests/KavloData/Supabase/Wire/WireTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace AuthRecordsSuite {

using namespace kavlo;
using kavlo::test::decodeFixture;
using kavlo::test::decodingError;
using Kind = DecodingError::Kind;

// Q_OBJECT in a class defined in a .cpp file needs the matching .moc include at the end of the
// file; without it the meta-object that Qt Test uses to find the slots is not built in.
class AuthRecordsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bodies()
    {
        // The blanks around the password have to reach the wire unchanged, since trimming them
        // would turn it into a different password.
        QCOMPARE(encodeWireBody(PasswordSignInRequest { u"ann@example.com"_qs, u" pass word "_qs }),
            QByteArray("{\"email\":\"ann@example.com\",\"password\":\" pass word \"}"));

        // The two redirect fields are unset and disappear from the body instead of being written
        // as null, while the empty data member is still written as {}.
        PasswordSignUpRequest signUp { u"ann@example.com"_qs, u"secret123"_qs, {}, std::nullopt, std::nullopt };
        QCOMPARE(encodeWireBody(signUp),
            QByteArray("{\"email\":\"ann@example.com\",\"password\":\"secret123\",\"data\":{}}"));
        // One value goes into both redirect fields, and each is written under its own key. The
        // slashes, question mark and equals sign appear unescaped.
        signUp.redirectTo = signUp.emailRedirectTo = u"kavlo://auth?state=abc"_qs;
        QCOMPARE(encodeWireBody(signUp),
            QByteArray("{\"email\":\"ann@example.com\",\"password\":\"secret123\",\"data\":{},"
                       "\"redirect_to\":\"kavlo://auth?state=abc\",\"email_redirect_to\":\"kavlo://auth?state=abc\"}"));

        // The type member is never set here, so "signup" comes from the request struct itself.
        ResendSignUpConfirmationRequest resend;
        resend.email = u"ann@example.com"_qs;
        QCOMPARE(encodeWireBody(resend), QByteArray("{\"email\":\"ann@example.com\",\"type\":\"signup\"}"));
        // The nested key is emailRedirectTo in camel case, unlike email_redirect_to in the sign-up
        // body, so the two spellings must not be unified.
        resend.options = ResendSignUpConfirmationRequest::Options { u"kavlo://auth?state=abc"_qs };
        QCOMPARE(encodeWireBody(resend),
            QByteArray("{\"email\":\"ann@example.com\",\"type\":\"signup\","
                       "\"options\":{\"emailRedirectTo\":\"kavlo://auth?state=abc\"}}"));

        QCOMPARE(encodeWireBody(RefreshSessionRequest { u"r1"_qs }), QByteArray("{\"refresh_token\":\"r1\"}"));
    }

    void signInResponse()
    {
        const auto response = decodeFixture<PasswordSignInResponse>(
            "{\"access_token\":\"a1\",\"token_type\":\"bearer\",\"expires_in\":3600,\"refresh_token\":\"r1\","
            "\"user\":{\"id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"email\":\"ann@example.com\","
            "\"confirmed_at\":\"2024-03-05T14:07:09Z\",\"user_metadata\":{\"full_name\":\"Ann Lee\","
            "\"user_name\":\"ann\",\"avatar_url\":\"x\"}}}");
        QCOMPARE(response.accessToken, u"a1"_qs);
        QCOMPARE(response.refreshToken, std::optional(u"r1"_qs));
        // QVERIFY leaves the slot when it fails, so the dereferences of the optional user below
        // are reached with a value present.
        QVERIFY(response.user);
        // The fixture has the id in lower case and the expectation has it in upper case; they
        // match because identifiers are compared as UUID values, not as text.
        QCOMPARE(response.user->id, test::uuid("0E984725-C51C-4BF4-9960-E1C80E27ABA0"));
        QCOMPARE(response.user->email, std::optional(u"ann@example.com"_qs));
        QCOMPARE(response.user->userMetadata.fullName, std::optional(u"Ann Lee"_qs));
        QCOMPARE(response.user->userMetadata.userName, std::optional(u"ann"_qs));
        // The fixture has full_name and user_name but no display name, and the decoder must not
        // fill the gap from either of them.
        QCOMPARE(response.user->userMetadata.displayName, std::nullopt);
        QVERIFY(response.user->isConfirmed());

        // A missing token and a null token both fail, but with different kinds: KeyNotFound when
        // the key is not there, ValueNotFound when it is there holding null.
        const auto withoutToken = decodingError<PasswordSignInResponse>("{\"refresh_token\":\"r1\"}");
        QVERIFY(withoutToken);
        QCOMPARE(int(withoutToken->kind()), int(Kind::KeyNotFound));
        const auto nullToken = decodingError<PasswordSignInResponse>("{\"access_token\":null}");
        QVERIFY(nullToken);
        QCOMPARE(int(nullToken->kind()), int(Kind::ValueNotFound));
    }

    void signUpResponses_data()
    {
        // The column names must equal the variable names given to QFETCH in signUpResponses(), and
        // the column types must match too, or the fetch fails at run time.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QString>>("accessToken");
        QTest::addColumn<std::optional<QString>>("refreshToken");
        QTest::addColumn<bool>("hasSession");
        QTest::addColumn<bool>("hasUser");
        const std::optional<QString> none;
        // With no token, session or user member, the whole object is read as the user, so the user
        // is present although the body has no "user" key.
        QTest::newRow("bare user needing confirmation") << QByteArray(
            "{\"id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"email\":\"ann@example.com\",\"confirmed_at\":null}")
                                                        << none << none << false << true;
        // Each token is resolved separately: the access token is "top" from the outer object,
        // while the refresh token, missing there, comes from the session as "ir".
        QTest::newRow("top level wins over session")
            << QByteArray(
                   "{\"access_token\":\"top\",\"session\":{\"access_token\":\"inner\",\"refresh_token\":\"ir\"}}")
            << std::optional(u"top"_qs) << std::optional(u"ir"_qs) << true << false;
        // The outer access token is a blank and a newline, so it counts as missing and " inner "
        // is used, trimmed to "inner". The refresh token is empty outside and missing inside,
        // which gives nullopt and not an empty string.
        QTest::newRow("blank top level falls through, trimmed") << QByteArray(
            "{\"access_token\":\" \\n\",\"refresh_token\":\"\",\"session\":{\"access_token\":\" inner \"}}")
                                                                << std::optional(u"inner"_qs) << none << true << false;
        // The presence of the session decides, not its content. Reading this body as a bare user
        // instead would fail for want of an id.
        QTest::newRow("empty session still counts as present")
            << QByteArray("{\"session\":{}}") << none << none << true << false;
        // If null counted as present, this body would be taken for a session reply and the user in
        // it would be lost.
        QTest::newRow("null members are absent, so the body is the user")
            << QByteArray("{\"access_token\":null,\"session\":null,\"id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\"}")
            << none << none << false << true;
    }
    void signUpResponses()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QString>, accessToken);
        QFETCH(std::optional<QString>, refreshToken);
        QFETCH(bool, hasSession);
        QFETCH(bool, hasUser);
        const auto response = decodeFixture<PasswordSignUpResponse>(json);
        QCOMPARE(response.resolvedAccessToken(), accessToken);
        QCOMPARE(response.resolvedRefreshToken(), refreshToken);
        QCOMPARE(response.session.has_value(), hasSession);
        QCOMPARE(response.user.has_value(), hasUser);
    }

    void malformedSignUpResponsesFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("path");
        // An empty object falls into the bare user case, so the path is just "id", with no "user"
        // in front of it.
        QTest::newRow("empty object needs an id for the bare user") << QByteArray("{}") << QStringList { u"id"_qs };
        // A session that is text fails the decode; it is not treated as absent the way a null one
        // is.
        QTest::newRow("session of the wrong kind")
            << QByteArray("{\"session\":\"x\"}") << QStringList { u"session"_qs };
        // The path runs from the outermost key to the innermost, so the missing id of a nested
        // user is reported as user, then id.
        QTest::newRow("malformed user") << QByteArray("{\"access_token\":\"a\",\"user\":{\"email\":\"x\"}}")
                                        << QStringList { u"user"_qs, u"id"_qs };
        // The metadata hints may be absent, but one that is present with the wrong type still
        // fails the whole reply, here with a path of three keys.
        QTest::newRow("metadata hint of the wrong kind")
            << QByteArray(
                   "{\"user\":{\"id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"user_metadata\":{\"title\":3}}}")
            << QStringList { u"user"_qs, u"user_metadata"_qs, u"title"_qs };
    }
    void malformedSignUpResponsesFail()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, path);
        const auto error = decodingError<PasswordSignUpResponse>(json);
        QVERIFY(error);
        QCOMPARE(error->codingPath(), path);
    }

    void authUserMetadataAndConfirmation_data()
    {
        // Each non-empty extra starts with a comma, because it is pasted straight after the
        // user_metadata member in the fixture.
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("no confirmation") << QByteArray() << false;
        QTest::newRow("confirmed_at") << QByteArray(",\"confirmed_at\":\"2024-03-05T14:07:09Z\"") << true;
        // A null confirmed_at does not settle the matter; the non-blank text in email_confirmed_at
        // is enough to confirm the user.
        QTest::newRow("only email_confirmed_at")
            << QByteArray(",\"confirmed_at\":null,\"email_confirmed_at\":\"x\"") << true;
        // Blank and empty texts count as no confirmation, just like null.
        QTest::newRow("blank texts") << QByteArray(",\"confirmed_at\":\"  \",\"email_confirmed_at\":\"\"") << false;
        // The confirmation fields are tested for non-blank text and not parsed as dates, so "soon"
        // confirms the user.
        QTest::newRow("not a time still counts") << QByteArray(",\"confirmed_at\":\"soon\"") << true;
    }
    void authUserMetadataAndConfirmation()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, confirmed);
        // A null user_metadata must decode to metadata with its members unset; it must not fail
        // the user.
        const auto user = decodeFixture<SupabaseAuthUser>(
            "{\"id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"user_metadata\":null" + extra + "}");
        QCOMPARE(user.isConfirmed(), confirmed);
        QCOMPARE(user.userMetadata.displayName, std::nullopt);
        QCOMPARE(user.userMetadata.avatarSymbol, std::nullopt);
    }

    void refreshResponse()
    {
        // The required access token may be empty, as long as it is there and not null. The user
        // object without an id does no harm here, whereas a sign-up reply with such a user fails.
        const auto response = decodeFixture<RefreshSessionResponse>(
            "{\"access_token\":\"\",\"token_type\":\"bearer\",\"refresh_token\":null,\"user\":{}}");
        QCOMPARE(response.accessToken, QString());
        QCOMPARE(response.refreshToken, std::nullopt);
        // Keys are matched exactly: neither the camel case nor the capitalised spelling stands in
        // for access_token.
        const auto camelCase = decodingError<RefreshSessionResponse>("{\"accessToken\":\"a\",\"Access_Token\":\"b\"}");
        QVERIFY(camelCase);
        QCOMPARE(int(camelCase->kind()), int(Kind::KeyNotFound));
        // An optional refresh token may be null, as above, but a number is a TypeMismatch and is
        // not converted to text.
        const auto numericRefresh
            = decodingError<RefreshSessionResponse>("{\"access_token\":\"a\",\"refresh_token\":1}");
        QVERIFY(numericRefresh);
        QCOMPARE(int(numericRefresh->kind()), int(Kind::TypeMismatch));
    }

    void errorPayload()
    {
        // The numeric code does not stop the payload from decoding, and all four text members are
        // kept side by side, with no choice between them made here.
        const auto payload
            = decodeFixture<SupabaseErrorPayload>("{\"code\":400,\"message\":\"  \",\"error_description\":\"Invalid "
                                                  "login\",\"error\":\"invalid_grant\",\"msg\":\"m\"}");
        QCOMPARE(payload.message, std::optional(u"  "_qs)); // held as sent; the reader skips blanks
        QCOMPARE(payload.errorDescription, std::optional(u"Invalid login"_qs));
        QCOMPARE(payload.error, std::optional(u"invalid_grant"_qs));
        QCOMPARE(payload.msg, std::optional(u"m"_qs));
        // An error member that is an object fails, and so does a body that is not JSON at all.
        // Both arrive as a decoding error, so a reader of error replies has to cope with having no
        // payload.
        QVERIFY(decodingError<SupabaseErrorPayload>("{\"error\":{\"code\":1}}"));
        QVERIFY(decodingError<SupabaseErrorPayload>("<html>Bad gateway</html>"));
    }
};

KAVLO_TEST(AuthRecordsTest)

} // namespace AuthRecordsSuite
#include "AuthRecordsTest.moc"
