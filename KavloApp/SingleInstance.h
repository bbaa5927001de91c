#pragma once
//! One running `kavlo` per user: a second start hands its link to the running one over a local
//! socket and exits.

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace kavlo {

// The running instance listens on a local socket. A second start connects and sends one line, either
// "open <link>" (the link percent-encoded) or "raise", and exits. The running side reads at most
// `maximumMessageSize` bytes per connection and acts only on a well-formed line: a link that parses
// is handed to `linkReceived` (the model decides what it means), "raise" to `raiseRequested`;
// anything else closes the connection. So nothing a local peer sends can do more than a link typed on
// the command line.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maximumMessageSize = 16 * 1024;

    //! The socket name: `KAVLO_INSTANCE_SOCKET` when set (tests use a private name), else one per user
    //! and home folder.
    [[nodiscard]] static QString defaultServerName();

    //! Asks a running instance to open `link` (or just to come forward). True when one took the
    //! message; false when none runs. Waits at most `timeoutMs` for each step.
    [[nodiscard]] static bool handOff(const QString &serverName, const std::optional<QUrl> &link, int timeoutMs = 2000);

    explicit SingleInstance(QString serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    //! Starts listening, replacing a socket file a crashed instance left behind.
    [[nodiscard]] bool listen();

signals:
    void linkReceived(const QUrl &link);
    void raiseRequested();

private:
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString m_serverName;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, QByteArray> m_buffers;
};

} // namespace kavlo
