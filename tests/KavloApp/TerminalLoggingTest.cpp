/*
 * Checks that info lines stay out of the log output until a rule turns their category on, first
 * inside this process and then in the real program. The first test swaps in a message handler that
 * fills a shared list, logs one typing line and looks for it there. The second starts the built
 * executable in a cleaned environment and searches its standard error. Each test draws its rules
 * and expected result from its `_data` function.
 */
#include "KavloFeatures/Chat/View/TypingDiagnosticsLog.h"
#include "tests/support/KavloTest.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace TerminalLoggingSuite {

using namespace kavlo;

namespace {

// Kept outside the test class because a Qt message handler is a plain function and carries no
// state of its own.
QStringList captured;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured.append(message);
}

} // namespace

// What reaches a user's terminal: diagnostic lines (debug and info) only when their logging
// category is turned on; warnings always.
class TerminalLoggingTest final : public QObject {
    Q_OBJECT

private slots:
    // Filter rules hold for the whole process, so without this reset one row's rules would still
    // apply afterwards.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void theTypingLogNeedsItsCategory_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing turned on") << QString() << false;
        // With the next row this ties the line to kavlo.ui: a rule for kavlo.net alone must not
        // let it through.
        QTest::newRow("another category on") << QStringLiteral("kavlo.net.info=true") << false;
        QTest::newRow("kavlo.ui info on") << QStringLiteral("kavlo.ui.info=true") << true;
        QTest::newRow("all of kavlo on") << QStringLiteral("kavlo.*=true") << true;
    }

    void theTypingLogNeedsItsCategory()
    {
        QFETCH(QString, rules);
        QFETCH(bool, shown);
        QLoggingCategory::setFilterRules(rules);
        captured.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        logKavloTypingAppLayer(QStringLiteral("local typing state changed (isTyping=1)"));
        // Put back before the comparison, which returns from the test when it fails and would
        // leave `capture` installed.
        qInstallMessageHandler(previous);
        const bool seen
            = captured.contains(QStringLiteral("[KavloTyping][App] local typing state changed (isTyping=1)"));
        QCOMPARE(seen, shown);
    }

    // The program itself, as a user starts it from a terminal: the start-up probe lets it run until
    // the workspace is shown, then quits.
    void theProgramsTerminalShowsDiagnosticsOnlyWhenAsked_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing turned on") << QString() << false;
        QTest::newRow("kavlo.services on") << QStringLiteral("kavlo.services.info=true") << true;
        QTest::newRow("all of kavlo on") << QStringLiteral("kavlo.*=true") << true;
    }

    void theProgramsTerminalShowsDiagnosticsOnlyWhenAsked()
    {
        QFETCH(QString, rules);
        QFETCH(bool, shown);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QStringList names = environment.keys();
        for (const QString &name : names) {
            // An inherited QT_LOGGING_RULES, for one, could turn categories on in the row that
            // expects none.
            if (name.startsWith(u"KAVLO_") || name.startsWith(u"QT_") || name.startsWith(u"XDG_")
                || name == u"DBUS_SESSION_BUS_ADDRESS")
                environment.remove(name);
        }
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Without this, Qt may send messages to a system log when standard error is no terminal.
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KAVLO_STARTUP_PROBE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KAVLO_INSTANCE_SOCKET"),
            QStringLiteral("kavlo-logging-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (!rules.isEmpty())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);

        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KAVLO_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardOutput().contains("rss-kb"));
        const QByteArray terminal = program.readAllStandardError();
        // Checked both ways: the line must be there when `shown` is true and missing when it is
        // false. A mismatch prints all of standard error.
        QVERIFY2(terminal.contains("Booting with the local preview repositories.") == shown, terminal.constData());
    }
};

KAVLO_TEST(TerminalLoggingTest)

} // namespace TerminalLoggingSuite
#include "TerminalLoggingTest.moc"
