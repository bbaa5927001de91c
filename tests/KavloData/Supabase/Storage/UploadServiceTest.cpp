// The live upload service: stored names and object paths, the upload request, the attachment
// record, the checks before a download link is signed, and the trust check of signed links.

#include "KavloData/Supabase/Storage/AttachmentKindResolution.h"
#include "KavloData/Supabase/Storage/SupabaseUploadService.h"
#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QRegularExpression>
#include <QTest>

namespace UploadServiceSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

//! The folder of workspace 1 and conversation or task 2, as object paths begin.
QString folder()
{
    return filterID(1) + u'/' + filterID(2) + u'/';
}

MessageAttachment messageAttachment(std::optional<QString> bucket, std::optional<QString> path)
{
    return MessageAttachment(
        testID(70), AttachmentKind::document, u"a.pdf"_s, QString(), 3, std::move(bucket), std::move(path));
}

TaskAttachment taskAttachment(std::optional<QString> bucket, std::optional<QString> path)
{
    return TaskAttachment(testID(70), testID(1), testID(2), AttachmentKind::document, u"a.pdf"_s, QString(), 3,
        std::move(bucket), std::move(path));
}

//! Ids testID(first), testID(first + 1), ... in turn.
SupabaseUploadService::UUIDSource countingIDs(int first)
{
    auto next = std::make_shared<int>(first);
    return [next] { return testID((*next)++); };
}

//! The signing route of `bucket` answering with `answer`.
LoopbackRoute &signRoute(LoopbackBackend &backend, const QString &bucket, QByteArray answer)
{
    auto &route = backend.on("POST", u"/storage/v1/object/sign/"_s + bucket + u'/' + folder() + u"x-a.pdf"_s);
    route.reply(200, std::move(answer));
    return route;
}

} // namespace

class UploadServiceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sanitizedFileName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << u"report.pdf"_s << u"report.pdf"_s;
        QTest::newRow("outer blanks") << u"  report.pdf \n"_s << u"report.pdf"_s;
        QTest::newRow("blanks only") << u"   "_s << u"attachment"_s;
        QTest::newRow("empty") << QString() << u"attachment"_s;
        QTest::newRow("separators") << u"a/b:c\\d.txt"_s << u"a-b-c-d.txt"_s;
        QTest::newRow("slashes only: dashes") << u"///"_s << u"---"_s;
        QTest::newRow("dot segment name") << u".."_s << u".."_s;
    }

    void sanitizedFileName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, stored);
        QCOMPARE(SupabaseUploadService::sanitizeFileName(fileName), stored);
    }

    void attachmentKind_data()
    {
        QTest::addColumn<std::optional<QString>>("mimeType");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<AttachmentKind>("kind");
        QTest::newRow("image type, any case")
            << std::optional<QString>(u" Image/png "_s) << u"x.bin"_s << AttachmentKind::image;
        QTest::newRow("HEIC type") << std::optional<QString>(u"image/HEIC"_s) << u"x"_s << AttachmentKind::image;
        QTest::newRow("other type, image name")
            << std::optional<QString>(u"text/plain"_s) << u"scan.tiff"_s << AttachmentKind::image;
        QTest::newRow("octet stream, name in capitals")
            << std::optional<QString>(u"application/octet-stream"_s) << u" photo.PNG "_s << AttachmentKind::image;
        QTest::newRow("no type, document name")
            << std::optional<QString>() << u"notes.txt"_s << AttachmentKind::document;
        QTest::newRow("image word inside the type")
            << std::optional<QString>(u"application/image"_s) << u"a.pdf"_s << AttachmentKind::document;
        QTest::newRow("extension alone is no image name")
            << std::optional<QString>() << u"svg"_s << AttachmentKind::document;
    }

    void attachmentKind()
    {
        QFETCH(std::optional<QString>, mimeType);
        QFETCH(QString, fileName);
        QFETCH(AttachmentKind, kind);
        QCOMPARE(resolveAttachmentKind(mimeType, fileName), kind);
    }

    void messageUploadStoresAnewAndDescribesTheFile()
    {
        ChatDataCallFixture fixture;
        const QString name = u"Q3 plan- v2.pdf"_s;
        auto &upload = fixture.backend.on(
            "POST", u"/storage/v1/object/message-attachments/"_s + folder() + filterID(101) + u'-' + name);
        upload.reply(200, R"({"Key":"ignored"})");
        SupabaseUploadService service(
            fixture.storage, u"message-attachments"_s, u"task-attachments"_s, 3600, fixture.clock, countingIDs(101));
        const MessageAttachmentUploadDraft draft(
            u" Q3 plan: v2.pdf "_s, u" application/pdf "_s, u"  For review "_s, QByteArray("%PDF-1.7"));

        const MessageAttachment attachment
            = syncWait(service.uploadMessageAttachment(draft, testID(1), testID(2), testID(90)));

        QCOMPARE(attachment.id(), testID(102));
        QCOMPARE(attachment.name, name);
        QCOMPARE(attachment.kind, AttachmentKind::document);
        QCOMPARE(attachment.caption, u"For review"_s);
        QCOMPARE(attachment.byteSize, 8);
        QCOMPARE(attachment.storageBucket, u"message-attachments"_s);
        // The record keeps the path as it is; the request carries it percent-encoded.
        QCOMPARE(attachment.storageObjectPath, folder() + filterID(101) + u'-' + name);
        QCOMPARE(attachment.mimeType, u"application/pdf"_s);
        QCOMPARE(attachment.uploadedByID, testID(90));
        QCOMPARE(attachment.createdAt, fixture.clock->now());

        QCOMPARE(fixture.backend.requestCount(), 1);
        const RecordedRequest request = fixture.backend.requests().first();
        QVERIFY(request.matched);
        QCOMPARE(request.target,
            "/storage/v1/object/message-attachments/" + folder().toLatin1() + filterID(101).toLatin1()
                + "-Q3%20plan-%20v2.pdf");
        QCOMPARE(request.header("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(request.header("x-upsert"), QByteArray("false"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token"));
        QCOMPARE(request.body, QByteArray("%PDF-1.7"));
    }

    void everyUploadGetsItsOwnPathAndID()
    {
        ChatDataCallFixture fixture;
        SupabaseUploadService service(fixture.storage);

        const QString first = service.makeObjectPath(testID(1), testID(2), u"a.pdf"_s);
        const QString second = service.makeObjectPath(testID(1), testID(2), u"a.pdf"_s);

        const QRegularExpression form(u"^"_s + QRegularExpression::escape(folder())
            + u"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}-a\\.pdf$"_s);
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        QVERIFY(form.match(second).hasMatch());
        QVERIFY(first != second);
    }

    void uploadWithoutTypeIsSentAsBytesAndRecordedWithout()
    {
        ChatDataCallFixture fixture;
        fixture.backend
            .on("POST", u"/storage/v1/object/task-attachments/"_s + folder() + filterID(101) + u"-photo.JPG"_s)
            .reply(200, {});
        SupabaseUploadService service(
            fixture.storage, u"message-attachments"_s, u"task-attachments"_s, 3600, fixture.clock, countingIDs(101));

        const TaskAttachment attachment = syncWait(service.uploadTaskAttachment(
            TaskAttachmentUploadDraft(u"photo.JPG"_s, u"   "_s, QString(), QByteArray("jpeg")), testID(1), testID(2),
            testID(90)));

        QCOMPARE(attachment.id(), testID(102));
        QCOMPARE(attachment.workspaceID(), testID(1));
        QCOMPARE(attachment.taskID(), testID(2));
        QCOMPARE(attachment.kind, AttachmentKind::image);
        QCOMPARE(attachment.mimeType, std::nullopt);
        QCOMPARE(attachment.storageBucket, u"task-attachments"_s);
        QCOMPARE(fixture.backend.requestCount(), 1);
        QVERIFY(fixture.backend.requests().first().matched);
        QCOMPARE(fixture.backend.requests().first().header("Content-Type"), QByteArray("application/octet-stream"));
    }

    void refusedUploadCarriesTheServersMessage()
    {
        ChatDataCallFixture fixture;
        fixture.backend
            .on("POST", u"/storage/v1/object/message-attachments/"_s + folder() + filterID(101) + u"-a.pdf"_s)
            .reply(413, R"({"error":"Payload too large","message":"The object exceeded the maximum allowed size"})");
        SupabaseUploadService service(
            fixture.storage, u"message-attachments"_s, u"task-attachments"_s, 3600, fixture.clock, countingIDs(101));

        const auto error = liveErrorOf(service.uploadMessageAttachment(
            MessageAttachmentUploadDraft(u"a.pdf"_s, QString(), QByteArray("x")), testID(1), testID(2), testID(90)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::requestFailed);
        QCOMPARE(error->statusCode(), 413);
        QCOMPARE(error->description(), u"The object exceeded the maximum allowed size"_s);
    }

    void downloadRefusedBeforeAnyRequest_data()
    {
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString unavailable = u"Attachment storage metadata is unavailable."_s;
        const QString foreign = u"Attachment does not belong to the active workspace."_s;
        QTest::newRow("no path") << std::optional<QString>() << 400 << unavailable;
        QTest::newRow("blank path") << std::optional<QString>(u" \n "_s) << 400 << unavailable;
        QTest::newRow("workspace id in upper case")
            << std::optional<QString>(uppercaseUUIDString(testID(1)) + u"/x/a.pdf"_s) << 403 << foreign;
        QTest::newRow("another workspace") << std::optional<QString>(filterID(3) + u"/x/a.pdf"_s) << 403 << foreign;
        QTest::newRow("workspace id without its slash")
            << std::optional<QString>(filterID(1) + u"-x/a.pdf"_s) << 403 << foreign;
        QTest::newRow("climbing out of the workspace folder")
            << std::optional<QString>(filterID(1) + u"/../"_s + filterID(3) + u"/x/a.pdf"_s) << 403 << foreign;
        QTest::newRow("climbing out with backslashes")
            << std::optional<QString>(filterID(1) + u"/..\\"_s + filterID(3) + u"\\a.pdf"_s) << 403 << foreign;
    }

    void downloadRefusedBeforeAnyRequest()
    {
        QFETCH(std::optional<QString>, path);
        QFETCH(int, status);
        QFETCH(QString, message);
        ChatDataCallFixture fixture;
        SupabaseUploadService service(fixture.storage);

        for (const bool forTask : { false, true }) {
            const auto error = liveErrorOf(forTask ? service.downloadURL(taskAttachment(u"b"_s, path), testID(1))
                                                   : service.downloadURL(messageAttachment(u"b"_s, path), testID(1)));
            QVERIFY(error);
            QCOMPARE(error->kind(), SupabaseLiveError::Kind::requestFailed);
            QCOMPARE(error->statusCode(), status);
            QCOMPARE(error->description(), message);
        }
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    void recordWithoutBucketIsSignedInItsKindsBucket()
    {
        ChatDataCallFixture fixture;
        signRoute(fixture.backend, u"message-attachments"_s, R"({"signedURL":"/object/sign/m?token=1"})");
        signRoute(fixture.backend, u"task-attachments"_s, R"({"signed_url":"/object/sign/t?token=2"})");
        SupabaseUploadService service(fixture.storage);

        const QUrl message
            = syncWait(service.downloadURL(messageAttachment(u"  "_s, folder() + u"x-a.pdf"_s), testID(1)));
        const QUrl task
            = syncWait(service.downloadURL(taskAttachment(std::nullopt, folder() + u"x-a.pdf "_s), testID(1)));

        QCOMPARE(message, fixture.backend.url("storage/v1/object/sign/m?token=1"));
        QCOMPARE(task, fixture.backend.url("storage/v1/object/sign/t?token=2"));
        const QList<RecordedRequest> requests = fixture.backend.requests();
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(0).matched && requests.at(1).matched);
        QCOMPARE(requests.at(0).body, QByteArray(R"({"expiresIn":3600})"));
        QCOMPARE(requests.at(0).header("Authorization"), QByteArray("Bearer access-token"));
    }

    void shortLifetimeIsRaisedToAMinute()
    {
        ChatDataCallFixture fixture;
        signRoute(fixture.backend, u"b"_s, R"({"signedURL":"object/sign/b/x?token=1"})");
        SupabaseUploadService service(fixture.storage, u"message-attachments"_s, u"task-attachments"_s, 10);

        syncWait(service.downloadURL(messageAttachment(u" b "_s, folder() + u"x-a.pdf"_s), testID(1)));

        QCOMPARE(fixture.backend.requests().first().body, QByteArray(R"({"expiresIn":60})"));
    }

    void signedLinkForms_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("link");
        QTest::newRow("relative to the storage root") << QByteArray(R"({"signedURL":"object/sign/b/p?token=a%2Bb"})")
                                                      << QByteArray("storage/v1/object/sign/b/p?token=a%2Bb");
        QTest::newRow("with the storage prefix")
            << QByteArray(R"({"signedURL":" /storage/v1/object/sign/b/p?token=a%2Bb "})")
            << QByteArray("storage/v1/object/sign/b/p?token=a%2Bb");
        QTest::newRow("blank camel case, snake case used")
            << QByteArray(R"({"signedURL":"  ","signed_url":"/object/sign/b/p?token=t"})")
            << QByteArray("storage/v1/object/sign/b/p?token=t");
        // The storage prefix is recognised in lower case only; any other path goes below it.
        QTest::newRow("storage path in capitals") << QByteArray(R"({"signedURL":"/Storage/V1/object/sign/b/p"})")
                                                  << QByteArray("storage/v1/Storage/V1/object/sign/b/p");
        QTest::newRow("protocol-relative text stays a path on the backend")
            << QByteArray("{\"signedURL\":\"//evil.example/object\"}") << QByteArray("storage/v1//evil.example/object");
    }

    void signedLinkForms()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, link);
        ChatDataCallFixture fixture;
        signRoute(fixture.backend, u"b"_s, answer);
        SupabaseUploadService service(fixture.storage);

        const QUrl url = syncWait(service.downloadURL(messageAttachment(u"b"_s, folder() + u"x-a.pdf"_s), testID(1)));

        QCOMPARE(url.toString(QUrl::FullyEncoded), fixture.backend.url(link).toString(QUrl::FullyEncoded));
    }

    void absoluteLinkOnTheBackendIsAccepted()
    {
        ChatDataCallFixture fixture;
        const QByteArray link = fixture.backend.url("storage/v1/object/sign/b/p?token=1").toEncoded();
        signRoute(fixture.backend, u"b"_s, R"({"signedURL":")" + link + R"("})");
        SupabaseUploadService service(fixture.storage);

        const QUrl url = syncWait(service.downloadURL(messageAttachment(u"b"_s, folder() + u"x-a.pdf"_s), testID(1)));

        QCOMPARE(url.toEncoded(), link);
    }

    void hostileSignedLinkIsRefused_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<bool>("relative");
        const auto absolute = [](const char *text) { return QByteArray(text); };
        QTest::newRow("another host") << absolute("http://evil.example/storage/v1/object/sign/b/p") << false;
        QTest::newRow("the backend's host as user name")
            << absolute("http://127.0.0.1:PORT@evil.example/storage/v1/object/sign/b/p") << false;
        QTest::newRow("another scheme") << absolute("https://127.0.0.1:PORT/storage/v1/object/sign/b/p") << false;
        QTest::newRow("another port") << absolute("http://127.0.0.1:1/storage/v1/object/sign/b/p") << false;
        QTest::newRow("script link") << absolute("javascript:alert(1)//storage/v1/") << false;
        QTest::newRow("path outside storage") << absolute("http://127.0.0.1:PORT/rest/v1/profiles") << false;
        QTest::newRow("storage prefix without separator")
            << absolute("http://127.0.0.1:PORT/storage/v1x/object") << false;
        QTest::newRow("dot segments") << absolute("http://127.0.0.1:PORT/storage/v1/../../rest/v1/profiles") << false;
        QTest::newRow("encoded dot segments")
            << absolute("http://127.0.0.1:PORT/storage/v1/%2e%2e/%2E%2E/rest/v1/profiles") << false;
        QTest::newRow("encoded slashes") << absolute("http://127.0.0.1:PORT/storage/v1%2F..%2F..%2Frest/v1/profiles")
                                         << false;
        QTest::newRow("backslashes") << absolute("http://127.0.0.1:PORT/storage/v1/..\\\\..\\\\rest") << false;
        QTest::newRow("relative, climbing out") << absolute("object/sign/../../../rest/v1/profiles") << true;
        QTest::newRow("relative, encoded climb") << absolute("/storage/v1/%2e%2e/%2e%2e/rest/v1/profiles") << true;
    }

    void hostileSignedLinkIsRefused()
    {
        QFETCH(QByteArray, link);
        ChatDataCallFixture fixture;
        link.replace("PORT", QByteArray::number(fixture.backend.port()));
        signRoute(fixture.backend, u"b"_s, R"({"signedURL":")" + link + R"("})");
        SupabaseUploadService service(fixture.storage);

        const auto error
            = liveErrorOf(service.downloadURL(messageAttachment(u"b"_s, folder() + u"x-a.pdf"_s), testID(1)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::invalidURL);
        QCOMPARE(error->description(), u"The sign-in configuration is invalid."_s);
        QVERIFY(fixture.backend.requests().first().matched);
    }

    void signingAnswerWithoutLinkIsInvalidResponse_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no key") << QByteArray("{}");
        QTest::newRow("blank values") << QByteArray(R"({"signedURL":" ","signed_url":""})");
        QTest::newRow("null values") << QByteArray(R"({"signedURL":null})");
    }

    void signingAnswerWithoutLinkIsInvalidResponse()
    {
        QFETCH(QByteArray, answer);
        ChatDataCallFixture fixture;
        signRoute(fixture.backend, u"b"_s, answer);
        SupabaseUploadService service(fixture.storage);

        const auto error
            = liveErrorOf(service.downloadURL(messageAttachment(u"b"_s, folder() + u"x-a.pdf"_s), testID(1)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::invalidResponse);
    }
};

KAVLO_TEST(UploadServiceTest)

} // namespace UploadServiceSuite
#include "UploadServiceTest.moc"
