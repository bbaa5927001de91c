#pragma once
//! One running `kavlo` per user: a second start hands its link to the running one over a local
//! socket of the user's own, and exits once the running one has taken it.

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace kavlo {

// The running instance listens on a local socket in a folder only the user can reach (the user's
// runtime folder, else a 0700 folder of the user's own in the temporary folder, each checked for
// owner and mode before use). A second start connects and sends one line, either "open <link>" (the
// link percent-encoded) or "raise"; the running instance answers each line with "taken", or with
// "refused <why>", and the second start exits only once its line was taken. Otherwise (refused,
// not answered in time, nobody there, or a listener that is not this user's) it opens the link
// itself, and says why in the log.
//
// Both ends check who is at the other end (the peer's user id, from the socket itself) before
// they write or act on a line, so a listener or a caller of another account never sees a link or
// gets one opened. The running side reads at most `maximumMessageSize` bytes per line and acts
// only on a well-formed line: a link that parses is handed to `linkReceived` (the model decides
// what it means), "raise" to `raiseRequested`. So nothing a local peer sends can do more than a
// link typed on the command line.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maximumMessageSize = 16 * 1024;
    //! How long a second start waits to connect, to write, and for the answer.
    static constexpr int defaultTimeoutMs = 5000;

    struct Address {
        //! The socket's full path (or, from `KAVLO_INSTANCE_SOCKET`, the name as given); empty when
        //! there is no place of the user's own for it.
        QString serverName;
        //! Why a place was passed over or none was found, for the log.
        QString problem;
    };

    //! Where the socket lives: `KAVLO_INSTANCE_SOCKET` when set (tests use a private name), else one
    //! socket per home folder in the user's runtime folder or, when that is missing or not the
    //! user's alone, in a private folder of the user's in the temporary folder.
    [[nodiscard]] static Address defaultAddress();

    enum class HandOffOutcome {
        //! The running instance took the line.
        taken,
        //! Nothing listens there.
        noInstance,
        //! The running instance answered that it will not act on the line.
        refused,
        //! Connected, but no answer came in time.
        unanswered,
        //! What listens there is not this user's: nothing was written to it.
        notThisUsers,
    };
    struct HandOffResult {
        HandOffOutcome outcome = HandOffOutcome::noInstance;
        //! Why, for every outcome but `taken` and `noInstance`.
        QString reason;
    };

    //! Asks a running instance to open `link` (or just to come forward). Waits at most `timeoutMs`
    //! for each step.
    [[nodiscard]] static HandOffResult handOff(
        const QString &serverName, const std::optional<QUrl> &link, int timeoutMs = defaultTimeoutMs);

    explicit SingleInstance(QString serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    //! Starts listening. A socket file left behind by a crashed instance of this user's (nothing
    //! answers on it) is replaced; any other file there is left alone and the call fails.
    [[nodiscard]] bool listen();
    //! Why the last `listen()` failed.
    [[nodiscard]] QString listenProblem() const { return m_listenProblem; }

signals:
    void linkReceived(const QUrl &link);
    void raiseRequested();

private:
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString m_serverName;
    QString m_listenProblem;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, QByteArray> m_buffers;
};

} // namespace kavlo
