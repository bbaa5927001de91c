#include "tests/support/EventWait.h"

#include "tests/support/KavloTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace EventWaitSuite {

using namespace kavlo::test;

class EventWaitTest : public QObject {
    Q_OBJECT

private slots:
    // The server side of a connection lives on this thread: while the test waits for the client's
    // answer, the same wait has to accept the connection and echo the bytes, as a loopback backend does.
    void aWaitServesThisThreadWhileItWaits()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket *peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->write(peer->readAll()); });
        });
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 60000));
        client.write("ping");
        QByteArray echoed;
        QVERIFY(waitFor(
            [&] {
                echoed += client.readAll();
                return echoed == "ping";
            },
            60000));
    }

    void aWaitGivesUpWhenItsTimeHasPassed()
    {
        bool held = false;
        QTimer::singleShot(0, this, [&held] { held = true; });
        QVERIFY(waitFor([&] { return held; }, 60000));
        QVERIFY(!waitFor([] { return false; }, 20));
        QCOMPARE(waitWhileNot([] { return true; }, 60000), 0);
    }

    // Qt Test's own waits sleep between looks, and a test process asleep answers nobody: every test
    // waits through EventWait.h (and the QTRY_* macros KavloTest.h redefines on it).
    void noTestSleepsBetweenLooks()
    {
        const QRegularExpression sleeping(QStringLiteral("QTest::q(?:Wait|WaitFor|Sleep)\\s*\\("));
        QStringList found;
        QDirIterator files(QStringLiteral(KAVLO_SOURCE_DIR "/tests"),
            { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files, QDirIterator::Subdirectories);
        int read = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            ++read;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (qsizetype index = 0; index < lines.size(); ++index) {
                if (sleeping.match(lines.at(index)).hasMatch())
                    found.append(QStringLiteral("%1:%2").arg(file.fileName()).arg(index + 1));
            }
        }
        QVERIFY2(read > 100, "the test sources were not found");
        QVERIFY2(found.isEmpty(),
            qPrintable(
                QStringLiteral("use waitFor (tests/support/EventWait.h) in ") + found.join(QStringLiteral(", "))));
    }
};

KAVLO_TEST(EventWaitTest)

} // namespace EventWaitSuite
#include "EventWaitTest.moc"
