// Saving attachments against the loopback backend: names from the answer, error answers refused,
// hostile names kept inside the Downloads folder, free names, and the toasts.

#include "KavloFeatures/Chat/View/ChatAttachmentDownloads.h"

#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/SyncWait.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

namespace ChatAttachmentDownloadsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

// Signs every stored attachment with a link to the loopback backend's /files/<object path>.
class LoopbackLinks final : public IdleUploadService {
public:
    // Keeps only a reference, so the backend has to outlive this object.
    explicit LoopbackLinks(const LoopbackBackend &backend)
        : m_backend(backend)
    {
    }
    // Counts the calls of both overloads, including those that then fail, since it is raised
    // before the throw.
    int linkRequests = 0;
    // When set, the message overload throws it as a BackendError. The task overload ignores it.
    std::optional<QString> failure;

    // The object path "q1-data.csv" gives a link to files/q1-data.csv?token=signed. The path is
    // read without a check, so the attachment must be a stored one.
    QCoro::Task<QUrl> downloadURL(MessageAttachment attachment, QUuid) override
    {
        ++linkRequests;
        if (failure)
            throw BackendError(*failure);
        co_return m_backend.url(QByteArray("files/") + attachment.storageObjectPath->toUtf8() + "?token=signed");
    }
    QCoro::Task<QUrl> downloadURL(TaskAttachment attachment, QUuid) override
    {
        ++linkRequests;
        co_return m_backend.url(QByteArray("files/") + attachment.storageObjectPath->toUtf8());
    }

private:
    const LoopbackBackend &m_backend;
};

// Joins the chat view to the loopback backend. The order of members matters: links refers to the
// backend and the downloader takes the network, so both have to be declared after what they use.
struct DownloadFixture : ChatViewFixture {
    LoopbackBackend backend;
    LoopbackLinks links { backend };
    QNetworkAccessManager network;
    QTemporaryDir home;
    // Only a path. The folder is not created here, so a test can see whether a download makes it.
    QString downloads = home.filePath(u"Downloads"_qs);
    ChatAttachmentDownloads downloader { view, network };

    DownloadFixture()
    {
        view.uploads = &links;
        downloader.setDownloadDirectory(downloads);
    }
    // Runs at the end of every test that uses the fixture, also after an early return, and fails
    // it if anything was written through the upload service.
    ~DownloadFixture() { QVERIFY2(links.writes.isEmpty(), qPrintable(links.writes.join(u", "))); }

    // With stored set to false both the bucket and the object path are left out, which is how an
    // attachment looks before its upload is done. The C locale keeps the rendered text the same on
    // every machine.
    static ChatRenderedAttachment rendered(const QString &name, const QString &objectPath, bool stored = true)
    {
        const MessageAttachment attachment(QUuid::createUuid(), AttachmentKind::document, name, QString(), 3,
            stored ? std::optional(u"message-attachments"_qs) : std::nullopt,
            stored ? std::optional(objectPath) : std::nullopt);
        return renderedAttachment(attachment, QLocale::c());
    }

    // Hidden files must be listed, because a saved name such as "..-..-.profile" begins with a
    // dot. The System flag adds broken links, so no stray entry goes unseen. A folder that does
    // not exist gives an empty list.
    QStringList savedFiles() const { return QDir(downloads).entryList(QDir::Files | QDir::System | QDir::Hidden); }
};

} // namespace

// Each test scripts the backend's answer, waits for the download to finish and then checks three
// things where they apply: the files on disk, the toasts, and the requests that were made.
class ChatAttachmentDownloadsTest final : public QObject {
    Q_OBJECT

private slots:
    void savedNames_data()
    {
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QByteArray>("contentDisposition");
        QTest::addColumn<QString>("savedAs");
        // The rows follow the order of choice: the stored name, then the header's name, then the
        // last segment of the link. Whichever is chosen is cleaned before use, so the newline in
        // "a\nb.txt" becomes a dash.
        QTest::newRow("stored name wins")
            << u"report.pdf"_qs << QByteArray("attachment; filename=\"other.pdf\"") << u"report.pdf"_qs;
        QTest::newRow("extended suggested name")
            << QString() << QByteArray("attachment; filename=\"x.pdf\"; filename*=UTF-8''na%C3%AFve.pdf")
            << u"naïve.pdf"_qs;
        QTest::newRow("no header: the link's last segment") << QString() << QByteArray() << u"q1-data.csv"_qs;
        QTest::newRow("traversal in the header")
            << QString() << QByteArray("attachment; filename=\"../../.profile\"") << u"..-..-.profile"_qs;
        QTest::newRow("dot dot") << QString() << QByteArray("attachment; filename=\"..\"") << u"attachment"_qs;
        QTest::newRow("control characters") << u"a\nb.txt"_qs << QByteArray() << u"a-b.txt"_qs;
    }

