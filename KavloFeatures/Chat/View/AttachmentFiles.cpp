/*
 * Handles the local files behind attachments, in both directions. A picked file goes from
 * loadComposerAttachmentDrafts through loadComposerAttachmentDraft, which checks it and copies it
 * under a unique name into the staging folder. A download goes from suggestedDownloadFileName to
 * destinationForDownloadedAttachment, which picks a free path, and then to
 * persistDownloadedAttachment, which puts the file there. The functions share no state but the
 * disk, so a path found free may be taken a moment later; the final link or copy therefore refuses
 * an existing target by itself. Failures are thrown as AttachmentFileError with text for the user.
 */
#include "KavloFeatures/Chat/View/AttachmentFiles.h"

#include "KavloFeatures/Chat/Model/PendingComposerAttachmentDraft.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavlo {

namespace {

// Lower case and with the dot, because resolvedAttachmentKind compares them with the end of a
// lower-cased name: "Photo.JPG" matches, a file called just "png" does not.
constexpr std::array imageExtensions { u".png", u".jpg", u".jpeg", u".gif", u".webp", u".heic", u".heif", u".bmp",
    u".tif", u".tiff", u".svg" };

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// True when anything, a dangling link included, is at the path.
bool somethingAt(const QString &path)
{
    // lstat looks at a link itself rather than its target, which is how a dangling link is seen.
    // If lstat fails for another reason the path counts as free, and creating the file there then
    // reports the real error.
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A folder we own, not reached through a link, with no access for anyone else.
void ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // mkdir makes the last folder of the path and not its parents, so callers create those first.
    // EEXIST is accepted because later calls reuse the folder; the checks below decide whether
    // what exists is acceptable.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw AttachmentFileError(
            QStringLiteral("Couldn’t create the folder %1: %2").arg(path, systemErrorText(errno)));
    struct stat info { };
    // With stat instead of lstat, a link to a directory would look like a plain directory and pass
    // the next test.
    if (::lstat(native.constData(), &info) != 0)
        throw AttachmentFileError(QStringLiteral("Couldn’t open the folder %1: %2").arg(path, systemErrorText(errno)));
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))
        throw AttachmentFileError(QStringLiteral("The folder %1 is not a plain folder.").arg(path));
    if (info.st_uid != ::geteuid())
        throw AttachmentFileError(QStringLiteral("The folder %1 belongs to another user.").arg(path));
    // A folder that existed before may be more open: 0755 differs from 0700, so it is narrowed
    // here. This comes after the link and owner checks because chmod follows links.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw AttachmentFileError(
            QStringLiteral("Couldn’t protect the folder %1: %2").arg(path, systemErrorText(errno)));
}

// Copies into a new file only: O_EXCL refuses an existing file and never follows a link.
void copyToNewFile(const QString &from, const QString &to, QFileDevice::Permissions permissions)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw AttachmentFileError(source.errorString());
    QFile target(to);
    // The permissions are given at creation, so there is no moment at which the new file is open
    // to others.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        throw AttachmentFileError(target.errorString());
    while (!source.atEnd()) {
        // Reads 1 MiB (1,048,576 bytes) at a time, so a 32 MiB file takes about 32 rounds and is
        // never held in memory whole.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            break;
        // A short write ends the loop here; the error it left on the target is picked up by the
        // check after the loop.
        if (target.write(chunk) != chunk.size())
            break;
    }
    // QFile buffers what it is given, so a full disk may show up only in flush(). Without that
    // call the copy could be reported as complete while its tail was lost.
    if (source.error() != QFileDevice::NoError || target.error() != QFileDevice::NoError || !target.flush()) {
        // The text is taken before close(), which can reset the error. The read error wins when
        // both files have one.
        const QString reason = source.error() != QFileDevice::NoError ? source.errorString() : target.errorString();
        target.close();
        // Removing the target cannot hit somebody else's file: NewOnly succeeded above, so this
        // call created it.
        QFile::remove(to);
        throw AttachmentFileError(reason);
    }
}

} // namespace

AttachmentFileError AttachmentFileError::fileReadUnsupportedScheme(const QString &fileName)
{
    return AttachmentFileError(QStringLiteral("“%1” is not a file that can be attached.").arg(fileName));
}

AttachmentFileError AttachmentFileError::fileReadTooLarge(const QString &fileName)
{
    return AttachmentFileError(QStringLiteral("“%1” is larger than 32 MB.").arg(fileName));
}

