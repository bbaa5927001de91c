/*
 * Runs the invite copy function against an in-memory clipboard and checks both the clipboard's
 * text afterwards and the toast that comes back. One table covers values that yield a toast,
 * including rows where the clipboard refuses the write; the other covers blank or missing values,
 * which must yield no toast and no write. Qt Test calls each slot once per row of the slot with
 * the same name plus _data, so column names and types must match the QFETCH lines.
 */
#include "KavloFeatures/Administration/View/ClipboardCopy.h"

#include "tests/KavloFeatures/Support/FakeClipboard.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ClipboardCopySuite {

using namespace kavlo;
using namespace std::chrono_literals;
using kavlo::test::FakeClipboard;

class ClipboardCopyTest final : public QObject {
    Q_OBJECT

private slots:
    void copyInviteValue_data()
    {
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<QString>("value");
        QTest::addColumn<InviteCopyKind>("kind");
        QTest::addColumn<QString>("clipboardAfter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<qint64>("seconds");

        // Must equal the text the test slot puts on its clipboard, because the refused rows expect
        // to find exactly this afterwards.
        const QString old = QStringLiteral("the user's own note");
        const QString link = QStringLiteral("kavlo://join?invite=abcdefghijklmnopqrstuvwxyz");
        // The two leading spaces and the line break must be gone from the clipboard, so the
        // expected text is the bare link.
        QTest::newRow("link, trimmed") << false << QStringLiteral("  ") + link + QStringLiteral("\n")
                                       << InviteCopyKind::link << link << QStringLiteral("Invite link copied")
                                       << QStringLiteral("Share the join link with a teammate.") << qint64(2);
        QTest::newRow("token") << false << QStringLiteral("tok") << InviteCopyKind::token << QStringLiteral("tok")
                               << QStringLiteral("Invite token copied")
                               << QStringLiteral("The workspace token is ready to paste into Join workspace.")
                               << qint64(2);
        QTest::newRow("refused link keeps the old content")
            << true << link << InviteCopyKind::link << old << QStringLiteral("Copy failed")
            << QStringLiteral("Invite links are not available on this platform yet.") << qint64(8);
        QTest::newRow("refused token keeps the old content")
            << true << QStringLiteral("tok") << InviteCopyKind::token << old << QStringLiteral("Copy failed")
            << QStringLiteral("Invite tokens are not available on this platform yet.") << qint64(8);
        // A refused write alone does not mean failure. The value trims to the text already on the
        // clipboard, so the success toast with its 2 seconds is expected, not the 8-second
        // failure.
        QTest::newRow("refused, but the clipboard already holds the value")
            << true << QStringLiteral(" ") + old << InviteCopyKind::token << old
            << QStringLiteral("Invite token copied")
            << QStringLiteral("The workspace token is ready to paste into Join workspace.") << qint64(2);
    }

    void copyInviteValue()
    {
        QFETCH(bool, refuses);
        QFETCH(QString, value);
        QFETCH(InviteCopyKind, kind);
        QFETCH(QString, clipboardAfter);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(qint64, seconds);

        FakeClipboard clipboard(QStringLiteral("the user's own note"), refuses);
        const std::optional<ToastState> toast = ClipboardCopy::copyInviteValue(clipboard, value, kind);
        QCOMPARE(clipboard.text(), clipboardAfter);
        // QVERIFY leaves the slot when it fails, so the lines below never dereference an empty
        // optional.
        QVERIFY(toast.has_value());
        QCOMPARE(toast->title, title);
        QCOMPARE(toast->detail, detail);
        // The symbol has no column because success and failure share it.
        QCOMPARE(toast->symbol, QStringLiteral("doc.on.doc"));
        QCOMPARE(toast->dismissBehavior, ToastDismissBehavior::after(std::chrono::seconds(seconds)));
    }

    void blankOrMissingValueTouchesNothing_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");

        QTest::newRow("missing") << false << QString();
        QTest::newRow("white space only") << true << QStringLiteral(" \n\t");
    }

    void blankOrMissingValueTouchesNothing()
    {
        QFETCH(bool, present);
        QFETCH(QString, value);

        FakeClipboard clipboard(QStringLiteral("kept"), false);
        // A QString column cannot say "no value at all", so the flag picks between nullopt and a
        // string that is present but blank.
        const std::optional<QString> input = present ? std::optional<QString>(value) : std::nullopt;
        QVERIFY(!ClipboardCopy::copyInviteValue(clipboard, input, InviteCopyKind::link).has_value());
        // Comparing the text alone would miss a write that put the same text back.
        QVERIFY(!clipboard.wasWritten());
        QCOMPARE(clipboard.text(), QStringLiteral("kept"));
    }
};

KAVLO_TEST(ClipboardCopyTest)

} // namespace ClipboardCopySuite
#include "ClipboardCopyTest.moc"
