// The composer: drafts per conversation, the own typing announcement on virtual time, staged files
// and the import toast.

#include "KavloFeatures/Chat/View/ChatComposerState.h"

#include "KavloData/Supabase/Diagnostics/KavloRuntimeLog.h"
#include "KavloFeatures/Chat/View/AttachmentFiles.h"
#include "KavloFeatures/Chat/View/TypingDiagnosticsLog.h"
#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/support/KavloTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace ChatComposerStateSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

// The start time is read from the virtual clock while the fixture is built, before a test can move
// it, so the trace counts its seconds from zero.
struct ComposerFixture : ChatViewFixture {
    QTemporaryDir files;
    ChatComposerState composer { *engine, view, clock, {}, files.filePath(u"cache"_qs) };
    Timestamp start = clock.now();

    ComposerFixture()
    {
        // Runs background jobs in place on the calling thread, so an import needs no real thread
        // and settle() is enough to see its result.
        composer.setBackgroundRunner([](std::function<void()> job) { job(); });
    }

    // An entry such as "1@2s" is a call with typing on, made 2 s after the start; "0@5s" is one
    // with typing off at 5 s.
    QStringList trace() const { return channels.typingTrace(start); }

    //! Moves virtual time on, letting started tasks run before and after.
    void wait(double seconds)
    {
        // Tasks started by the last step must reach their timers before the clock moves, or they
        // would count from the later time. The second settle() runs what has come due.
        settle();
        clock.advance(std::chrono::microseconds(qint64(seconds * 1e6)));
        settle();
    }

    QUrl file(const QString &name, qint64 size)
    {
        // Sets the length without writing any content, so the files have a size but hold no real
        // picture or text.
        QFile f(files.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            qFatal("cannot make a test file");
        return QUrl::fromLocalFile(f.fileName());
    }
};

} // namespace

class ChatComposerStateTest final : public QObject {
    Q_OBJECT

private slots:
    void draftsBelongToTheirConversation()
    {
        ComposerFixture f;
        f.composer.setComposerText(u"hello"_qs);
        // The composer is not told about the new selection; it looks up the selected conversation
        // whenever its text is read or set.
        f.host.selectedConversation = f.random.id();
        QCOMPARE(f.composer.composerText(), QString());
        f.composer.setComposerText(u"   "_qs);
        // A blank draft is kept exactly as typed, though it cannot be sent.
        QCOMPARE(f.composer.composerDrafts().value(f.random.id()), u"   "_qs);
        QVERIFY(!f.composer.canSendMessageInSelectedConversation());
        f.host.selectedConversation = f.general.id();
        QCOMPARE(f.composer.composerText(), u"hello"_qs);
        QVERIFY(f.composer.canSendMessageInSelectedConversation());

        // Outside a conversation nothing is read or written.
        f.host.selectedConversation.reset();
        f.composer.setComposerText(u"lost"_qs);
        QCOMPARE(f.composer.composerText(), QString());
        // The two drafts are those of general and random; the text set without a selection made no
        // third one.
        QCOMPARE(f.composer.composerDrafts().size(), 2);
    }

    void typingIsAnnouncedOnceRepeatedAndEndsAfterInactivity()
    {
        ComposerFixture f;
        f.composer.setComposerText(u"h"_qs);
        f.wait(1);
        f.composer.setComposerText(u"he"_qs);
        f.wait(1); // the first heartbeat, 2 s after typing began
        f.composer.setComposerText(u"hel"_qs);
        f.wait(2); // a second heartbeat
        // Heartbeats count from the start of typing, not from the last key: the changes at 1 s and
        // 2 s do not shift the calls at 2 s and 4 s.
        QCOMPARE(f.trace(), (QStringList { u"1@0s"_qs, u"1@2s"_qs, u"1@4s"_qs }));
        f.wait(1); // 3 s after the last change
        // The last change was at 2 s, so 3 s without another one end the typing at 5 s.
        QCOMPARE(f.trace(), (QStringList { u"1@0s"_qs, u"1@2s"_qs, u"1@4s"_qs, u"0@5s"_qs }));
        QVERIFY(!f.composer.localTypingState(f.general.id()));
        f.wait(10); // the heartbeat stopped with it
        // Four calls in all, the three with typing on and the one that ended it. A heartbeat still
        // running would have added more during the 10 s.
        QCOMPARE(f.channels.typingCalls.size(), 4);
    }

    void unchangedTextRestartsNothing()
    {
        ComposerFixture f;
        f.composer.setComposerText(u"hi"_qs);
        f.wait(2);
        f.composer.setComposerText(u"hi"_qs); // the same text: the 3 s still count from the first
        f.wait(1);
        // Had the repeated text at 2 s counted as a change, the end would have moved from 3 s to 5
        // s.
        QCOMPARE(f.trace(), (QStringList { u"1@0s"_qs, u"1@2s"_qs, u"0@3s"_qs }));
    }

    void blankDraftOrSendEndsTypingAtOnce()
    {
        ComposerFixture f;
        f.composer.setComposerText(u"hi"_qs);
        f.wait(0.5);
        f.composer.setComposerText(u"  \n"_qs);
        // Moves no time and just lets the started tasks run, so the end must be sent at 0.5 s and
        // not after the 3 s of inactivity.
        f.wait(0);
        QCOMPARE(f.trace(), (QStringList { u"1@0s"_qs, u"0@0.5s"_qs }));

        f.composer.setComposerText(u"hi @ann"_qs);
        f.wait(0.5);
        const UserProfile ann = profile(u"Ann"_qs, u"ann"_qs);
        // The members are filled in after the text was set, so the mention has to be resolved when
        // the message is sent, not while it is typed.
        f.view.memberList = { ann };
        const std::optional<QUuid> sent = f.composer.sendMessage();
        QVERIFY(sent);
        f.wait(0);
        // The clock stands at 1 s after the two waits of 0.5 s, and sending ends the typing at
        // that moment.
        QCOMPARE(f.trace().last(), u"0@1s"_qs);
        QCOMPARE(f.composer.composerText(), QString());
        // The returned id finds the message in the engine although the test has given no answer
        // for it, so the local copy does not wait for the backend.
        const Message *local = f.engine->messages(f.general.id())->find(*sent);
        QVERIFY(local);
        QCOMPARE(local->body, u"hi @ann"_qs);
        QCOMPARE(local->mentionedUserIDs, QList<QUuid> { ann.id() });
    }

