// Attachment files: the kind of a staged file, safe names, free names, putting a download in place
// without replacing anything, and the private staging folder.

#include "KavloFeatures/Chat/View/AttachmentFiles.h"

#include "tests/support/KavloTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace AttachmentFilesSuite {

using namespace kavlo;

namespace {

// Creates or overwrites a file. A failed open or a short write ends the whole run through qFatal,
// because the checks that follow would mean nothing without the file. The destructor closes it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
}

// A file that cannot be opened reads as empty, the same as an empty file, so callers compare with
// content that is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses lstat, so a link is reported itself and not its target. The mask drops the file type and
// keeps the nine permission bits: 0100600 becomes 0600. A failed call gives 0, which matches none
// of the expected modes.
mode_t modeOf(const QString &path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

} // namespace

// The tests that touch the disk work in a QTemporaryDir of their own, which is removed when the
// test ends, so files and links made by one cannot disturb another.
class AttachmentFilesTest final : public QObject {
    Q_OBJECT

private slots:
    // Either sign is enough for an image: the MIME type or the last extension of the name. Letter
    // case and outer spaces don't count, so "Image/PNG " makes "report.pdf" an image, and
    // "Photo.JPG" is one in spite of "application/pdf".
    void kinds_data()
    {
        QTest::addColumn<QString>("mimeType"); // "-" for none
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("isImage");
        QTest::newRow("image MIME type wins") << u"Image/PNG "_qs << u"report.pdf"_qs << true;
        QTest::newRow("image extension wins") << u"application/pdf"_qs << u"Photo.JPG"_qs << true;
        QTest::newRow("plain text") << u"-"_qs << u"notes.txt"_qs << false;
        QTest::newRow("image extension in the middle") << u"-"_qs << u"archive.png.zip"_qs << false;
        QTest::newRow("extension without dot") << u"-"_qs << u"png"_qs << false;
        QTest::newRow("spaces around") << u"-"_qs << u" picture.HEIC "_qs << true;
        QTest::newRow("blank name") << u"-"_qs << u"  "_qs << false;
    }

    void kinds()
    {
        QFETCH(QString, mimeType);
        QFETCH(QString, fileName);
        QFETCH(bool, isImage);
        // Turns the "-" of the table into a missing MIME type, which is a different input from an
        // empty string.
        const std::optional<QString> mime = mimeType == u"-" ? std::nullopt : std::optional(mimeType);
        QCOMPARE(resolvedAttachmentKind(mime, fileName), isImage ? AttachmentKind::image : AttachmentKind::document);
    }

