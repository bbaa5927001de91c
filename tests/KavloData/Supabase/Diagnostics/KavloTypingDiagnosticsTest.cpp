// The typing diagnostics: the log line, and the file written beside it only under a test runner,
// private to the user and moved aside once before it grows beyond its cap.

#include "KavloData/Supabase/Diagnostics/KavloTypingDiagnostics.h"

#include "KavloData/Supabase/Diagnostics/KavloRuntimeLog.h"
#include "tests/support/KavloTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace KavloTypingDiagnosticsSuite {

using namespace kavlo;

// Exercises two calls, the typing log and the runtime-line append beneath its file, by writing
// real files into a temporary directory and reading them back. The process-wide state is the
// TMPDIR variable, the logging filter rules and the test-run flag: the first two are set once for
// the suite, the flag before each test. Every test starts in an emptied directory, because some of
// them check that it holds nothing or count its files.
class KavloTypingDiagnosticsTest final : public QObject {
    Q_OBJECT

    QTemporaryDir m_temporary;
    // The value TMPDIR had before initTestCase() replaced it, put back by cleanupTestCase().
    QByteArray m_previousTemporaryDirectory;

    QString logPath() const
    {
        return QDir(m_temporary.path()).filePath(QString::fromUtf16(kavloTypingDataLogFileName));
    }

    // A file that cannot be opened reads as empty, so a missing log fails the caller's content
    // check and needs no check of its own.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_temporary.isValid());
        m_previousTemporaryDirectory = qgetenv("TMPDIR");
        // This has to happen before the first line is written: the tests look for the files only
        // in this directory.
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
        // The lines are diagnostics: they reach the log only with their category on.
        QLoggingCategory::setFilterRules(QStringLiteral("kavlo.realtime.info=true"));
    }
    void cleanupTestCase()
    {
        qputenv("TMPDIR", m_previousTemporaryDirectory);
        QLoggingCategory::setFilterRules(QString());
    }
    void init()
    {
        setRunningKavloUnitTests(true);
        const QDir directory(m_temporary.path());
        // System and Hidden widen the listing to entries such as links whose target is gone, which
        // the link test could otherwise leave behind. Removing a link removes the link, not its
        // target.
        for (const QString &name : directory.entryList(QDir::Files | QDir::System | QDir::Hidden))
            QFile::remove(directory.filePath(name));
    }
    void cleanup() { setRunningKavloUnitTests(false); }

    void lineGoesToTheLogLiterally()
    {
        // A "%" followed by a letter is text, not a format.
        QTest::ignoreMessage(QtInfoMsg, "[KavloTyping][Data] 100%s done %d");
        logKavloTypingDataLayer(QStringLiteral("100%s done %d"));
        const QByteArray written = contents(logPath());
        QVERIFY2(QRegularExpression(
                     QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] \[KavloTyping\]\[Data\] 100%s done %d\n$)"))
                     .match(QString::fromUtf8(written))
                     .hasMatch(),
            written.constData());
    }

    // init() has already switched the flag on, so it is switched off here first. The log message
    // is still expected; only the file must be absent.
    void nothingIsWrittenOutsideATestRun()
    {
        setRunningKavloUnitTests(false);
        QTest::ignoreMessage(QtInfoMsg, "[KavloTyping][Data] typing");
        logKavloTypingDataLayer(QStringLiteral("typing"));
        QVERIFY(QDir(m_temporary.path()).isEmpty());
    }

    void fileIsPrivateToTheUser()
    {
        appendKavloRuntimeLine(QStringLiteral("one"), QStringLiteral("private.log"));
        const QString path = QDir(m_temporary.path()).filePath(QStringLiteral("private.log"));
        // Qt reports the current user's rights in the User bits beside the Owner bits. They are
        // masked out so that exactly owner read and write remain, with nothing for group or
        // others.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner);
    }

    void anOpenFileIsNarrowedToTheUser()
    {
        const QString path = QDir(m_temporary.path()).filePath(QStringLiteral("open.log"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old\n");
        file.close();
        // Readable by group and others, as a file made under a common umask would be; the append
        // has to take those rights away.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        appendKavloRuntimeLine(QStringLiteral("new"), QStringLiteral("open.log"));
        QVERIFY(!(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther)));
        // The old content stays and the new line, which opens with its bracketed time, follows it.
        QVERIFY(contents(path).startsWith("old\n["));
    }

    // A link planted under the log's name would send the lines into whatever it points at.
    void aLinkIsNeverWrittenThrough()
    {
        const QString target = QDir(m_temporary.path()).filePath(QStringLiteral("target"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        QVERIFY(QFile::link(target, QDir(m_temporary.path()).filePath(QStringLiteral("linked.log"))));
        appendKavloRuntimeLine(QStringLiteral("line"), QStringLiteral("linked.log"));
        QCOMPARE(contents(target), QByteArray("keep"));
    }

    void fileMovesAsideOnceBeforeExceedingTheCap()
    {
        const QString path = QDir(m_temporary.path()).filePath(QStringLiteral("big.log"));
        const QString line = QString(200, u'x');
        // Each line: "[" + 20-character time + "] " + 200 + "\n" = 224 bytes.
        const qint64 lineBytes = 224;
        // The division rounds down, so this many lines stay within the cap and one more would pass
        // it.
        const qint64 linesThatFit = kavloRuntimeLogMaximumBytes / lineBytes;
        for (qint64 i = 0; i < linesThatFit; ++i)
            appendKavloRuntimeLine(line, QStringLiteral("big.log"));
        QCOMPARE(QFileInfo(path).size(), linesThatFit * lineBytes);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".1")));

        // The line that no longer fits moves the full file to ".1" first and then starts a new
        // file, which therefore holds this line alone.
        appendKavloRuntimeLine(line, QStringLiteral("big.log"));
        QCOMPARE(QFileInfo(path + QStringLiteral(".1")).size(), linesThatFit * lineBytes);
        QCOMPARE(QFileInfo(path).size(), lineBytes);

        // Filling it again replaces the older rotation: there is only ever one.
        for (qint64 i = 0; i < linesThatFit; ++i)
            appendKavloRuntimeLine(QStringLiteral("y"), QStringLiteral("big.log"));
        QVERIFY(contents(path + QStringLiteral(".1")).contains(line.toUtf8()));
        appendKavloRuntimeLine(line, QStringLiteral("big.log"));
        appendKavloRuntimeLine(line, QStringLiteral("big.log"));
        QVERIFY(QFileInfo(path).size() <= kavloRuntimeLogMaximumBytes);
        // The log and its one rotation: init() emptied the directory, so a second rotation would
        // show up as a third file.
        QCOMPARE(QDir(m_temporary.path()).entryList(QDir::Files).size(), 2);
    }

    void anOverlongLineKeepsItsEnd()
    {
        // Seven characters more than the cap even before the time and the line break are added, so
        // the line cannot fit even in an empty file.
        const QString line = QString(kavloRuntimeLogMaximumBytes, u'a') + QStringLiteral("THE END");
        appendKavloRuntimeLine(line, QStringLiteral("long.log"));
        const QByteArray written = contents(QDir(m_temporary.path()).filePath(QStringLiteral("long.log")));
        // The result fills the cap exactly, and the cut falls before the end: the last eight bytes
        // are the marker and its line break.
        QCOMPARE(written.size(), kavloRuntimeLogMaximumBytes);
        QVERIFY(written.endsWith("THE END\n"));
    }
};

KAVLO_TEST(KavloTypingDiagnosticsTest)

} // namespace KavloTypingDiagnosticsSuite
#include "KavloTypingDiagnosticsTest.moc"
