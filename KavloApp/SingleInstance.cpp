#include "KavloApp/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace kavlo {

namespace {

const QByteArray openPrefix = QByteArrayLiteral("open ");
const QByteArray raiseLine = QByteArrayLiteral("raise");

} // namespace

QString SingleInstance::defaultServerName()
{
    const QString configured = qEnvironmentVariable("KAVLO_INSTANCE_SOCKET");
    if (!configured.isEmpty())
        return configured;
    // One instance per user and home folder: a run under another home (a test's private one) is a
    // Kavlo of its own.
    const QByteArray owner = qEnvironmentVariable("USER").toUtf8() + '\n' + QDir::homePath().toUtf8();
    return QStringLiteral("kavlo-")
        + QString::fromLatin1(QCryptographicHash::hash(owner, QCryptographicHash::Sha1).toHex().left(16));
}

bool SingleInstance::handOff(const QString &serverName, const std::optional<QUrl> &link, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QByteArray message = (link ? openPrefix + link->toEncoded() : raiseLine) + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    }
    if (m_server->listen(m_serverName))
        return true;
    // Nobody answered on this name (the caller tried), so the file is a leftover of a crash.
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    buffer->append(socket->readAll());
    while (true) {
        const qsizetype end = buffer->indexOf('\n');
        if (end < 0) {
            if (buffer->size() > maximumMessageSize) {
                m_buffers.erase(buffer);
                socket->abort();
            }
            return;
        }
        const QByteArray line = buffer->left(end);
        buffer->remove(0, end + 1);
        if (line == raiseLine) {
            emit raiseRequested();
        } else if (line.startsWith(openPrefix) && line.size() <= maximumMessageSize) {
            const QUrl link = QUrl::fromEncoded(line.mid(openPrefix.size()), QUrl::StrictMode);
            if (link.isValid() && !link.scheme().isEmpty())
                emit linkReceived(link);
        } else {
            m_buffers.erase(buffer);
            socket->abort();
            return;
        }
    }
}

} // namespace kavlo
