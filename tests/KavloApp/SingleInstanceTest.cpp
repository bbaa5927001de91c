/*
 * Exercises SingleInstance from both ends of its socket: one start listens, another hands it a
 * link or a request to come to the front. Tests within this process keep the listener on the main
 * thread and run the hand-off in a second thread through handOffAside, since the listener answers
 * from the event loop. Other tests put a plain QLocalServer or QLocalSocket at one end, to see how
 * SingleInstance treats a peer that misbehaves or runs as another user. The last ones start the
 * real program several times and follow its log, with KAVLO_INSTANCE_SOCKET making them meet on
 * one socket.
 */
#include "KavloApp/SingleInstance.h"

#include "KavloCore/Foundation/OwnedFiles.h"
#include "tests/support/KavloTest.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace SingleInstanceSuite {

using namespace kavlo;
using kavlo::test::ScopedEnvironment;

namespace {

using Outcome = SingleInstance::HandOffOutcome;

// An account that is not this one. A socket made or connected while the process acts as it carries
// its user id (the kernel notes the credentials as the socket is bound or connected), which only
// root can do; those rows run where the tests run as root (as CI does) and are skipped elsewhere.
constexpr uid_t otherUser = 65534;

class ActingAsAnotherUser final {
public:
    // The group changes first: once the effective user is no longer root, the process may not
    // change its group. A failed first call skips the second.
    ActingAsAnotherUser()
        : m_acting(::setegid(otherUser) == 0 && ::seteuid(otherUser) == 0)
    {
    }
    ~ActingAsAnotherUser()
    {
        // A test process left acting as someone else would run every later test wrongly.
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            qFatal("could not act as root again");
    }
    // A copy would bring a second destructor, which would end the switch while the other object
    // still counts on it.
    ActingAsAnotherUser(const ActingAsAnotherUser &) = delete;
    ActingAsAnotherUser &operator=(const ActingAsAnotherUser &) = delete;
    // True when both the group and the user were changed; one of the two is not enough for a row
    // to go on.
    [[nodiscard]] bool isActing() const { return m_acting; }

private:
    bool m_acting;
};

// A folder both this user and the other may make sockets in.
QString sharedFolder(QTemporaryDir &root)
{
    ::chmod(QFile::encodeName(root.path()).constData(), 01777);
    // QTemporaryDir makes its folder for its owner alone, hence the wider mode above. The sticky
    // bit in 01777 keeps users from removing each other's files, as in the system's temporary
    // folder. The path holds good while the caller's QTemporaryDir lives.
    return root.path();
}

// Gathers what the peer sends until the connection is closed, so that an empty result can stand
// for a peer that hung up without a word. The read inside the loop comes before the look at the
// state, and the last one picks up what was buffered as the socket closed.
QByteArray readUntilClosed(QLocalSocket &socket)
{
    QByteArray bytes;
    ::kavlo::test::waitWhileNot(
        [&] {
            bytes += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        },
        60000);
    return bytes + socket.readAll();
}

// A socket file that nothing listens on, as a crash leaves it.
void leaveSocketFileBehind(const QString &path)
{
    // Plain system calls are used because QLocalServer removes its file when it closes. Binding
    // creates the file, and closing the descriptor without ever listening leaves it there.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The comparison is strict so that one byte of the zeroed array stays as the terminator: where
    // sun_path has 108 bytes, as on Linux, a path may take 107.
    QVERIFY(size_t(native.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));
}

QString privateName()
{
    // A fresh name for each call keeps tests, and test runs side by side, from meeting on one
    // socket. The Id128 form is 32 hex digits without braces or hyphens, which gives 43 characters
    // with the prefix, well within a socket path's limit.
    return QStringLiteral("kavlo-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// Waits until the program's standard error has said `text`. What it said is gathered in `seen`,
// when given, so that a later wait also finds a line that came in the same read.
bool waitForOutput(QProcess &process, const QByteArray &text, QByteArray *seen = nullptr, int timeoutMs = 60000)
{
    QByteArray own;
    // Without `seen`, whatever came in the same read as `text` is lost when the call returns. A
    // caller that waits for two lines in a row has to pass the same array twice.
    QByteArray &output = seen ? *seen : own;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Reading comes before the look at the state, so the last words of a program that has
        // already ended are still searched.
        output += process.readAllStandardError();
        if (output.contains(text))
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        // Short waits let the loop notice an exit or the deadline within about 100 ms even when
        // the program stays silent.
        process.waitForReadyRead(100);
    }
    return false;
}

QProcessEnvironment programEnvironment(const QString &socketName)
{
    // The program keeps the tester's environment except for four variables. The socket name lets
    // the programs of one test find each other, the logging rule turns on the info messages the
    // tests wait for, and dropping KAVLO_APP_MODE keeps an inherited mode out.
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

        // The running instance answers from its event loop, which this thread runs only between
        // steps: the hand-off waits in a second thread.
        const QUrl invite(QStringLiteral("com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwxyz12"));
        // The counts are read straight after the hand-off, with no further wait: a start that
        // hears its link was taken may exit, so the signal must have gone out by then.
        QCOMPARE(handOffAside(name, invite).outcome, Outcome::taken);
        QCOMPARE(links.count(), 1);
        QCOMPARE(links.first().first().toUrl(), invite);
        QCOMPARE(handOffAside(name, std::nullopt).outcome, Outcome::taken);
        QCOMPARE(raises.count(), 1);
        // Still one: a raise must not be reported as a link as well.
        QCOMPARE(links.count(), 1);
    }

    void nothingListensNothingIsHandedOver()
    {
        // Called on this thread directly, as no listener here needs the event loop to answer. The
        // outcome has to be noInstance and not unanswered, which is kept for a listener that was
        // reached and gave no usable answer.
        QCOMPARE(SingleInstance::handOff(privateName(), std::nullopt, 200).outcome, Outcome::noInstance);
    }

    void aStaleSocketFileIsReplaced()
    {
        QTemporaryDir root;
        const QString name = root.filePath(QStringLiteral("instance.socket"));
        leaveSocketFileBehind(name);
        // Nothing listens on a socket file of this user's: it is a leftover, and replaced.
        SingleInstance second(name);
        QVERIFY2(second.listen(), qPrintable(second.listenProblem()));
        // A successful listen() alone would not show that the name now leads to the new socket; a
        // start that gets through does.
        QCOMPARE(handOffAside(name, std::nullopt).outcome, Outcome::taken);
    }

    void aStaleSocketFileOfAnotherUserIsLeftAlone()
    {
        QTemporaryDir root;
        const QString name = QDir(sharedFolder(root)).filePath(QStringLiteral("instance.socket"));
        {
            // The block ends the switch before `mine` listens, so the file belongs to user 65534
            // while the listener acts as root again.
            const ActingAsAnotherUser other;
            if (!other.isActing())
                QSKIP("Only root can act as another user.");
            leaveSocketFileBehind(name);
        }
        SingleInstance mine(name);
        QVERIFY(!mine.listen());
        QVERIFY2(mine.listenProblem().contains(u"belongs to another user"), qPrintable(mine.listenProblem()));
        // Root could delete the file whatever its owner, so its survival shows that listen() held
        // back by its own check and not for lack of permission.
        QVERIFY(QFileInfo::exists(name));
    }

    void aLiveInstanceOrAFileThatIsNotASocketIsNeverReplaced()
    {
        QTemporaryDir root;
        const QString name = root.filePath(QStringLiteral("instance.socket"));
        SingleInstance running(name);
        QVERIFY(running.listen());
        SingleInstance second(name);
        QVERIFY(!second.listen());
        QVERIFY2(second.listenProblem().contains(u"another instance listens"), qPrintable(second.listenProblem()));
        // The first instance must still be reachable under its name after the second one's failed
        // attempt, which a removed or replaced socket file would prevent.
        QCOMPARE(handOffAside(name, std::nullopt).outcome, Outcome::taken);

        const QString plain = root.filePath(QStringLiteral("plain"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        SingleInstance third(plain);
        QVERIFY(!third.listen());
        QVERIFY2(third.listenProblem().contains(u"is not a socket"), qPrintable(third.listenProblem()));
        // The content is read back because a file deleted and made anew would still exist under
        // the same name.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArrayLiteral("kept"));
    }

    // `closes` tells whether the instance hangs up after its answer. It keeps the peer for a
    // well-formed open command whose link is bad, and drops it for a line it does not understand
    // or one past the limit.
    void whatAPeerSendsCanOnlyOpenALink_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("an unknown command") << QByteArrayLiteral("delete everything\n") << true
                                            << QByteArrayLiteral("refused the request is not understood\n");
        QTest::newRow("a link that does not parse") << QByteArrayLiteral("open http://exa mple.com/\n") << false
                                                    << QByteArrayLiteral("refused the link does not parse\n");
        QTest::newRow("a link without a scheme") << QByteArrayLiteral("open join?invite=x\n") << false
                                                 << QByteArrayLiteral("refused the link does not parse\n");
        // An empty line must not pass for a raise, which also carries no link.
        QTest::newRow("an empty line") << QByteArrayLiteral("\n") << true
                                       << QByteArrayLiteral("refused the request is not understood\n");
        // The length is given because the first byte is zero and would end a plain literal: 3 raw
        // bytes and the 18 of the command with its newline make 21. The valid command inside must
        // not be picked out of the line.
        QTest::newRow("binary") << QByteArray("\x00\xff\x01open kavlo://join\n", 21) << true
                                << QByteArrayLiteral("refused the request is not understood\n");
        // No newline ever comes, so the instance has to refuse on size alone instead of gathering
        // bytes without end.
        QTest::newRow("too long without an end") << QByteArray(SingleInstance::maximumMessageSize + 10, 'a') << true
                                                 << QByteArrayLiteral("refused the link is longer than 16384 bytes\n");
        // Here the line does end, so the limit has to hold for complete lines too: 23 bytes of
        // command and link start, then maximumMessageSize letters, then the newline.
        QTest::newRow("a link too long") << QByteArray(
            "open kavlo://auth?code=" + QByteArray(SingleInstance::maximumMessageSize, 'a') + "\n")
                                         << true << QByteArrayLiteral("refused the link is longer than 16384 bytes\n");
    }

    void whatAPeerSendsCanOnlyOpenALink()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closes);
        QFETCH(QByteArray, answer);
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
        // Every line is answered, a refusal too, so the start that sent it knows to open it itself.
        QByteArray received;
        // Peer and instance share this thread, so the wait has to let events run for the instance
        // to read and answer at all.
        QVERIFY(::kavlo::test::waitFor(
            [&] {
                received += peer.readAll();
                return received.contains('\n');
            },
            60000));
        // The whole of what arrived is compared, so a second answer to the same bytes would fail
        // the row.
        QCOMPARE(received, answer);
        if (closes)
            QVERIFY(::kavlo::test::waitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 60000));
        // The instance still serves the next start. Its link is a barrier: the peer's bytes went out
        // before it, so once it has arrived the instance has read them, and a peer it keeps is kept
        // rather than not closed yet.
        const QUrl link(QStringLiteral("com.tovhal.kavlo://auth?code=1"));
        QCOMPARE(handOffAside(name, link).outcome, Outcome::taken);
        // The one link is the barrier's own; had the peer's bytes opened anything, the count would
        // be two.
        QCOMPARE(links.count(), 1);
        QCOMPARE(links.first().first().toUrl(), link);
        QCOMPARE(raises.count(), 0);
        // Checks both directions: a peer that should be dropped is gone, and one that should be
        // kept is still connected after the instance has served someone else.
        QCOMPARE(peer.state() == QLocalSocket::UnconnectedState, closes);
    }

    void aHandOffThatIsNotTakenSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        // Only the wait for an answer that never comes is short; the others end as soon as the
        // answer arrives, however slow the machine.
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("refused") << QByteArrayLiteral("refused busy\n") << int(Outcome::refused) << u"busy"_qs << 60000;
        QTest::newRow("never answered") << QByteArray() << int(Outcome::unanswered) << u"no answer came in time"_qs
                                        << 300;
        QTest::newRow("an answer it does not know")
            << QByteArrayLiteral("maybe\n") << int(Outcome::unanswered) << u"the answer was not understood"_qs << 60000;
        QTest::newRow("closed without a word")
            << QByteArrayLiteral("close") << int(Outcome::unanswered) << u"closed the connection"_qs << 60000;
    }

    void aHandOffThatIsNotTakenSaysWhy()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        QFETCH(int, timeoutMs);
        const QString name = privateName();
        // A bare server plays the running instance, which gives the test full say over the answer.
        QLocalServer older;
        older.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(older.listen(name));
        // The server is also the context object, so the handler, which holds references to this
        // function's locals, goes away with it.
        QObject::connect(&older, &QLocalServer::newConnection, &older, [&] {
            QLocalSocket *socket = older.nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, reply] {
                // Answers once the request's newline has come. A request that arrives in pieces
                // sets off readyRead again, and the piece with the newline gets the reply.
                if (!socket->readAll().contains('\n'))
                    return;
                if (reply == "close")
                    socket->disconnectFromServer();
                else if (!reply.isEmpty())
                    socket->write(reply);
            });
        });
        const SingleInstance::HandOffResult result
            = handOffAside(name, QUrl(QStringLiteral("com.tovhal.kavlo://auth?code=1")), timeoutMs);
        QCOMPARE(int(result.outcome), outcome);
        QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
    }

    void aLinkPastTheLimitIsNotSent()
    {
        const QString name = privateName();
        SingleInstance instance(name);
        QVERIFY(instance.listen());
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        // The link is over the limit before any command word is added: 29 characters of scheme,
        // host and query name, then maximumMessageSize letters.
        const QUrl link(
            QStringLiteral("com.tovhal.kavlo://auth?code=") + QString(SingleInstance::maximumMessageSize, u'a'));
        const SingleInstance::HandOffResult result = handOffAside(name, link);
        QCOMPARE(result.outcome, Outcome::refused);
        QVERIFY2(result.reason.contains(u"longer than 16384 bytes"), qPrintable(result.reason));
        QCOMPARE(links.count(), 0);
    }

    void aListenerOfAnotherUserHearsNothing()
    {
        QTemporaryDir root;
        const QString name = QDir(sharedFolder(root)).filePath(QStringLiteral("instance.socket"));
        QLocalServer foreign;
        {
            // The server has to start listening inside this block: the user id the hand-off later
            // sees is the one noted for the listening socket, not that of the process at the time
            // of the call.
            const ActingAsAnotherUser other;
            if (!other.isActing())
                QSKIP("Only root can act as another user.");
            QVERIFY(foreign.listen(name));
        }
        // No second thread is needed, since the system completes the connection from the listen
        // queue before the server accepts it. The hand-off then checks who listens, and must do so
        // before it writes a link that carries tokens.
        const SingleInstance::HandOffResult result = SingleInstance::handOff(
            name, QUrl(QStringLiteral("com.tovhal.kavlo://auth#access_token=secret&refresh_token=secret")), 2000);
        QCOMPARE(result.outcome, Outcome::notThisUsers);
        QVERIFY2(result.reason.contains(u"belongs to user 65534"), qPrintable(result.reason));
        // The connection has been waiting in the queue since the hand-off; accepting it now lets
        // the test read everything that was ever written to it.
        QVERIFY(foreign.waitForNewConnection(60000));
        QLocalSocket *accepted = foreign.nextPendingConnection();
        QCOMPARE(readUntilClosed(*accepted), QByteArray());

        // Nor is its socket taken away: this start goes on without one.
        SingleInstance mine(name);
        QVERIFY(!mine.listen());
        QVERIFY2(mine.listenProblem().contains(u"belongs to another user"), qPrintable(mine.listenProblem()));
        QVERIFY(QFileInfo::exists(name));
    }

    void aStartOfAnotherUserIsNotHeard()
    {
        QTemporaryDir root;
        const QString name = QDir(sharedFolder(root)).filePath(QStringLiteral("instance.socket"));
        SingleInstance instance(name);
        QVERIFY(instance.listen());
        // As if the socket were open to all: only the check of who calls stands in the way.
        QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0777), 0);
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QSignalSpy raises(&instance, &SingleInstance::raiseRequested);
        QLocalSocket peer;
        {
            // Connecting inside the block fixes the peer's user id as 65534. The bytes are written
            // after the switch back and still count as the other user's.
            const ActingAsAnotherUser other;
            if (!other.isActing())
                QSKIP("Only root can act as another user.");
            peer.connectToServer(name);
            QVERIFY(peer.waitForConnected(60000));
        }
        peer.write("open com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwxyz12\nraise\n");
        peer.flush();
        // Closed without an answer, whereas this user's own malformed lines are told why they are
        // refused.
        QCOMPARE(readUntilClosed(peer), QByteArray());
        // Barrier: a start of this user's is still served, after the other's bytes were read.
        QCOMPARE(handOffAside(name, std::nullopt).outcome, Outcome::taken);
        QCOMPARE(links.count(), 0);
        // The single raise comes from the barrier; the one the other user sent would make it two.
        QCOMPARE(raises.count(), 1);
    }

    // `runtime` picks how the runtime folder is set up, and `usesRuntime` whether the socket may
    // go there. An empty `problem` means that none may be reported: having no runtime folder is an
    // ordinary case, while an unfit one is named.
    void theSocketLivesInAFolderOfTheUsersAlone_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("usesRuntime");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a private runtime folder") << "private" << true << QString();
        QTest::newRow("a runtime folder open to others") << "open" << false << "is open to other users";
        QTest::newRow("a runtime folder of another user's") << "foreign" << false << "belongs to another user";
        QTest::newRow("a relative runtime folder") << "relative" << false << "is not an absolute path";
        QTest::newRow("no runtime folder") << "none" << false << QString();
    }

    void theSocketLivesInAFolderOfTheUsersAlone()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, usesRuntime);
        QFETCH(QString, problem);
        QTemporaryDir root;
        const QString runtimeFolder = root.filePath(QStringLiteral("runtime"));
        const QString temporary = root.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(runtimeFolder) && QDir().mkpath(temporary));
        QCOMPARE(::chmod(QFile::encodeName(temporary).constData(), 01777), 0);
        // Modes are set by chmod because those mkpath gives depend on the umask. 0755 already
        // counts as open: others cannot write there, but they can look in.
        QCOMPARE(::chmod(QFile::encodeName(runtimeFolder).constData(), runtime == u"open" ? 0755 : 0700), 0);
        if (runtime == u"foreign") {
            if (::geteuid() != 0)
                QSKIP("Only root can make a folder of another user's.");
            QCOMPARE(::chown(QFile::encodeName(runtimeFolder).constData(), otherUser, otherUser), 0);
        }
        // The variable names a socket outright, as programEnvironment uses it, so one inherited
        // from the tester must not have a say in the default address.
        const ScopedEnvironment noSocket("KAVLO_INSTANCE_SOCKET", std::nullopt);
        const ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR",
            runtime == u"none"           ? std::optional<QByteArray>()
                : runtime == u"relative" ? QByteArrayLiteral("run/user")
                                         : QFile::encodeName(runtimeFolder));
        const ScopedEnvironment tmpDir("TMPDIR", QFile::encodeName(temporary));

        // Asked for after the three variables are in place, since the answer depends on them.
        const SingleInstance::Address address = SingleInstance::defaultAddress();
        // The fallback folder carries the effective user id, so that users sharing one temporary
        // folder do not collide: user 1000 gets kavlo-1000.
        const QString expectedFolder = usesRuntime
            ? runtimeFolder
            : QDir(temporary).filePath(QStringLiteral("kavlo-") + QString::number(::geteuid()));
        QCOMPARE(QFileInfo(address.serverName).absolutePath(), expectedFolder);
        // Nothing in the test makes the fallback folder, so asking for the address has to leave it
        // there, private from the start.
        QCOMPARE(OwnedFiles::privateFolderProblem(expectedFolder), std::nullopt);
        if (problem.isEmpty())
            QVERIFY2(address.problem.isEmpty(), qPrintable(address.problem));
        else
            QVERIFY2(address.problem.contains(problem), qPrintable(address.problem));

        // The folder in the temporary folder is used only while it is this user's alone.
        if (!usesRuntime) {
            QCOMPARE(::chmod(QFile::encodeName(expectedFolder).constData(), 0755), 0);
            const SingleInstance::Address refused = SingleInstance::defaultAddress();
            // With the fallback spoiled there is no third place: the server name is empty, and the
            // caller has to look at it before listening. The folder's mode is not quietly put
            // right either.
            QVERIFY(refused.serverName.isEmpty());
            QVERIFY2(refused.problem.contains(u"is open to other users"), qPrintable(refused.problem));
        }
    }

    void aSecondProgramHandsItsLinkToTheRunningOne()
    {
        const QString name = privateName();
        QProcess running;
        startRunning(running, name);

        QProcess second;
        second.setProcessEnvironment(programEnvironment(name));
        second.start(QStringLiteral(KAVLO_EXECUTABLE),
            { QStringLiteral("com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwxyz12") });
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // A start that hands its link over has done its work, so it ends normally with code 0 and
        // not as an error.
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("handed over to the running instance"));
        QVERIFY(waitForOutput(running, "received a link from another start"));

        QProcess third;
        third.setProcessEnvironment(programEnvironment(name));
        // Without an argument there is no link to hand over, so this start asks for a raise.
        third.start(QStringLiteral(KAVLO_EXECUTABLE), {});
        QVERIFY(third.waitForFinished(60000));
        QCOMPARE(third.exitCode(), 0);
        // startRunning has already read past the line its own raise caused, so this wait is for
        // the third program's.
        QVERIFY(waitForOutput(running, "raised by another start"));

        // The running program has to outlive both starts; it does not quit by itself, hence the
        // kill.
        QCOMPARE(running.state(), QProcess::Running);
        running.kill();
        running.waitForFinished();
    }

    // `listener` picks who holds the socket: the real program, a server that never answers, or one
    // opened as another user. `logged` is the reason the second program must give before it goes
    // on by itself.
    void aSecondProgramWhoseLinkIsNotTakenOpensItItself_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("refused: longer than the running one takes")
            << "kavlo"
            << QByteArrayLiteral("the running instance refused this start (the link is longer than 16384 "
                                 "bytes); opening the link here");
        QTest::newRow("not answered") << "silent"
                                      << QByteArrayLiteral("the running instance did not answer (no answer came in "
                                                           "time); opening the link here");
        QTest::newRow("a listener of another user's")
            << "foreign" << QByteArrayLiteral("is not this user's (the other end belongs to user 65534)");
    }

    void aSecondProgramWhoseLinkIsNotTakenOpensItItself()
    {
        QFETCH(QString, listener);
        QFETCH(QByteArray, logged);
        QTemporaryDir root;
        const QString name = QDir(sharedFolder(root)).filePath(QStringLiteral("instance.socket"));
        QProcess running;
        QLocalServer silent;
        QByteArray link = "com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwxyz12";
        if (listener == u"kavlo") {
            startRunning(running, name);
            // The padding makes the link too long while it remains a proper invite link, so size
            // is the one ground for refusing it.
            link += "&pad=" + QByteArray(SingleInstance::maximumMessageSize, 'a');
        } else if (listener == u"silent") {
            // Nothing accepts or answers here. The system still completes the connection, so the
            // second program reaches a listener and has to run out its own wait.
            silent.setSocketOptions(QLocalServer::UserAccessOption);
            QVERIFY(silent.listen(name));
        } else {
            // The switch ends with this block, before the second program starts; a child started
            // inside it would run as the other user too.
            const ActingAsAnotherUser other;
            if (!other.isActing())
                QSKIP("Only root can act as another user.");
            QVERIFY(silent.listen(name));
        }

        QProcess second;
        second.setProcessEnvironment(programEnvironment(name));
        second.start(QStringLiteral(KAVLO_EXECUTABLE), { QString::fromLatin1(link) });
        QVERIFY(second.waitForStarted());
        // Both waits below share this array, because the reason and the boot line may come in the
        // same read.
        QByteArray output;
        QVERIFY2(waitForOutput(second, logged, &output), output.constData());
        // It does not exit: it runs, and opens the link once its model runs.
        QVERIFY2(waitForOutput(second, "Booting with", &output), output.constData());
        QCOMPARE(second.state(), QProcess::Running);
        second.kill();
        second.waitForFinished();

        if (listener == u"kavlo") {
            QCOMPARE(running.state(), QProcess::Running);
            // The long link must not have reached the running program in any form, not even cut
            // short.
            QVERIFY(!running.readAllStandardError().contains("received a link from another start"));
            running.kill();
            running.waitForFinished();
        } else {
            // Whatever listened heard nothing of the link.
            while (QLocalSocket *accepted = silent.nextPendingConnection()) {
                if (listener == u"foreign")
                    QCOMPARE(readUntilClosed(*accepted), QByteArray());
            }
        }
    }

