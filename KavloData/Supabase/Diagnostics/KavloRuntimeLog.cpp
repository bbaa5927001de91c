#include "KavloData/Supabase/Diagnostics/KavloRuntimeLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kavlo {

namespace {

std::atomic<bool> runningUnitTests { false };

#if defined(Q_OS_UNIX)
// The temporary directory is shared with every other user of the machine, so the file is opened
// without following a link (one planted there would redirect the write into any file of ours),
// only when it is a plain file of this user, and with its access narrowed to this user: the lines
// describe what the user's conversations do.
void appendPrivately(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd
        = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    // A file left by an older build may be open to others.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return;
    }
    const char *data = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, size_t(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        data += written;
        remaining -= written;
    }
    ::close(fd);
}
#else
void appendPrivately(const QString &path, const QByteArray &bytes)
{
    if (QFileInfo(path).isSymLink())
        return;
    QFile file(path);
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly))
        return;
    if (file.permissions() != ownerOnly)
        file.setPermissions(ownerOnly);
    file.write(bytes);
}
#endif

} // namespace

bool isRunningKavloUnitTests()
{
    return runningUnitTests.load(std::memory_order_relaxed);
}

void setRunningKavloUnitTests(bool running)
{
    runningUnitTests.store(running, std::memory_order_relaxed);
}

void rotateKavloRuntimeLogIfNeeded(const QString &path, qint64 incomingBytes)
{
    const QFileInfo info(path);
    const qint64 currentBytes = info.exists() ? info.size() : 0;
    if (currentBytes <= kavloRuntimeLogMaximumBytes - incomingBytes)
        return;
    const QString rotatedPath = path + QStringLiteral(".1");
    // QFile::rename never replaces an existing file, so the old rotation goes first.
    QFile::remove(rotatedPath);
    QFile::rename(path, rotatedPath);
}

void appendKavloRuntimeLine(const QString &line, const QString &fileName)
{
    if (!isRunningKavloUnitTests())
        return;
    const QString stamped
        = u'[' + QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QStringLiteral("] ") + line + u'\n';
    QByteArray bytes = stamped.toUtf8();
    if (bytes.size() > kavloRuntimeLogMaximumBytes)
        bytes = bytes.right(kavloRuntimeLogMaximumBytes);
    const QString path = QDir(QDir::tempPath()).filePath(fileName);
    rotateKavloRuntimeLogIfNeeded(path, bytes.size());
    appendPrivately(path, bytes);
}

} // namespace kavlo
