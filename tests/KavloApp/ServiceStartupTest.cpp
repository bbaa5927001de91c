/*
 * Starts the built program as a child process under an environment the test composes, and searches
 * its merged output for the log line a row expects. The data slot supplies settings and line; the
 * slot of the same name adds the settings to a filtered copy of the inherited environment, reads
 * until the line shows up, then kills the program. A separate check reads the Info.json in the
 * sources and sees that one lies beside the program.
 */
#include "tests/support/KavloTest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace ServiceStartupSuite {

// Runs the program itself and reads what it says about the services it boots with.
class ServiceStartupTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two rows give the same setting, KAVLO_APP_MODE=live alone, and expect different lines: a run
    // stops reading at its match, so it proves one line.
    void bootsWithTheServicesTheSettingsChoose_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("line");
        QTest::newRow("no settings") << QStringList() << QStringLiteral("Booting with the local preview repositories.");
        QTest::newRow("live with an address and a key")
            << QStringList({ QStringLiteral("KAVLO_APP_MODE=live"),
                   QStringLiteral("KAVLO_SUPABASE_URL=https://project.invalid"),
                   QStringLiteral("KAVLO_SUPABASE_ANON_KEY=anon-key") })
            << QStringLiteral("Booting with the configured Supabase services.");
        QTest::newRow("live without anything else") << QStringList({ QStringLiteral("KAVLO_APP_MODE=live") })
                                                    << QStringLiteral("Booting with the configured Supabase services.");
        // What keeps sign-in away is said in the log as on the gate, after the line above.
        QTest::newRow("live with a refused address")
            << QStringList(
                   { QStringLiteral("KAVLO_APP_MODE=live"), QStringLiteral("KAVLO_SUPABASE_URL=http://project.invalid"),
                       QStringLiteral("KAVLO_SUPABASE_ANON_KEY=anon-key") })
            << QStringLiteral("[KavloConfiguration] The backend address “http://project.invalid” is refused: Kavlo "
                              "reaches its backend only over https, or over http on this computer");
        QTest::newRow("live, not configured") << QStringList({ QStringLiteral("KAVLO_APP_MODE=live") })
                                              << QStringLiteral("[KavloConfiguration] Sign-in is not configured yet.");
    }
    void bootsWithTheServicesTheSettingsChoose()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, line);
        // A private home, and no session bus, so the live client's saved-session read touches
        // nothing of the machine's user.
        QTemporaryDir home;
        QStringList environment;
        const QStringList inherited = QProcessEnvironment::systemEnvironment().toStringList();
        // Inherited KAVLO_, XDG_ and QT_ variables could make the result depend on the machine.
        // HOME is matched with its equals sign so that a name such as HOME_PAGE is not dropped
        // with it.
        for (const QString &variable : inherited) {
            if (!variable.startsWith(u"KAVLO_") && !variable.startsWith(u"DBUS_SESSION_BUS_ADDRESS=")
                && !variable.startsWith(u"HOME=") && !variable.startsWith(u"XDG_") && !variable.startsWith(u"QT_"))
                environment.append(variable);
        }
        // Forcing standard error matters where Qt would otherwise log to the system's log: the
        // merged channels below carry what the child writes to its own streams, nothing else.
        environment << QStringLiteral("HOME=") + home.path() << QStringLiteral("QT_QPA_PLATFORM=offscreen")
                    << QStringLiteral("QT_FORCE_STDERR_LOGGING=1") << QStringLiteral("QT_LOGGING_RULES=kavlo.*=true")
                    << settings;

        QProcess process;
        process.setEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KAVLO_EXECUTABLE));
        QVERIFY(process.waitForStarted());
        QByteArray output;
        const QDeadlineTimer deadline(60000);
        // The whole output is searched again after each read, so a line split across two reads is
        // still found. The 200 ms wait bounds how late an exit or the deadline is noticed.
        while (!output.contains(line.toUtf8()) && process.state() == QProcess::Running && !deadline.hasExpired()) {
            process.waitForReadyRead(200);
            output += process.readAll();
        }
        // Bytes that arrived just before the loop ended are still taken into the verdict.
        output += process.readAll();
        process.kill();
        process.waitForFinished();
        QVERIFY2(output.contains(line.toUtf8()), output.constData());
    }

    // The shipped dictionary names the application and carries no setting: with no environment,
    // every build starts in preview mode.
    void theShippedInformationDictionaryHoldsNoSettings()
    {
        QFile file(QStringLiteral(KAVLO_APP_SOURCE_DIR "/Info.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Malformed JSON gives an empty object, which would pass the key loop below without a
        // single check; the identifier comparison fails on it first.
        const QJsonObject dictionary = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(dictionary.value(QStringLiteral("CFBundleIdentifier")).toString(), QStringLiteral("com.tovhal.kavlo"));
        const QStringList keys = dictionary.keys();
        for (const QString &key : keys)
            QVERIFY2(!key.startsWith(u"KAVLO_"), qPrintable(key));
        QFile beside(QStringLiteral(KAVLO_EXECUTABLE_DIR "/Info.json"));
        QVERIFY2(beside.exists(), "the build copies Info.json beside the program");
    }
};

KAVLO_TEST(ServiceStartupTest)

} // namespace ServiceStartupSuite
#include "ServiceStartupTest.moc"
