/*
 * Checks the line that failureDescription gives a user for a stored exception. No exception gives
 * an empty text, a KavloError or another standard exception gives its own message, and anything
 * else gives a fallback line, either the default one or the one the caller passes. Each data row
 * picks the failure by number, and the test body builds it and compares the text.
 */
#include "KavloCore/Foundation/FailureDescription.h"

#include "KavloCore/Foundation/KavloError.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <stdexcept>

namespace FailureDescriptionSuite {

using namespace kavlo;

class FailureDescriptionTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theUserReadsWhatTheFailureSays_data()
    {
        QTest::addColumn<int>("thrown"); // 0 none, 1 a KavloError, 2 another standard exception, 3 an int
        QTest::addColumn<bool>("ownFallback"); // the caller names the line for anything else
        QTest::addColumn<QString>("text");
        QTest::newRow("no failure") << 0 << false << QString();
        QTest::newRow("kavlo error") << 1 << true << QStringLiteral("The link has expired.");
        QTest::newRow("standard exception") << 2 << true << QStringLiteral("bad_alloc-ish");
        QTest::newRow("anything else") << 3 << false << QStringLiteral("The operation could not be completed.");
        QTest::newRow("anything else, own line") << 3 << true << QStringLiteral("Something went wrong.");
    }

    void theUserReadsWhatTheFailureSays()
    {
        QFETCH(int, thrown);
        QFETCH(bool, ownFallback);
        QFETCH(QString, text);
        // The last case stores a plain int, which has no what() to read, so only a fallback line
        // can describe it.
        const std::exception_ptr failure = thrown == 0 ? std::exception_ptr()
            : thrown == 1 ? std::make_exception_ptr(KavloError(QStringLiteral("The link has expired.")))
            : thrown == 2 ? std::make_exception_ptr(std::runtime_error("bad_alloc-ish"))
                          : std::make_exception_ptr(3);
        // The rows for 1 and 2 pass a fallback too, which must not replace the message the
        // exception carries.
        QCOMPARE(ownFallback ? failureDescription(failure, somethingWentWrong) : failureDescription(failure), text);
    }
};

KAVLO_TEST(FailureDescriptionTest)

} // namespace FailureDescriptionSuite
#include "FailureDescriptionTest.moc"
