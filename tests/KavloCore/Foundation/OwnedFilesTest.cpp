/*
 * Checks the rules OwnedFiles applies to folders, files and local sockets before they are used.
 * The tests build real entries in a temporary folder, with chosen modes, owners and file types,
 * and compare the outcome with a phrase from the expected problem. For the folder checks no value
 * means no problem, while a file read returns either its bytes or a problem text. Rows that need
 * another user's folder are skipped unless the tests run as root.
 */
#include "KavloCore/Foundation/OwnedFiles.h"

#include "tests/support/KavloTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnedFilesSuite {

using namespace kavlo;

namespace {

// An account that is not this one, for the rows that need a folder of someone else's: only root can
// give a file away, so those rows run where the tests run as root (as CI does) and are skipped
// elsewhere.
constexpr uid_t otherUser = 65534;

// Asks for the effective user, since that is the one chown goes by, not the user who started the
// process.
bool canGiveFilesAway()
{
    return ::geteuid() == 0;
}

// The mode is set in a separate step because the umask takes bits away from a newly made folder.
// With chmod it is exact, including the sticky bit in 01777.
void makeFolder(const QString &path, mode_t mode)
{
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void makeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class OwnedFilesTest final : public QObject {
    Q_OBJECT

private slots:
    void aFolderIsPrivateOnlyWhenItIsThisUsersAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a 0700 folder of this user's") << "private" << QString();
        QTest::newRow("open to the group and others") << "open"
                                                      << "is open to other users (mode 0755, not 0700)";
        // Access for the group alone is enough to refuse a folder, even with nothing granted to
        // others.
        QTest::newRow("readable by the group") << "group"
                                               << "is open to other users (mode 0740, not 0700)";
        // The target is a proper 0700 folder, so this row fails only if the link itself is
        // examined and not followed.
        QTest::newRow("a link to a private folder") << "link"
                                                    << "is not a plain folder";
        QTest::newRow("a file") << "file"
                                << "is not a plain folder";
        QTest::newRow("missing") << "missing"
                                 << "cannot be read";
        QTest::newRow("another user's") << "foreign"
                                        << "belongs to another user";
    }

    void aFolderIsPrivateOnlyWhenItIsThisUsersAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("place"));
        // The "missing" row matches no branch, so its path is never created.
        if (kind == u"private") {
            makeFolder(path, 0700);
        } else if (kind == u"open") {
            makeFolder(path, 0755);
        } else if (kind == u"group") {
            makeFolder(path, 0740);
        } else if (kind == u"link") {
            makeFolder(root.filePath(QStringLiteral("target")), 0700);
            QVERIFY(QFile::link(root.filePath(QStringLiteral("target")), path));
        } else if (kind == u"file") {
            makeFile(path, "x");
        } else if (kind == u"foreign") {
            if (!canGiveFilesAway())
                QSKIP("Only root can make a folder of another user's.");
            makeFolder(path, 0700);
            // The mode is already 0700, which leaves the owner as the only reason to refuse the
            // folder.
            QCOMPARE(::chown(QFile::encodeName(path).constData(), otherUser, otherUser), 0);
        }
        const std::optional<QString> found = OwnedFiles::privateFolderProblem(path);
        if (problem.isEmpty()) {
            QCOMPARE(found, std::nullopt);
        } else {
            QVERIFY(found);
            // The message must name the path too, so that a reader knows which folder is meant.
            QVERIFY2(found->contains(problem) && found->contains(path), qPrintable(*found));
        }
    }

    void aPrivateFolderIsMadeOnlyWhereNoOneElseCanReplaceIt_data()
    {
        QTest::addColumn<mode_t>("parentMode");
        QTest::addColumn<bool>("parentForeign");
        QTest::addColumn<QString>("problem");
        // The casts matter: QTest requires the streamed type to match the column's, and an octal
        // literal is an int.
        QTest::newRow("in a folder of this user's") << mode_t(0700) << false << QString();
        // With the sticky bit, an entry can be renamed or removed only by its owner, the folder's
        // owner or root, so other users cannot swap the new folder for theirs.
        QTest::newRow("in a shared folder with the sticky bit") << mode_t(01777) << false << QString();
        QTest::newRow("in a shared folder without it") << mode_t(0777) << false << "lets other users replace";
        QTest::newRow("in a folder of another user's") << mode_t(0755) << true << "belongs to another user";
        // The sticky bit does not bind the folder's own owner, who could still replace what is
        // inside, so a foreign parent is refused even with it.
        QTest::newRow("in a sticky folder of another user's") << mode_t(01777) << true << "belongs to another user";
    }

    void aPrivateFolderIsMadeOnlyWhereNoOneElseCanReplaceIt()
    {
        QFETCH(mode_t, parentMode);
        QFETCH(bool, parentForeign);
        QFETCH(QString, problem);
        QTemporaryDir root;
        const QString parent = root.filePath(QStringLiteral("parent"));
        makeFolder(parent, parentMode);
        if (parentForeign) {
            if (!canGiveFilesAway())
                QSKIP("Only root can make a folder of another user's.");
            QCOMPARE(::chown(QFile::encodeName(parent).constData(), otherUser, otherUser), 0);
        }
        const QString path = QDir(parent).filePath(QStringLiteral("mine"));
        const std::optional<QString> found = OwnedFiles::ensurePrivateFolder(path);
        if (problem.isEmpty()) {
            QCOMPARE(found, std::nullopt);
            struct stat status { };
            // lstat does not follow links, so the mode checked next belongs to the entry at this
            // path.
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
            // The mask drops the file type and keeps the permission bits along with setuid, setgid
            // and sticky, which must all be clear.
            QCOMPARE(status.st_mode & 07777, mode_t(0700));
            // A second call finds the folder it made and uses it.
            QCOMPARE(OwnedFiles::ensurePrivateFolder(path), std::nullopt);
        } else {
            QVERIFY(found);
            QVERIFY2(found->contains(problem), qPrintable(*found));
            // A refused parent must be left as it was, with nothing made in it.
            QVERIFY(!QFileInfo::exists(path));
        }
    }

    void aFolderAnotherUserMadeFirstIsNotUsed()
    {
        if (!canGiveFilesAway())
            QSKIP("Only root can make a folder of another user's.");
        QTemporaryDir root;
        // A sticky parent of this user's is acceptable, as a row above shows, so only the folder
        // already inside it can cause the refusal. That it exists with mode 0700 is not enough,
        // because its owner counts too.
        QCOMPARE(::chmod(QFile::encodeName(root.path()).constData(), 01777), 0);
        const QString path = root.filePath(QStringLiteral("kavlo-0"));
        makeFolder(path, 0700);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), otherUser, otherUser), 0);
        const std::optional<QString> found = OwnedFiles::ensurePrivateFolder(path);
        QVERIFY(found && found->contains(u"belongs to another user"));
    }

    void aFileIsReadOnlyAsTheRegularFileItClaimsToBe_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a small file") << "small" << QString();
        // The limit is inclusive: 64 bytes are read, and 65 are refused.
        QTest::newRow("a file of exactly the limit") << "limit" << QString();
        QTest::newRow("an empty file") << "empty" << QString();
        QTest::newRow("a file past the limit") << "large"
                                               << "is larger than 64 bytes";
        QTest::newRow("a FIFO with no writer") << "fifo"
                                               << "is not a regular file";
        // Reading /dev/zero never reaches an end, so it has to be refused for its type.
        QTest::newRow("an endless device") << "zero"
                                           << "is not a regular file";
        QTest::newRow("a folder") << "folder"
                                  << "is not a regular file";
        QTest::newRow("missing") << "missing"
                                 << "cannot be opened";
    }

    void aFileIsReadOnlyAsTheRegularFileItClaimsToBe()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        constexpr qint64 limit = 64;
        QTemporaryDir root;
        // Not const, because two kinds point it at something that exists already.
        QString path = root.filePath(QStringLiteral("file"));
        QByteArray bytes;
        if (kind == u"small")
            bytes = "<plist/>";
        else if (kind == u"limit")
            bytes = QByteArray(limit, 'a');
        else if (kind == u"large")
            bytes = QByteArray(limit + 1, 'a');
        // An "empty" file is written with no bytes, while "missing" matches nothing here and
        // leaves the path without a file.
        if (kind == u"small" || kind == u"limit" || kind == u"large" || kind == u"empty")
            makeFile(path, bytes);
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"zero")
            path = QStringLiteral("/dev/zero");
        else if (kind == u"folder")
            path = root.path();

        // A FIFO opened for reading blocks until a writer comes: done wrong, this call never returns.
        const OwnedFiles::FileRead read = OwnedFiles::readRegularFile(path, limit);
        if (problem.isEmpty()) {
            // An empty file gives an empty array, which differs from the missing value that marks
            // a failed read.
            QCOMPARE(read.bytes, std::optional(bytes));
            QVERIFY(read.problem.isEmpty());
        } else {
            QCOMPARE(read.bytes, std::nullopt);
            QVERIFY2(read.problem.contains(problem) && read.problem.contains(path), qPrintable(read.problem));
        }
    }

    void thePeerOfALocalSocketIsKnownByItsUser()
    {
        int pair[2] = { -1, -1 };
        // Both ends belong to this process, so the peer of either one is the effective user.
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        QCOMPARE(OwnedFiles::peerUserID(pair[0]), std::optional(OwnedFiles::effectiveUserID()));
        ::close(pair[0]);
        ::close(pair[1]);
        // An invalid descriptor gives no user, never a default id that could be taken for a real
        // account.
        QCOMPARE(OwnedFiles::peerUserID(-1), std::nullopt);
        // Not a socket at all.
        QTemporaryDir root;
        QFile file(root.filePath(QStringLiteral("plain")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(OwnedFiles::peerUserID(file.handle()), std::nullopt);
    }
};

KAVLO_TEST(OwnedFilesTest)

} // namespace OwnedFilesSuite

#include "OwnedFilesTest.moc"