private:
    // Runs a hand-off in a thread of its own, so that this thread's event loop serves the instance
    // that answers it.
    static SingleInstance::HandOffResult handOffAside(
        const QString &name, const std::optional<QUrl> &link, int timeoutMs = 60000)
    {
        // The thread writes here through a reference. Reading it is sound after wait() has
        // returned, which also puts the write before the read.
        SingleInstance::HandOffResult result;
        std::unique_ptr<QThread> thread(
            QThread::create([&] { result = SingleInstance::handOff(name, link, timeoutMs); }));
        thread->start();
        ::kavlo::test::waitWhileNot([&] { return thread->isFinished(); }, 120000);
        // Blocks even if the limit above has run out, since the thread still uses this call's
        // arguments and result. The limit is twice the default 60 s hand-off, so a hand-off
        // normally ends first.
        thread->wait();
        return result;
    }

    // Returns once the program answers on its socket and the log of its raise has been read.
    // Callers can then wait for later lines without taking this one for theirs.
    static void startRunning(QProcess &running, const QString &name)
    {
        running.setProcessEnvironment(programEnvironment(name));
        running.start(QStringLiteral(KAVLO_EXECUTABLE), {});
        QVERIFY(running.waitForStarted());
        // Both boot messages begin with these words, so the wait does not depend on which services
        // were chosen.
        QVERIFY2(waitForOutput(running, "Booting with"), "the first program did not start");
        // Its event loop runs once it answers a raise: a start before that could wait past its time.
        QVERIFY(::kavlo::test::waitFor(
            [&] { return SingleInstance::handOff(name, std::nullopt, 1000).outcome == Outcome::taken; }, 120000));
        QVERIFY(waitForOutput(running, "raised by another start"));
    }
};

KAVLO_TEST(SingleInstanceTest)

} // namespace SingleInstanceSuite
#include "SingleInstanceTest.moc"