AttachmentKind resolvedAttachmentKind(const std::optional<QString> &mimeType, const QString &fileName)
{
    // The MIME type can make the file an image but cannot rule it out: "scan.png" sent as
    // application/octet-stream falls through to the name test and is still an image.
    if (mimeType && mimeType->trimmed().toLower().startsWith(QStringLiteral("image/")))
        return AttachmentKind::image;
    const QString name = fileName.trimmed().toLower();
    for (const char16_t *extension : imageExtensions) {
        if (name.endsWith(QStringView(extension)))
            return AttachmentKind::image;
    }
    return AttachmentKind::document;
}

QString sanitizeAttachmentFileName(const QString &fileName)
{
    QString name = fileName;
    // Replacement comes before trimming, so a trailing newline becomes "-" and stays. For example
    // "a/b:c.txt" becomes "a-b-c.txt".
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            c = u'-';
    }
    name = name.trimmed();
    // Tested after trimming, so that " .. " is caught as well as "..".
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("attachment");
    return name;
}

QString uniqueAttachmentFilePath(const QString &folder, const QString &fileName)
{
    const QString name = sanitizeAttachmentFileName(fileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at the start or the end does not begin an extension: ".env" and "notes." count as all
    // base. For "a.tar.gz" the last dot splits it into "a.tar" and "gz", so the second copy is
    // "a.tar (2).gz".
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    QString base = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot + 1) : QString();
    if (base.isEmpty())
        base = QStringLiteral("attachment");
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    // Counting starts at 2 because the plain name is the first copy. With "a.pdf" and "a (2).pdf"
    // taken, the loop ends at "a (3).pdf".
    for (int counter = 2; somethingAt(candidate); ++counter) {
        candidate = dir.filePath(base + QStringLiteral(" (") + QString::number(counter) + u')'
            + (hasExtension ? u'.' + extension : QString()));
    }
    // The name is one component, so this holds; checked all the same, since the name came from a
    // server and the path is about to be written.
    if (QFileInfo(candidate).absolutePath() != QFileInfo(dir.absolutePath() + u'/').absolutePath())
        throw AttachmentFileError(QStringLiteral("The attachment’s name is not a valid file name."));
    return candidate;
}

void persistDownloadedAttachment(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // A hard link is a move that refuses an existing target (a dangling link included).
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return;
    }
    // EEXIST must stop here, since the target is taken. Other errors, such as a different file
    // system or one without hard links, go on to the copy.
    if (errno == EEXIST)
        throw AttachmentFileError(QStringLiteral("A file named “%1” already exists.").arg(QFileInfo(to).fileName()));
    // The copy creates its target exclusively, so a file that appeared since the link attempt is
    // refused too. It gets owner read and write, whereas a hard link keeps the mode of the source.
    copyToNewFile(from, to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(from);
}

QString attachmentDownloadDirectory()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        return downloads;
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The result is not tested here: if this folder is missing, the mkdir in ensurePrivateFolder
    // fails and throws.
    QDir().mkpath(own);
    const QString folder = QDir(own).filePath(QStringLiteral("downloads"));
    ensurePrivateFolder(folder);
    return folder;
}

QString destinationForDownloadedAttachment(const QString &folder, const std::optional<QString> &preferredFileName,
    const QString &fallbackTitle, const std::optional<QString> &suggestedFileName)
{
    if (!QDir().mkpath(folder))
        throw AttachmentFileError(QStringLiteral("Couldn’t create the folder %1.").arg(folder));
    QString name = QStringLiteral("attachment");
    for (const QString &candidate :
        { preferredFileName.value_or(QString()), suggestedFileName.value_or(QString()), fallbackTitle }) {
        // Trimming serves the test alone. The name is passed on as it came, and
        // sanitizeAttachmentFileName cleans it.
        if (!candidate.trimmed().isEmpty()) {
            name = candidate;
            break;
        }
    }
    return uniqueAttachmentFilePath(folder, sanitizeAttachmentFileName(name));
}

