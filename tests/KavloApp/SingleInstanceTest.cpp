#include "KavloApp/SingleInstance.h"

#include "tests/support/KavloTest.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace SingleInstanceSuite {

using namespace kavlo;

namespace {

QString privateName()
{
    return QStringLiteral("kavlo-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

bool waitForOutput(QProcess &process, const QByteArray &text, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    QByteArray seen;
    while (!deadline.hasExpired()) {
        process.waitForReadyRead(100);
        seen += process.readAllStandardError();
        if (seen.contains(text))
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

QProcessEnvironment programEnvironment(const QString &socketName)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KAVLO_INSTANCE_SOCKET"), socketName);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kavlo.*.info=true"));
    environment.remove(QStringLiteral("KAVLO_APP_MODE"));
    return environment;
}

} // namespace

class SingleInstanceTest final : public QObject {
    Q_OBJECT

private slots:
    void handsOverOneLinkOrARaise()
    {
        const QString name = privateName();
        SingleInstance instance(name);
        QVERIFY(instance.listen());
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QSignalSpy raises(&instance, &SingleInstance::raiseRequested);

        const QUrl invite(QStringLiteral("com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwxyz12"));
        QVERIFY(SingleInstance::handOff(name, invite));
        QTRY_COMPARE(links.count(), 1);
        QCOMPARE(links.first().first().toUrl(), invite);
        QVERIFY(SingleInstance::handOff(name, std::nullopt));
        QTRY_COMPARE(raises.count(), 1);
        QCOMPARE(links.count(), 1);
    }

    void nothingListensNothingIsHandedOver() { QVERIFY(!SingleInstance::handOff(privateName(), std::nullopt, 200)); }

    void aStaleSocketFileIsReplaced()
    {
        const QString name = privateName();
        {
            SingleInstance first(name);
            QVERIFY(first.listen());
        }
        SingleInstance second(name);
        QVERIFY(second.listen());
        QVERIFY(SingleInstance::handOff(name, std::nullopt));
    }

    void whatAPeerSendsCanOnlyOpenALink_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closes");
        QTest::newRow("an unknown command") << QByteArrayLiteral("delete everything\n") << true;
        QTest::newRow("a link that does not parse") << QByteArrayLiteral("open http://exa mple.com/\n") << false;
        QTest::newRow("a link without a scheme") << QByteArrayLiteral("open join?invite=x\n") << false;
        QTest::newRow("an empty line") << QByteArrayLiteral("\n") << true;
        QTest::newRow("binary") << QByteArray("\x00\xff\x01open kavlo://join\n", 21) << true;
        QTest::newRow("too long without an end") << QByteArray(SingleInstance::maximumMessageSize + 10, 'a') << true;
    }

    void whatAPeerSendsCanOnlyOpenALink()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closes);
        const QString name = privateName();
        SingleInstance instance(name);
        QVERIFY(instance.listen());
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QSignalSpy raises(&instance, &SingleInstance::raiseRequested);

        QLocalSocket peer;
        peer.connectToServer(name);
        QVERIFY(peer.waitForConnected(60000));
        peer.write(bytes);
        peer.flush();
        if (closes)
            QVERIFY(::kavlo::test::waitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 60000));
        // The instance still serves the next start. Its link is a barrier: the peer's bytes went out
        // before it, so once it has arrived the instance has read them, and a peer it keeps is kept
        // rather than not closed yet.
        const QUrl link(QStringLiteral("com.tovhal.kavlo://auth?code=1"));
        QVERIFY(SingleInstance::handOff(name, link));
        QTRY_VERIFY(!links.isEmpty());
        QCOMPARE(links.first().first().toUrl(), link);
        QCOMPARE(links.count(), 1);
        QCOMPARE(raises.count(), 0);
        QCOMPARE(peer.state() == QLocalSocket::UnconnectedState, closes);
    }

    void aSecondProgramHandsItsLinkToTheRunningOne()
    {
        const QString name = privateName();
        QProcess running;
        running.setProcessEnvironment(programEnvironment(name));
        running.start(QStringLiteral(KAVLO_EXECUTABLE), {});
        QVERIFY(running.waitForStarted());
        QVERIFY2(waitForOutput(running, "Booting with"), "the first program did not start");

        QProcess second;
        second.setProcessEnvironment(programEnvironment(name));
        second.start(QStringLiteral(KAVLO_EXECUTABLE),
            { QStringLiteral("com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwxyz12") });
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("handed over to the running instance"));
        QVERIFY(waitForOutput(running, "received a link from another start"));

        QProcess third;
        third.setProcessEnvironment(programEnvironment(name));
        third.start(QStringLiteral(KAVLO_EXECUTABLE), {});
        QVERIFY(third.waitForFinished(60000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(waitForOutput(running, "raised by another start"));

        QCOMPARE(running.state(), QProcess::Running);
        running.kill();
        running.waitForFinished();
    }
};

KAVLO_TEST(SingleInstanceTest)

} // namespace SingleInstanceSuite
#include "SingleInstanceTest.moc"
