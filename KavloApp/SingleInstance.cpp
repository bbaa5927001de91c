#include "KavloApp/SingleInstance.h"

#include "KavloCore/Foundation/Logging.h"
#include "KavloCore/Foundation/OwnedFiles.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace kavlo {

namespace {

const QByteArray openPrefix = QByteArrayLiteral("open ");
const QByteArray raiseLine = QByteArrayLiteral("raise");
const QByteArray takenLine = QByteArrayLiteral("taken");
const QByteArray refusedPrefix = QByteArrayLiteral("refused ");

// A socket's path must fit the address of a local socket (108 bytes on Linux, with its end).
constexpr qsizetype maximumSocketPathBytes = 107;

QString socketFileName()
{
    // One instance per home folder: a run under another home (a test's private one) is a Kavlo of
    // its own. The folder is the user's alone, so the name need not be hard to guess.
    return QStringLiteral("kavlo-")
        + QString::fromLatin1(
            QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16))
        + QStringLiteral(".socket");
}

// The file a server name stands for: a name without a folder lives in the temporary folder.
QString socketPath(const QString &serverName)
{
    return serverName.contains(u'/') ? serverName : QDir(QDir::tempPath()).filePath(serverName);
}

QString peerProblem(QLocalSocket &socket)
{
    const std::optional<unsigned> peer = OwnedFiles::peerUserID(socket.socketDescriptor());
    if (!peer)
        return QStringLiteral("the system cannot tell who is at the other end");
    if (*peer != OwnedFiles::effectiveUserID())
        return QStringLiteral("the other end belongs to user %1").arg(*peer);
    return {};
}

void answer(QLocalSocket *socket, const QByteArray &line)
{
    socket->write(line + '\n');
}

void refuse(QLocalSocket *socket, const QString &why)
{
    answer(socket, refusedPrefix + why.toUtf8());
}

} // namespace

SingleInstance::Address SingleInstance::defaultAddress()
{
    const QString configured = qEnvironmentVariable("KAVLO_INSTANCE_SOCKET");
    if (!configured.isEmpty())
        return { configured, {} };

    QStringList passedOver;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!runtime.isEmpty()) {
        if (!QDir::isAbsolutePath(runtime)) {
            passedOver.append(QStringLiteral("XDG_RUNTIME_DIR (%1) is not an absolute path.").arg(runtime));
        } else if (const std::optional<QString> problem = OwnedFiles::privateFolderProblem(runtime)) {
            passedOver.append(*problem);
        } else {
            folder = runtime;
        }
    }
    if (folder.isEmpty()) {
        const QString fallback
            = QDir(QDir::tempPath())
                  .filePath(QStringLiteral("kavlo-") + QString::number(OwnedFiles::effectiveUserID()));
        if (const std::optional<QString> problem = OwnedFiles::ensurePrivateFolder(fallback))
            return { {}, (passedOver << *problem).join(u' ') };
        folder = fallback;
    }
    const QString path = QDir(folder).filePath(socketFileName());
    if (QFile::encodeName(path).size() > maximumSocketPathBytes)
        return { {}, (passedOver << QStringLiteral("The socket path %1 is too long.").arg(path)).join(u' ') };
    return { path, passedOver.join(u' ') };
}

