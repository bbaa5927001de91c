/*
 * Tests how captureFailure turns a stored exception pointer into a captured error, for an empty
 * pointer, two kinds of exception and a thrown int. The pointer goes in through the base
 * interface, and a recording implementation shows the line, description and properties that
 * arrived.
 */
#include "KavloData/Telemetry/KavloTelemetry.h"

#include "KavloCore/Foundation/KavloError.h"
#include "tests/support/KavloTest.h"
#include "tests/support/RecordingTelemetry.h"

#include <QTest>

#include <stdexcept>

namespace KavloTelemetrySuite {

using namespace kavlo;

class KavloTelemetryTest : public QObject {
    Q_OBJECT

private slots:
    void aStoredFailureIsCapturedWhateverWasThrown_data()
    {
        QTest::addColumn<int>("thrown"); // 0 none, 1 a KavloError, 2 another standard exception, 3 an int
        QTest::addColumn<QString>("line"); // empty: nothing captured
        QTest::addColumn<QString>("description");
        QTest::newRow("no failure") << 0 << QString() << QString();
        // A KavloError supplies both the text in the line and a description. The standard
        // exception below has its what() text in the line but leaves the description empty.
        QTest::newRow("kavlo error") << 1 << QStringLiteral("capture load: Offline.") << QStringLiteral("Offline.");
        QTest::newRow("standard exception") << 2 << QStringLiteral("capture load: denied") << QString();
        QTest::newRow("anything else") << 3 << QStringLiteral("capture load: ") << QString();
    }

    void aStoredFailureIsCapturedWhateverWasThrown()
    {
        QFETCH(int, thrown);
        QFETCH(QString, line);
        QFETCH(QString, description);
        // An int has no what() to read, so the last case leaves nothing after "capture load: ",
        // yet it is still captured.
        const std::exception_ptr failure = thrown == 0 ? std::exception_ptr()
            : thrown == 1                              ? std::make_exception_ptr(KavloError(QStringLiteral("Offline.")))
            : thrown == 2                              ? std::make_exception_ptr(std::runtime_error("denied"))
                                                       : std::make_exception_ptr(3);
        test::RecordingTelemetry telemetry;
        // The call goes through the interface, while the recorder stays at hand for reading the
        // result.
        KavloTelemetry &reporting = telemetry;
        reporting.captureFailure(failure, QStringLiteral("load"), { { QStringLiteral("k"), QStringLiteral("v") } });
        // Returns early because captured is expected to be empty in this case, and captured[0]
        // below would be out of range.
        if (line.isEmpty()) {
            QVERIFY(telemetry.lines.isEmpty());
            return;
        }
        QCOMPARE(telemetry.lines, QStringList { line });
        QCOMPARE(telemetry.captured.size(), 1);
        QCOMPARE(telemetry.captured[0].description, description);
        QCOMPARE(telemetry.captured[0].properties.value(QStringLiteral("k")), QStringLiteral("v"));
    }
};

KAVLO_TEST(KavloTelemetryTest)

} // namespace KavloTelemetrySuite
#include "KavloTelemetryTest.moc"
