/*
 * Answers ownership and file-kind questions with plain system calls, and turns a refusal into a
 * sentence that names the path. On Unix the folder and socket checks share one lstat helper, and
 * making a folder ends in the same check an existing folder gets. Reading a file opens it first
 * and then judges the open descriptor, so the object checked is the object read. Other systems get
 * a shorter branch that tests at most the kind of object.
 */
#include "KavloCore/Foundation/OwnedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace kavlo::OwnedFiles {

namespace {

// strerror answers in the locale's 8-bit encoding, hence fromLocal8Bit rather than UTF-8.
QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#if defined(Q_OS_UNIX)
std::optional<QString> statusProblem(const QString &path, struct stat &status)
{
    // lstat describes a link itself, not its target; with stat the callers could not tell a link
    // from what it points to.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("%1 cannot be read: %2").arg(path, systemErrorText(errno));
    return std::nullopt;
}
#endif

} // namespace

unsigned effectiveUserID()
{
#if defined(Q_OS_UNIX)
    return unsigned(::geteuid());
#else
    // A constant where there are no Unix user ids; it says nothing about the account.
    return 0;
#endif
}

std::optional<QString> privateFolderProblem(const QString &path)
{
#if defined(Q_OS_UNIX)
    struct stat status { };
    if (std::optional<QString> problem = statusProblem(path, status))
        return problem;
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode))
        return QStringLiteral("%1 is not a plain folder.").arg(path);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("The folder %1 belongs to another user.").arg(path);
    // Any group or other bit refuses: 0750 & 077 leaves 050. The 07777 mask below drops the
    // file-type bits, so the message shows "0750".
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("The folder %1 is open to other users (mode %2, not 0700).")
            .arg(path)
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return std::nullopt;
#else
    return QFileInfo(path).isDir() ? std::nullopt : std::optional(QStringLiteral("%1 is not a folder.").arg(path));
#endif
}

std::optional<QString> ensurePrivateFolder(const QString &path)
{
#if defined(Q_OS_UNIX)
    const QString parent = QFileInfo(path).absolutePath();
    struct stat parentStatus { };
    // The parent is followed if it is a link (the temporary folder often is one); what matters is
    // whether someone else may rename or replace the folder inside it.
    if (::stat(QFile::encodeName(parent).constData(), &parentStatus) != 0)
        return QStringLiteral("%1 cannot be read: %2").arg(parent, systemErrorText(errno));
    if (!S_ISDIR(parentStatus.st_mode))
        return QStringLiteral("%1 is not a folder.").arg(parent);
    const bool othersMayWrite = (parentStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // Mode 1777 passes because the sticky bit stops users from renaming each other's entries; 0777
    // is refused.
    if (othersMayWrite && (parentStatus.st_mode & S_ISVTX) == 0)
        return QStringLiteral("The folder %1 lets other users replace what is in it.").arg(parent);
    // The owner of a folder may rename what is in it, sticky bit or not.
    if (parentStatus.st_uid != ::geteuid() && parentStatus.st_uid != 0)
        return QStringLiteral("The folder %1 belongs to another user.").arg(parent);
    // Creating without looking first leaves no gap between a look and the creation. EEXIST is no
    // failure here, since whatever already stands at the path is judged by the check below.
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QStringLiteral("Couldn’t create the folder %1: %2").arg(path, systemErrorText(errno));
    return privateFolderProblem(path);
#else
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        return QStringLiteral("Couldn’t create the folder %1.").arg(path);
    return std::nullopt;
#endif
}

std::optional<QString> ownSocketProblem(const QString &path)
{
#if defined(Q_OS_UNIX)
    struct stat status { };
    if (std::optional<QString> problem = statusProblem(path, status))
        return problem;
    if (!S_ISSOCK(status.st_mode))
        return QStringLiteral("%1 is not a socket.").arg(path);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("The socket %1 belongs to another user.").arg(path);
    return std::nullopt;
#else
    // No check is made here, so the answer is that nothing stands against removal.
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

FileRead readRegularFile(const QString &path, qint64 maximumBytes)
{
#if defined(Q_OS_UNIX)
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that may never come.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return { std::nullopt, QStringLiteral("%1 cannot be opened: %2").arg(path, systemErrorText(errno)) };
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return { std::nullopt, QStringLiteral("%1 is not a regular file.").arg(path) };
    }
    // An early refusal that spares the buffer and the read; the count after the loop covers a file
    // that grows later.
    if (status.st_size > maximumBytes) {
        ::close(fd);
        return { std::nullopt, QStringLiteral("%1 is larger than %2 bytes.").arg(path).arg(maximumBytes) };
    }
    QByteArray bytes;
    // One byte beyond the limit makes an excess visible: with a limit of 10, a total of 10 fits
    // and a total of 11 is too large.
    bytes.resize(qsizetype(maximumBytes) + 1);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t read = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (read < 0) {
            // A signal came before any byte was read, so the same read is tried again at the same
            // offset.
            if (errno == EINTR)
                continue;
            // Saved before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            return { std::nullopt, QStringLiteral("%1 cannot be read: %2").arg(path, systemErrorText(error)) };
        }
        if (read == 0)
            break;
        total += read;
    }
    ::close(fd);
    if (total > maximumBytes)
        return { std::nullopt, QStringLiteral("%1 is larger than %2 bytes.").arg(path).arg(maximumBytes) };
    // Cuts the buffer from limit plus one down to the bytes really read.
    bytes.truncate(total);
    return { std::move(bytes), {} };
#else
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return { std::nullopt, QStringLiteral("%1 is not a readable file.").arg(path) };
    // Asks for one byte more than allowed, so that a file over the limit shows itself.
    QByteArray bytes = file.read(maximumBytes + 1);
    if (bytes.size() > maximumBytes)
        return { std::nullopt, QStringLiteral("%1 is larger than %2 bytes.").arg(path).arg(maximumBytes) };
    return { std::move(bytes), {} };
#endif
}

std::optional<unsigned> peerUserID(qintptr descriptor)
{
#if defined(Q_OS_LINUX)
    // Linux reports the credentials the peer had when the connection was made, not its present
    // ones.
    struct ucred credentials { };
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return std::nullopt;
    return unsigned(credentials.uid);
#elif defined(Q_OS_UNIX)
    // getpeereid fills in both ids; the group is not used.
    uid_t user = 0;
    gid_t group = 0;
    if (descriptor < 0 || ::getpeereid(int(descriptor), &user, &group) != 0)
        return std::nullopt;
    return unsigned(user);
#else
    Q_UNUSED(descriptor);
    return std::nullopt;
#endif
}

} // namespace kavlo::OwnedFiles