    void sanitizedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Slash, backslash and colon each become one dash, and nothing is merged, so "//" gives
        // "--".
        QTest::newRow("separators") << u"a/b\\c:d.txt"_qs << u"a-b-c-d.txt"_qs;
        QTest::newRow("two slashes") << u"//"_qs << u"--"_qs;
        QTest::newRow("blank") << u"  "_qs << u"attachment"_qs;
        QTest::newRow("trimmed") << u" report.pdf "_qs << u"report.pdf"_qs;
        // "." and ".." name folders, so they are replaced as a whole by the default name, even
        // when spaces surround them.
        QTest::newRow("dot") << u"."_qs << u"attachment"_qs;
        QTest::newRow("dot dot") << u" .. "_qs << u"attachment"_qs;
        // Only the slashes change. The dots may stay, because without a separator the result is a
        // single file name and cannot climb out of its folder.
        QTest::newRow("traversal") << u"../../.bashrc"_qs << u"..-..-.bashrc"_qs;
        // The literal carries its own length, so the null character inside it is kept. Null,
        // newline and delete each turn into a dash.
        QTest::newRow("control characters") << u"a\u0000b\nc\u007F.txt"_qs << u"a-b-c-.txt"_qs;
        QTest::newRow("case and length kept") << u"Quarterly Report.PDF"_qs << u"Quarterly Report.PDF"_qs;
    }

    void sanitizedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(sanitizeAttachmentFileName(name), expected);
    }

    // Counting starts at 2 and the number goes before the extension, or at the end when there is
    // none, as with "README (2)".
    void freeNamesCountUp()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QCOMPARE(uniqueAttachmentFilePath(folder, u"report.pdf"_qs), QDir(folder).filePath(u"report.pdf"_qs));
        writeFile(QDir(folder).filePath(u"report.pdf"_qs), "1");
        // The path is only proposed and nothing is created for it, which is why the link below can
        // still be made under that same name.
        QCOMPARE(uniqueAttachmentFilePath(folder, u"report.pdf"_qs), QDir(folder).filePath(u"report (2).pdf"_qs));
        // A dangling link is a name in use too: writing there would follow it.
        QVERIFY(QFile::link(QDir(folder).filePath(u"nowhere"_qs), QDir(folder).filePath(u"report (2).pdf"_qs)));
        // The link's target does not exist, so a check that follows links would call the name
        // free. The count has to move on to 3.
        QCOMPARE(uniqueAttachmentFilePath(folder, u"report.pdf"_qs), QDir(folder).filePath(u"report (3).pdf"_qs));
        writeFile(QDir(folder).filePath(u"README"_qs), "1");
        QCOMPARE(uniqueAttachmentFilePath(folder, u"README"_qs), QDir(folder).filePath(u"README (2)"_qs));
        // The wanted name is cleaned before it is joined to the folder, so "../x" stays inside as
        // "..-x".
        QCOMPARE(uniqueAttachmentFilePath(folder, u"../x"_qs), QDir(folder).filePath(u"..-x"_qs));
    }

    void downloadsMoveIntoPlaceAndNeverReplace()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(u"download.tmp"_qs);
        const QString target = dir.filePath(u"report.pdf"_qs);
        writeFile(source, "new");
        // This is a move and not a copy: the bytes arrive at the target and the source is gone.
        persistDownloadedAttachment(source, target);
        QCOMPARE(readFile(target), QByteArray("new"));
        QVERIFY(!QFile::exists(source));

        writeFile(source, "newer");
        // When the target exists the call throws and leaves both files as they were. The source
        // survives, so the caller can still put it somewhere else.
        QVERIFY_THROWS_EXCEPTION(AttachmentFileError, persistDownloadedAttachment(source, target));
        QCOMPARE(readFile(target), QByteArray("new"));
        QVERIFY(QFile::exists(source));

        // A planted link is not written through.
        const QString victim = dir.filePath(u"victim"_qs);
        writeFile(victim, "keep");
        const QString link = dir.filePath(u"link.pdf"_qs);
        QVERIFY(QFile::link(victim, link));
        // The source still holds "newer" from the refused move. Following the link would put that
        // into the victim, which must still read "keep".
        QVERIFY_THROWS_EXCEPTION(AttachmentFileError, persistDownloadedAttachment(source, link));
        QCOMPARE(readFile(victim), QByteArray("keep"));
    }

    void destinationNames_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored name") << u"a.txt"_qs << u"b.txt"_qs << u"c"_qs << u"a.txt"_qs;
        // A name of spaces counts as missing, so the suggested one is used, and it is cleaned as
        // well: "b:1.txt" becomes "b-1.txt".
        QTest::newRow("blank stored name") << u"  "_qs << u"b:1.txt"_qs << u"c"_qs << u"b-1.txt"_qs;
        QTest::newRow("only the title") << QString() << QString() << u"Title"_qs << u"Title"_qs;
        QTest::newRow("nothing") << QString() << QString() << QString() << u"attachment"_qs;
    }

    void destinationNames()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, suggested);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The folder does not exist yet. The call has to create it, as the last check confirms.
        const QString folder = dir.filePath(u"Downloads"_qs);
        // The fallback comes before the suggested name in the argument list, although the
        // suggested name ranks higher.
        const QString path = destinationForDownloadedAttachment(
            folder, preferred, fallback, suggested.isEmpty() ? std::nullopt : std::optional(suggested));
        QCOMPARE(path, QDir(folder).filePath(expected));
        QVERIFY(QFileInfo(folder).isDir());
    }

    void suggestedNames_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // The extended form wins wherever it stands in the header, and its percent codes are read
        // as UTF-8: %C3%A9 gives é.
        QTest::newRow("extended name first")
            << QByteArray("attachment; filename=\"plain.txt\"; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf")
            << u"https://x/y/z.bin"_qs << u"résumé.pdf"_qs;
        // In the header itself the inner quotes are escaped by backslashes. Those are removed, and
        // the quotes stay in the name.
        QTest::newRow("quoted name") << QByteArray("attachment; filename=\"q \\\"1\\\".txt\"") << u"https://x/y"_qs
                                     << u"q \"1\".txt"_qs;
        QTest::newRow("token name") << QByteArray("inline; filename=data.csv") << u"https://x/y"_qs << u"data.csv"_qs;
        // Without a header the last path segment of the link is used, decoded and without its
        // query: "a%20b.png?token=1" gives "a b.png".
        QTest::newRow("no header") << QByteArray() << u"https://x/files/a%20b.png?token=1"_qs << u"a b.png"_qs;
    }

    void suggestedNames()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(suggestedDownloadFileName(header, QUrl(url)), expected);
    }

    void stagingFolderIsPrivate()
    {
        QTemporaryDir dir;
        const QString folder = composerStagingDirectory(dir.path());
        QCOMPARE(folder, dir.filePath(u"kavlo-composer-attachments"_qs));
        QCOMPARE(modeOf(folder), mode_t(0700));
        // An existing folder left open to others is closed again.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        // The second call returns the same folder and must bring its mode back from 0777 to 0700,
        // so the permissions are enforced on each call and not only at creation.
        QCOMPARE(composerStagingDirectory(dir.path()), folder);
        QCOMPARE(modeOf(folder), mode_t(0700));
    }

    void plantedStagingLinkIsRefused()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        // The link leads to a real, usable folder, so it is refused for being a link and not for a
        // broken target.
        QVERIFY(QFile::link(elsewhere.path(), dir.filePath(u"kavlo-composer-attachments"_qs)));
        QVERIFY_THROWS_EXCEPTION(AttachmentFileError, (void)composerStagingDirectory(dir.path()));
    }

    void stagingCapsTheSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("staged");
        // 32 times 1,048,576 is 33,554,432 bytes. The limit is inclusive, and a single byte more
        // is refused.
        QTest::newRow("exactly 32 MiB") << qint64(33'554'432) << true;
        QTest::newRow("one byte more") << qint64(33'554'433) << false;
    }

    void stagingCapsTheSize()
    {
        QFETCH(qint64, size);
        QFETCH(bool, staged);
        QTemporaryDir dir;
        const QString picked = dir.filePath(u"big.bin"_qs);
        {
            QFile file(picked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Sets the length without writing 32 MiB of data. The block closes the file before it
            // is imported.
            QVERIFY(file.resize(size));
        }
        const QString folder = composerStagingDirectory(dir.path());
        // The list import does not throw for a file it refuses. It leaves it out of the
        // attachments and reports its name among the failed ones.
        const ComposerAttachmentImportResult result
            = loadComposerAttachmentDrafts({ QUrl::fromLocalFile(picked) }, folder);
        QCOMPARE(result.importedAttachments.size(), staged ? 1 : 0);
        QCOMPARE(result.failedFileNames, staged ? QList<QString>() : QList<QString> { u"big.bin"_qs });
        if (staged) {
            const PendingComposerAttachmentDraft &draft = result.importedAttachments.first();
            QCOMPARE(draft.byteSize, size);
            QCOMPARE(draft.fileName, u"big.bin"_qs);
            QCOMPARE(draft.caption, QString());
            // The draft points at a copy inside the staging folder, not at the picked file. The
            // copy's name gets a prefix before "-big.bin", and its mode lets only the owner read
            // and write it.
            const QString copy = draft.stagingFileURL.toLocalFile();
            QCOMPARE(QFileInfo(copy).absolutePath(), folder);
            QVERIFY(QFileInfo(copy).fileName().endsWith(u"-big.bin"_qs));
            QCOMPARE(QFileInfo(copy).size(), size);
            QCOMPARE(modeOf(copy), mode_t(0600));
        }
    }

    void aFolderIsNotStaged()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"picked"_qs));
        const QString folder = composerStagingDirectory(dir.path());
        // The loader for a single file throws on refusal, unlike the list import, which collects
        // names.
        QVERIFY_THROWS_EXCEPTION(AttachmentFileError,
            (void)loadComposerAttachmentDraft(QUrl::fromLocalFile(dir.filePath(u"picked"_qs)), folder));
    }
};

KAVLO_TEST(AttachmentFilesTest)

} // namespace AttachmentFilesSuite
#include "AttachmentFilesTest.moc"
