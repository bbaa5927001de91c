#pragma once
//! Checks of what another account on the machine could have placed: folders, files and sockets are
//! used only when they are of the kind they claim and this user's own.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavlo::OwnedFiles {

// Every check looks at the object itself, never through a symbolic link, and answers with the
// reason it refuses in words a person can act on (the path named), or none when it holds. They
// take no lock and never block: a FIFO or a device is refused by its kind, not read.

//! The effective user id of this process.
[[nodiscard]] unsigned effectiveUserID();

//! Why `path` is not a folder of this user's alone: it must be a plain folder (not a link), owned
//! by the effective user, and closed to group and others (no bit of 077). None when it is.
[[nodiscard]] std::optional<QString> privateFolderProblem(const QString &path);

//! Makes the folder `path` with mode 0700 when it is missing (its parent must exist), then checks
//! it as `privateFolderProblem` does. Its parent must not let another account replace it: a
//! parent that others can write is accepted only with the sticky bit (as the shared temporary
//! folder has it). None when the folder can be used.
[[nodiscard]] std::optional<QString> ensurePrivateFolder(const QString &path);

//! Why the socket file at `path` may not be removed: it must be a socket (not a link) owned by the
//! effective user. None when it may.
[[nodiscard]] std::optional<QString> ownSocketProblem(const QString &path);

struct FileRead {
    //! The file's bytes, when it was read whole.
    std::optional<QByteArray> bytes;
    //! Why it was not, when it was not.
    QString problem;
};

//! Reads `path` as a regular file of at most `maximumBytes`: opened without blocking and without
//! becoming the controlling terminal, then refused unless it is a regular file (a FIFO, a device or
//! a folder is not read at all) no longer than the limit. A file that grows past the limit while it
//! is read is refused too.
[[nodiscard]] FileRead readRegularFile(const QString &path, qint64 maximumBytes);

//! The user id of the process at the other end of the connected local socket `descriptor`, or none
//! when the system cannot tell.
[[nodiscard]] std::optional<unsigned> peerUserID(qintptr descriptor);

} // namespace kavlo::OwnedFiles