std::optional<QString> suggestedDownloadFileName(const QByteArray &contentDisposition, const QUrl &url)
{
    // Latin-1 maps each byte to one character, so no header can fail to convert and the patterns
    // see its bytes unchanged.
    const QString header = QString::fromLatin1(contentDisposition);
    // The start-or-semicolon anchor keeps the pattern from matching the tail of a longer parameter
    // name. In filename*=UTF-8''na%C3%AFve.txt the groups are "UTF-8" and "na%C3%AFve.txt", which
    // decode to "naïve.txt"; the language between the quotes is skipped.
    static const QRegularExpression extended(QStringLiteral(R"re((?:^|;)\s*filename\*\s*=\s*([^';]*)'[^']*'([^;]*))re"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = extended.match(header); match.hasMatch()) {
        const QString charset = match.captured(1).trimmed().toLower();
        const QByteArray bytes = QByteArray::fromPercentEncoding(match.captured(2).trimmed().toLatin1());
        // A charset other than UTF-8 is read as Latin-1.
        const QString decoded = charset == u"utf-8" ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
        // A blank value does not end the search; the plain parameter and then the link get their
        // turn.
        if (!decoded.trimmed().isEmpty())
            return decoded;
    }
    // The quoted form comes first, so a semicolon inside quotes belongs to the name, while a bare
    // value stops at one. "filename*" does not match, because only spaces may stand before "=".
    static const QRegularExpression plain(
        QStringLiteral(R"re((?:^|;)\s*filename\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^;]*)))re"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = plain.match(header); match.hasMatch()) {
        // Group 1 is empty for a bare value, and group 2 then holds it.
        QString name = match.capturedLength(1) > 0 ? match.captured(1) : match.captured(2).trimmed();
        // Takes the backslash off escaped characters, so a\"b becomes a"b.
        name.replace(QRegularExpression(QStringLiteral(R"re(\\(.))re")), QStringLiteral("\\1"));
        if (!name.trimmed().isEmpty())
            return name;
    }
    const QString last = url.fileName(QUrl::FullyDecoded);
    if (!last.isEmpty())
        return last;
    return std::nullopt;
}

QString composerStagingDirectory(const QString &parent)
{
    QString base = parent.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) : parent;
    if (base.isEmpty())
        throw AttachmentFileError(QStringLiteral("There is no folder to prepare attachments in."));
    if (!QDir().mkpath(base))
        throw AttachmentFileError(QStringLiteral("Couldn’t create the folder %1.").arg(base));
    const QString folder = QDir(base).filePath(QStringLiteral("kavlo-composer-attachments"));
    ensurePrivateFolder(folder);
    return folder;
}

PendingComposerAttachmentDraft loadComposerAttachmentDraft(const QUrl &url, const QString &stagingFolder)
{
    // toLocalFile gives an empty path for a link that is not a local file, and the check below
    // turns that into an error.
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw AttachmentFileError(QStringLiteral("The file “%1” could not be read.").arg(url.fileName()));
    QString fileName = info.fileName().trimmed();
    if (fileName.isEmpty())
        fileName = url.fileName().trimmed();
    if (fileName.isEmpty())
        fileName = QStringLiteral("attachment");
    // QFileInfo follows links, so a link to a regular file is accepted and its content is staged.
    // Folders stop here.
    if (!info.isFile())
        throw AttachmentFileError::fileReadUnsupportedScheme(fileName);
    const qint64 byteSize = std::max<qint64>(0, info.size());
    // The limit itself is allowed: 33,554,432 bytes pass, one more throws. Checking before the
    // copy avoids filling the staging folder with a file that would be refused.
    if (byteSize > PendingComposerAttachmentDraft::maximumByteSize)
        throw AttachmentFileError::fileReadTooLarge(fileName);
    std::optional<QString> mimeType;
    const QString mimeName = QMimeDatabase().mimeTypeForFile(info).name().trimmed();
    if (!mimeName.isEmpty())
        mimeType = mimeName;

    // The staged copy's name is one path component, whatever the picked file was called.
    const QString stagedName
        = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + u'-' + sanitizeAttachmentFileName(fileName);
    // The UUID in front lets the same file, or two files of one name, be staged twice; without it
    // the exclusive create would refuse the second.
    const QString destination = QDir(stagingFolder).filePath(stagedName);
    copyToNewFile(path, destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Built only after the copy succeeded, so a draft never points to a file that was not staged.
    // fileName keeps the picked name for display, while stagingFileURL carries the cleaned one.
    PendingComposerAttachmentDraft draft;
    draft.id = QUuid::createUuid();
    draft.fileName = fileName;
    draft.mimeType = mimeType;
    draft.caption = QString();
    draft.byteSize = byteSize;
    draft.kind = resolvedAttachmentKind(mimeType, fileName);
    draft.stagingFileURL = QUrl::fromLocalFile(destination);
    return draft;
}

ComposerAttachmentImportResult loadComposerAttachmentDrafts(const QList<QUrl> &urls, const QString &stagingFolder)
{
    ComposerAttachmentImportResult result;
    for (const QUrl &url : urls) {
        // The try sits inside the loop so that one failure costs one file: of three links whose
        // second is a folder, two are imported and one is named as failed.
        try {
            result.importedAttachments.append(loadComposerAttachmentDraft(url, stagingFolder));
        } catch (const std::exception &) {
            // The name comes from the link because no draft exists after a failure.
            const QString name = url.fileName();
            result.failedFileNames.append(name.isEmpty() ? QStringLiteral("attachment") : name);
        }
    }
    return result;
}

} // namespace kavlo