    void savedNames()
    {
        QFETCH(QString, storedName);
        QFETCH(QByteArray, contentDisposition);
        QFETCH(QString, savedAs);
        DownloadFixture f;
        ScriptedResponse answer;
        answer.body = "abc";
        // An empty value in the table means that the answer has no such header, not that it has an
        // empty one.
        if (!contentDisposition.isEmpty())
            answer.withHeader("Content-Disposition", contentDisposition);
        // The object path is the same in all rows, so only the stored name and the header decide
        // the result. It is also the name the row without either expects.
        f.backend.on("GET", u"/files/q1-data.csv"_qs).reply(answer);
        syncWait(f.downloader.downloadAttachment(DownloadFixture::rendered(storedName, u"q1-data.csv"_qs)));
        QCOMPARE(f.savedFiles(), QStringList { savedAs });
        QFile saved(QDir(f.downloads).filePath(savedAs));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("abc"));
        QCOMPARE(f.view.toasts.size(), 1);
        QCOMPARE(f.view.toasts[0].title, u"Attachment downloaded"_qs);
        QCOMPARE(f.view.toasts[0].detail, u"Saved to "_qs + QDir(f.downloads).filePath(savedAs) + u'.');
        QCOMPARE(f.view.toasts[0].symbol, u"arrow.down.circle"_qs);
        // Nothing else appeared next to the folder.
        QCOMPARE(
            QDir(f.home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { u"Downloads"_qs });
    }

    void anErrorAnswerIsAFailureAndWritesNothing()
    {
        DownloadFixture f;
        // The error answer has a body, and without a look at the status that text would be saved
        // as report.pdf.
        f.backend.on("GET", u"/files/report.pdf"_qs)
            .reply(403, QByteArray("<Error><Code>AccessDenied</Code><Message>Request has expired</Message></Error>"));
        syncWait(f.downloader.downloadAttachment(DownloadFixture::rendered(u"report.pdf"_qs, u"report.pdf"_qs)));
        QVERIFY(f.savedFiles().isEmpty());
        QCOMPARE(f.view.toasts.size(), 1);
        QCOMPARE(f.view.toasts[0].title, u"Unable to download attachment"_qs);
        QVERIFY(f.view.toasts[0].detail.contains(u"403"_qs));
        // A failed download stays on screen for 6 seconds, longer than the 4 seconds of an
        // attachment that is not available yet.
        QCOMPARE(f.view.toasts[0].dismissBehavior, ToastDismissBehavior::after(std::chrono::milliseconds(6000)));
    }

    void existingFilesAreNeverReplaced()
    {
        DownloadFixture f;
        f.backend.on("GET", u"/files/report.pdf"_qs).reply(200, QByteArray("new"));
        QVERIFY(QDir().mkpath(f.downloads));
        QFile existing(QDir(f.downloads).filePath(u"report.pdf"_qs));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old");
        // Closed so that "old" is on disk before the downloads start. The same object is opened
        // again below to read the content back.
        existing.close();
        syncWait(f.downloader.downloadAttachment(DownloadFixture::rendered(u"report.pdf"_qs, u"report.pdf"_qs)));
        syncWait(f.downloader.downloadAttachment(DownloadFixture::rendered(u"report.pdf"_qs, u"report.pdf"_qs)));
        // "report.pdf" is taken, so the two downloads get 2 and 3. The list is sorted by name, and
        // a space sorts before a dot, which puts the original last.
        QCOMPARE(f.savedFiles(), (QStringList { u"report (2).pdf"_qs, u"report (3).pdf"_qs, u"report.pdf"_qs }));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("old"));
    }

    void unstoredAttachmentsAreUnavailable()
    {
        DownloadFixture f;
        const ChatRenderedAttachment sending = DownloadFixture::rendered(u"draft.pdf"_qs, QString(), false);
        // Asking for the link already shows a toast, so the download that follows adds the second
        // one, which is checked at index 1.
        QCOMPARE(syncWait(f.downloader.downloadURL(sending)), std::nullopt);
        syncWait(f.downloader.downloadAttachment(sending));
        // The missing storage path is noticed before any link is asked for, and so nothing reaches
        // the backend either.
        QCOMPARE(f.links.linkRequests, 0);
        QCOMPARE(f.view.toasts.size(), 2);
        QCOMPARE(f.view.toasts[1].title, u"Attachment unavailable"_qs);
        QCOMPARE(f.view.toasts[1].detail, u"This attachment has not finished syncing yet."_qs);
        QCOMPARE(f.view.toasts[1].dismissBehavior, ToastDismissBehavior::after(std::chrono::milliseconds(4000)));
        QVERIFY(f.backend.requests().isEmpty());
    }

    void aLinkFailureIsReportedAndNothingIsFetched()
    {
        DownloadFixture f;
        // The failure comes while the link is being made, so its message becomes the toast's
        // detail and no request is sent.
        f.links.failure = u"Object not found"_qs;
        syncWait(f.downloader.downloadAttachment(DownloadFixture::rendered(u"a.pdf"_qs, u"a.pdf"_qs)));
        QCOMPARE(f.view.toasts.size(), 1);
        QCOMPARE(f.view.toasts[0].title, u"Unable to open attachment"_qs);
        QCOMPARE(f.view.toasts[0].detail, u"Object not found"_qs);
        QVERIFY(f.backend.requests().isEmpty());
    }

    void withoutAWorkspaceNothingHappens()
    {
        DownloadFixture f;
        // Without a workspace the call returns no link and stays silent, unlike an attachment
        // still syncing, which gets a toast.
        f.host.workspaceID.reset();
        QCOMPARE(syncWait(f.downloader.downloadURL(DownloadFixture::rendered(u"a.pdf"_qs, u"a.pdf"_qs))), std::nullopt);
        QVERIFY(f.view.toasts.isEmpty());
        QCOMPARE(f.links.linkRequests, 0);
    }
};

KAVLO_TEST(ChatAttachmentDownloadsTest)

} // namespace ChatAttachmentDownloadsSuite
#include "ChatAttachmentDownloadsTest.moc"
