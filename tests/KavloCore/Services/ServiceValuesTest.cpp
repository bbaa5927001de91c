/*
 * Checks the small value and error types that the services hand to their callers. The session and
 * sign-up results must expose only the payload of their own case, the errors must keep their
 * details when caught as KavloError, and the upload drafts must compare and hash by content. Much
 * of it turns on the difference between an absent value and an empty one.
 */
#include "KavloCore/Services/AttachmentUploadDraft.h"
#include "KavloCore/Services/AuthServiceError.h"
#include "KavloCore/Services/AuthSession.h"
#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"
#include "KavloCore/Services/SignUpResult.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ServiceValuesSuite {

using namespace kavlo;
using namespace Qt::StringLiterals;

namespace {

// The ID is a constant because the tests call this once for the input and again for the expected
// value; a random ID would make the two profiles differ.
UserProfile sampleProfile()
{
    return UserProfile(QUuid::fromString(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_s), u"Ada"_s, u"@ada"_s,
        u"ada@example.com"_s, u"Engineer"_s, u"person.circle"_s, QString(), true);
}

} // namespace

class ServiceValuesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void authSessionCurrentUser()
    {
        const AuthSession signedOut = AuthSession::signedOut();
        QCOMPARE(signedOut.kind(), AuthSession::Kind::signedOut);
        // Signed out means no user at all, not a user with blank fields.
        QCOMPARE(signedOut.currentUser(), std::nullopt);

        const AuthSession authenticated = AuthSession::authenticated(sampleProfile());
        QCOMPARE(authenticated.kind(), AuthSession::Kind::authenticated);
        QCOMPARE(authenticated.currentUser(), std::optional(sampleProfile()));
    }

    void signUpResultPayloads()
    {
        const SignUpResult signedIn = SignUpResult::authenticated(sampleProfile());
        QCOMPARE(signedIn.kind(), SignUpResult::Kind::authenticated);
        QCOMPARE(signedIn.profile(), std::optional(sampleProfile()));
        // Asking for the other case's payload is allowed and gives nullopt, so callers may query
        // either one without checking the kind first.
        QCOMPARE(signedIn.email(), std::nullopt);

        const SignUpResult pending = SignUpResult::confirmationRequired(u"ada@example.com"_s);
        QCOMPARE(pending.kind(), SignUpResult::Kind::confirmationRequired);
        QCOMPARE(pending.profile(), std::nullopt);
        QCOMPARE(pending.email(), u"ada@example.com"_s);
        // An empty address is still the payload of the case, not "no address".
        QCOMPARE(SignUpResult::confirmationRequired(QString()).email(), std::optional(QString()));
    }

    // The expected sentence is the same for all three rows, which is what shows that the address
    // has no influence on it.
    void authServiceErrorHidesTheAddress_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("address") << u"ada@example.com"_s;
        QTest::newRow("another address") << u"ops@kavlo.app"_s;
        QTest::newRow("empty") << QString();
    }
    void authServiceErrorHidesTheAddress()
    {
        QFETCH(QString, email);
        try {
            throw AuthServiceError::emailConfirmationRequired(email);
        } catch (const KavloError &error) {
            QCOMPARE(
                error.description(), u"Check your email for a confirmation link to finish setting up your account."_s);
            // what() has to carry the same sentence as description(), encoded as UTF-8.
            QCOMPARE(QString::fromUtf8(error.what()), error.description());
            const auto *authError = dynamic_cast<const AuthServiceError *>(&error);
            QVERIFY(authError);
            QCOMPARE(authError->kind(), AuthServiceError::Kind::emailConfirmationRequired);
            // The address is missing from the text only; code that needs it can still read it
            // here.
            QCOMPARE(authError->email(), email);
        }
    }

    void unsupportedOperationDescription_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("description");
        QTest::newRow("name") << u"Workspace archiving"_s
                              << u"Workspace archiving is not supported by the active repository."_s;
        // The name is put in front of the fixed text without trimming or a special case for an
        // empty one.
        QTest::newRow("empty name keeps the leading space")
            << QString() << u" is not supported by the active repository."_s;
    }
    void unsupportedOperationDescription()
    {
        QFETCH(QString, operation);
        QFETCH(QString, description);
        const auto error = RepositoryOperationUnsupportedError::unsupportedOperation(operation);
        // The text is read through the base type, so it must not depend on the caller knowing the
        // exact error class.
        const KavloError &base = error;
        QCOMPARE(base.description(), description);
        QCOMPARE(error.kind(), RepositoryOperationUnsupportedError::Kind::unsupportedOperation);
        QCOMPARE(error.operation(), operation);
    }

    void uploadDraftEquality_data()
    {
        QTest::addColumn<bool>("equal");
        QTest::addColumn<MessageAttachmentUploadDraft>("a");
        QTest::addColumn<MessageAttachmentUploadDraft>("b");
        // The length leaves out the literal's terminating zero: one byte 0x89, three letters, CR
        // and LF make 6.
        const QByteArray bytes("\x89PNG\r\n", 6);
        const MessageAttachmentUploadDraft base(u"plan.png"_s, u"image/png"_s, u"Plan"_s, bytes);
        QTest::newRow("same fields") << true << base << MessageAttachmentUploadDraft(base);
        QTest::newRow("MIME type omitted is absent")
            << true << MessageAttachmentUploadDraft(u"plan.png"_s, u"Plan"_s, bytes)
            << MessageAttachmentUploadDraft(u"plan.png"_s, std::nullopt, u"Plan"_s, bytes);
        // An optional that holds a null QString still holds a value, so it does not equal nullopt.
        QTest::newRow("absent and empty MIME type differ")
            << false << MessageAttachmentUploadDraft(u"plan.png"_s, u"Plan"_s, bytes)
            << MessageAttachmentUploadDraft(u"plan.png"_s, QString(), u"Plan"_s, bytes);
        // U+00E9 and "e" followed by U+0301 are the same text to Unicode but different code units.
        // QString's own == would call them different, so the draft has to compare, and also hash,
        // in a way that evens this out.
        QTest::newRow("canonically equivalent file names")
            << true << MessageAttachmentUploadDraft(u"caf\u00E9.png"_s, u"Plan"_s, bytes)
            << MessageAttachmentUploadDraft(u"cafe\u0301.png"_s, u"Plan"_s, bytes);
        // Only the case of the first letter differs, so captions are compared case-sensitively.
        QTest::newRow("caption differs") << false << base
                                         << MessageAttachmentUploadDraft(
                                                u"plan.png"_s, u"image/png"_s, u"plan"_s, bytes);
        QTest::newRow("one byte differs")
            << false << base
            << MessageAttachmentUploadDraft(u"plan.png"_s, u"image/png"_s, u"Plan"_s, QByteArray("\x89PNG\r\r", 6));
    }
    void uploadDraftEquality()
    {
        QFETCH(bool, equal);
        QFETCH(MessageAttachmentUploadDraft, a);
        QFETCH(MessageAttachmentUploadDraft, b);
        QCOMPARE(a == b, equal);
        // Equal drafts must share a hash or QHash and QSet would miss them. Unequal drafts may
        // collide, so nothing is asked of their hashes.
        if (equal)
            QCOMPARE(qHash(a), qHash(b));
    }

    void taskUploadDraftTellsAbsentFromEmptyMimeType()
    {
        const TaskAttachmentUploadDraft absent(u"spec.pdf"_s, u""_s, QByteArray("%PDF"));
        const TaskAttachmentUploadDraft empty(u"spec.pdf"_s, QString(), u""_s, QByteArray("%PDF"));
        QVERIFY(absent != empty);
        // The third argument is null here and empty in `absent`, and the drafts are still equal:
        // for that text null and empty mean the same, while for the MIME type absent and empty do
        // not.
        QVERIFY(absent == TaskAttachmentUploadDraft(u"spec.pdf"_s, std::nullopt, QString(), QByteArray("%PDF")));
    }
};

KAVLO_TEST(ServiceValuesTest)

} // namespace ServiceValuesSuite
#include "ServiceValuesTest.moc"
