// The start-up probe as the start-up benchmark uses it: the program on the preview backend, asked
// by the environment, names the steps of its start as they end, marks the frame that shows the
// loaded workspace, then its peak memory, and quits by itself.

#include "tests/support/KavloTest.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace StartupProbeSuite {

class StartupProbeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesItsStepsThenMarksTheShownWorkspaceAndThePeakMemoryAndQuits()
    {
        // A private home and instance socket, so nothing of the machine's user is read or asked.
        QTemporaryDir home;
        QStringList environment;
        const QStringList inherited = QProcessEnvironment::systemEnvironment().toStringList();
        for (const QString &variable : inherited) {
            if (!variable.startsWith(u"KAVLO_") && !variable.startsWith(u"DBUS_SESSION_BUS_ADDRESS=")
                && !variable.startsWith(u"HOME=") && !variable.startsWith(u"XDG_") && !variable.startsWith(u"QT_"))
                environment.append(variable);
        }
        environment << QStringLiteral("HOME=") + home.path() << QStringLiteral("QT_QPA_PLATFORM=offscreen")
                    << QStringLiteral("KAVLO_STARTUP_PROBE=1")
                    << QStringLiteral("KAVLO_INSTANCE_SOCKET=kavlo-probe-test-")
                + QUuid::createUuid().toString(QUuid::Id128);

        QProcess process;
        process.setEnvironment(environment);
        process.start(QStringLiteral(KAVLO_EXECUTABLE));
        QVERIFY(process.waitForStarted());
        QVERIFY2(process.waitForFinished(120000), "the probe did not see the loaded workspace");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        // The steps of the start come first, each once, in the order they end.
        QList<QByteArray> steps;
        while (!lines.isEmpty() && lines.constFirst().startsWith("step "))
            steps.append(lines.takeFirst().mid(5));
        const QList<QByteArray> started { "main", "application", "model-built", "first-bootstrap", "window-built" };
        QCOMPARE(steps.mid(0, started.size()), started);
        QCOMPARE(steps.count("content-built"), 1);
        QCOMPARE(steps.count("model-ready"), 1);
        QCOMPARE(steps.size(), started.size() + 2);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QByteArray("workspace-shown"));
        QVERIFY2(lines.at(1).startsWith("peak-rss-kb "), lines.at(1).constData());
        QVERIFY(lines.at(1).mid(12).toLongLong() > 0);
    }
};

KAVLO_TEST(StartupProbeTest)

} // namespace StartupProbeSuite
#include "StartupProbeTest.moc"