    void failedTypingCallsAreOnlyLogged()
    {
        QTemporaryDir temp;
        const QByteArray previousTemp = qgetenv("TMPDIR");
        // Set before the fixture exists, so that what the composer logs goes into this test's own
        // directory.
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        setRunningKavloUnitTests(true);
        {
            // The inner block destroys the fixture before the flag and the directory are put back,
            // so nothing it does on the way out runs under the restored settings.
            ComposerFixture f;
            f.channels.typingFailure = u"Typing is not available."_qs;
            f.composer.setComposerText(u"hi"_qs);
            // 2.5 s lies after the first heartbeat at 2 s and before the end at 3 s, so both the
            // first call and a heartbeat have failed while typing is still on.
            f.wait(2.5);
            QVERIFY(f.composer.localTypingState(f.general.id()));
            QVERIFY(f.view.toasts.isEmpty());
        }
        setRunningKavloUnitTests(false);
        qputenv("TMPDIR", previousTemp);
        // Built from the temporary directory itself, since TMPDIR has already been put back by
        // now.
        QFile log(QDir(temp.path()).filePath(kavloTypingAppLogFileName.toString()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.contains(u"] [KavloTyping][App] local typing state changed (isTyping=1)\n"_qs));
        QVERIFY(
            text.contains(u"] [KavloTyping][App] setTypingState failed (isTyping=1): Typing is not available.\n"_qs));
        QVERIFY(text.contains(u"] [KavloTyping][App] typing heartbeat failed: Typing is not available.\n"_qs));
    }

    void importStagesFilesAndNamesTheFailures_data()
    {
        QTest::addColumn<int>("good");
        QTest::addColumn<int>("bad");
        QTest::addColumn<QString>("detail");
        // A single failure is named by its file, several are given as a number. With no failure
        // there is no toast, so the empty detail in the last row is not compared.
        QTest::newRow("one failed") << 2 << 1 << u"Couldn’t attach bad0.bin."_qs;
        QTest::newRow("three failed") << 2 << 3 << u"Couldn’t attach 3 files."_qs;
        QTest::newRow("none failed") << 1 << 0 << QString();
    }

    void importStagesFilesAndNamesTheFailures()
    {
        QFETCH(int, good);
        QFETCH(int, bad);
        QFETCH(QString, detail);
        ComposerFixture f;
        QList<QUrl> urls;
        for (int i = 0; i < good; ++i)
            urls.append(f.file(u"good%1.png"_qs.arg(i), 10));
        for (int i = 0; i < bad; ++i)
            urls.append(QUrl::fromLocalFile(f.files.filePath(u"bad%1.bin"_qs.arg(i))));
        f.composer.importComposerAttachments(urls);
        f.host.selectedConversation = f.random.id(); // the files still go where the import began
        settle();
        const QList<PendingComposerAttachmentDraft> staged
            = f.composer.composerAttachmentDraftsByConversation().value(f.general.id());
        QCOMPARE(staged.size(), good);
        // The file has no picture data in it, so the kind cannot depend on reading a valid image.
        QCOMPARE(staged.first().kind, AttachmentKind::image);
        QVERIFY(QFile::exists(staged.first().stagingFileURL.toLocalFile()));
        // One toast covers the whole import: three failed files still give one, not three. The
        // files that could be read are staged regardless.
        QCOMPARE(f.view.toasts.size(), bad ? 1 : 0);
        if (bad) {
            QCOMPARE(f.view.toasts.first().title, u"Attachment import failed"_qs);
            QCOMPARE(f.view.toasts.first().detail, detail);
            QCOMPARE(
                f.view.toasts.first().dismissBehavior, ToastDismissBehavior::after(std::chrono::milliseconds(6000)));
        }
    }

    void removingAChipDeletesItsStagedCopy()
    {
        ComposerFixture f;
        f.composer.importComposerAttachments({ f.file(u"a.txt"_qs, 3), f.file(u"b.txt"_qs, 3) });
        settle();
        const QList<ComposerAttachmentDraft> chips = f.composer.selectedComposerAttachmentDrafts();
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips[0].symbol, u"doc.text"_qs);
        // Read before the removal, because the entry holding the path goes with the chip. The
        // chips and the staged drafts are in the same order, so index 0 is the same file in both.
        const QString path
            = f.composer.composerAttachmentDraftsByConversation()[f.general.id()][0].stagingFileURL.toLocalFile();
        // An id that belongs to no chip removes nothing.
        f.composer.removeComposerAttachmentDraft(QUuid::createUuid());
        QCOMPARE(f.composer.selectedComposerAttachmentDrafts().size(), 2);
        f.composer.removeComposerAttachmentDraft(chips[0].id);
        QCOMPARE(f.composer.selectedComposerAttachmentDrafts().size(), 1);
        QVERIFY(!QFile::exists(path));
        // The remaining file is enough to send; no text was ever entered here.
        QVERIFY(f.composer.canSendMessageInSelectedConversation());
    }
};

KAVLO_TEST(ChatComposerStateTest)

} // namespace ChatComposerStateSuite
#include "ChatComposerStateTest.moc"