SingleInstance::HandOffResult SingleInstance::handOff(
    const QString &serverName, const std::optional<QUrl> &link, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs)) {
        switch (socket.error()) {
        case QLocalSocket::ServerNotFoundError:
        case QLocalSocket::ConnectionRefusedError:
            return { HandOffOutcome::noInstance, {} };
        case QLocalSocket::SocketAccessError:
            return { HandOffOutcome::notThisUsers,
                QStringLiteral("the socket %1 may not be used: %2").arg(serverName, socket.errorString()) };
        case QLocalSocket::SocketTimeoutError:
            return { HandOffOutcome::unanswered, QStringLiteral("the connection was not accepted in time") };
        default:
            return { HandOffOutcome::noInstance, {} };
        }
    }
    if (const QString problem = peerProblem(socket); !problem.isEmpty()) {
        socket.abort();
        return { HandOffOutcome::notThisUsers, problem };
    }
    const QByteArray line = link ? openPrefix + link->toEncoded() : raiseLine;
    // The running instance would refuse it; saying so here saves the round trip.
    if (line.size() > maximumMessageSize) {
        socket.abort();
        return { HandOffOutcome::refused, QStringLiteral("the link is longer than %1 bytes").arg(maximumMessageSize) };
    }
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return { HandOffOutcome::unanswered, QStringLiteral("the link could not be written in time") };

    QByteArray received;
    const QDeadlineTimer deadline(timeoutMs);
    while (!received.contains('\n')) {
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            return { HandOffOutcome::unanswered, QStringLiteral("the running instance closed the connection") };
        if (deadline.hasExpired())
            return { HandOffOutcome::unanswered, QStringLiteral("no answer came in time") };
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        received += socket.read(maximumMessageSize - received.size());
        if (received.size() >= maximumMessageSize && !received.contains('\n'))
            return { HandOffOutcome::unanswered, QStringLiteral("the answer was not understood") };
    }
    socket.disconnectFromServer();
    const QByteArray reply = received.left(received.indexOf('\n'));
    if (reply == takenLine)
        return { HandOffOutcome::taken, {} };
    if (reply.startsWith(refusedPrefix))
        return { HandOffOutcome::refused, QString::fromUtf8(reply.mid(refusedPrefix.size())) };
    return { HandOffOutcome::unanswered, QStringLiteral("the answer was not understood") };
}

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::listen()
{
    m_listenProblem.clear();
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    }
    // Something is there already. Only a socket of this user's that nobody answers on is a leftover
    // of a crash; another account's file, any file that is not a socket, or a live instance is
    // never removed. This must be asked first: with access options set, the server is bound aside
    // and renamed into place, which would replace whatever is there.
    const QString path = socketPath(m_serverName);
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        if (const std::optional<QString> problem = OwnedFiles::ownSocketProblem(path)) {
            m_listenProblem = *problem;
            return false;
        }
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(defaultTimeoutMs) || probe.error() != QLocalSocket::ConnectionRefusedError) {
            m_listenProblem = QStringLiteral("another instance listens on %1").arg(m_serverName);
            return false;
        }
        QLocalServer::removeServer(m_serverName);
    }
    if (m_server->listen(m_serverName))
        return true;
    m_listenProblem = m_server->errorString();
    return false;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Checked before a byte is read: a caller of another account neither opens a link nor
        // learns whether one would be taken.
        if (const QString problem = peerProblem(*socket); !problem.isEmpty()) {
            qCWarning(lcUi).noquote() << "[KavloShell] refused a start that is not this user's:" << problem;
            socket->abort();
            continue;
        }
        m_buffers.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end()) {
        // A connection already refused: whatever else it sends is dropped.
        socket->readAll();
        return;
    }
    buffer->append(socket->readAll());
    while (true) {
        const qsizetype end = buffer->indexOf('\n');
        if (end < 0) {
            if (buffer->size() > maximumMessageSize) {
                m_buffers.erase(buffer);
                refuse(socket, QStringLiteral("the link is longer than %1 bytes").arg(maximumMessageSize));
                socket->disconnectFromServer();
            }
            return;
        }
        const QByteArray line = buffer->left(end);
        buffer->remove(0, end + 1);
        if (line == raiseLine) {
            answer(socket, takenLine);
            emit raiseRequested();
        } else if (line.startsWith(openPrefix) && line.size() <= maximumMessageSize) {
            const QUrl link = QUrl::fromEncoded(line.mid(openPrefix.size()), QUrl::StrictMode);
            if (link.isValid() && !link.scheme().isEmpty()) {
                answer(socket, takenLine);
                emit linkReceived(link);
            } else {
                refuse(socket, QStringLiteral("the link does not parse"));
            }
        } else {
            m_buffers.erase(buffer);
            refuse(socket,
                line.size() > maximumMessageSize
                    ? QStringLiteral("the link is longer than %1 bytes").arg(maximumMessageSize)
                    : QStringLiteral("the request is not understood"));
            socket->disconnectFromServer();
            return;
        }
        // A slot of linkReceived or raiseRequested may have closed the connection.
        buffer = m_buffers.find(socket);
        if (buffer == m_buffers.end())
            return;
    }
}

} // namespace kavlo
