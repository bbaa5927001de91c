// The preview upload service: the attachment records it makes (kind and MIME type, names, object
// paths, uploader and time) and its download links.

#include "KavloData/Mock/MockUploadService.h"

#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloData/Mock/MockServicesFixture.h"
#include "tests/support/KavloTest.h"

#include <QRegularExpression>
#include <QTest>

namespace MockUploadServiceSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// The IDs are spelled in upper case, while the tests expect them in lower case inside object
// paths, so the lower-casing done by the service is really exercised. Each parse result is
// dereferenced without a check, so a literal here must be a well-formed UUID.
const QUuid workspaceID = *parseUUID(u"0A0A0A0A-0000-4000-8000-00000000000A");
const QUuid conversationID = *parseUUID(u"0C0C0C0C-0000-4000-8000-00000000000C");
const QUuid taskID = *parseUUID(u"0D0D0D0D-0000-4000-8000-00000000000D");
const QUuid authorID = *parseUUID(u"0E0E0E0E-0000-4000-8000-00000000000E");

// Has no anchors and no capture group of its own, so it can be placed inside a larger expression.
// It accepts lower-case hex digits only; a path holding an upper-case UUID would not match.
const QString uuidPattern = QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

} // namespace

// Each test builds its own PreviewServices, so clock time and uploads never carry over from one
// test or data row to the next. The service calls are asynchronous; syncWait turns each into a
// plain value that can be compared. Message and task attachments go through separate calls, and
// the data-driven tests put the same input through both to hold them to one rule.
class MockUploadServiceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kind follows from the cleaned MIME type: trimmed, lower-cased, then checked for an image
    // type with its slash. Everything else in these rows, including a missing type, becomes a
    // document.
    void kindAndMimeType_data()
    {
        // Qt Test checks that a streamed value has exactly its column's type, which is why the
        // rows wrap their strings in std::optional.
        QTest::addColumn<std::optional<QString>>("mimeType");
        QTest::addColumn<AttachmentKind>("kind");
        QTest::addColumn<std::optional<QString>>("storedMimeType");
        QTest::newRow("image") << std::optional(QStringLiteral("image/png")) << AttachmentKind::image
                               << std::optional(QStringLiteral("image/png"));
        // "  IMAGE/JPEG \n" is stored as "image/jpeg", and the kind has to be decided in a way
        // that ignores the padding and the case too.
        QTest::newRow("upper-case image, padded")
            << std::optional(QStringLiteral("  IMAGE/JPEG \n")) << AttachmentKind::image
            << std::optional(QStringLiteral("image/jpeg"));
        QTest::newRow("document") << std::optional(QStringLiteral("application/pdf")) << AttachmentKind::document
                                  << std::optional(QStringLiteral("application/pdf"));
        QTest::newRow("none") << std::optional<QString>() << AttachmentKind::document << std::optional<QString>();
        // A blank type is not the same as none: after trimming, the optional is still set and
        // holds an empty string, whereas the row above keeps it unset.
        QTest::newRow("blank") << std::optional(QStringLiteral("   ")) << AttachmentKind::document
                               << std::optional(QString());
        QTest::newRow("image without the slash") << std::optional(QStringLiteral("image")) << AttachmentKind::document
                                                 << std::optional(QStringLiteral("image"));
    }
    void kindAndMimeType()
    {
        QFETCH(std::optional<QString>, mimeType);
        QFETCH(AttachmentKind, kind);
        QFETCH(std::optional<QString>, storedMimeType);
        PreviewServices services;
        // The name "file" has no extension, so the kind can only come from the MIME type.
        const MessageAttachment message = syncWait(services.uploads->uploadMessageAttachment(
            MessageAttachmentUploadDraft(QStringLiteral("file"), mimeType, QString(), QByteArray("x")), workspaceID,
            conversationID, authorID));
        QCOMPARE(message.kind, kind);
        QCOMPARE(message.mimeType, storedMimeType);
        const TaskAttachment task = syncWait(services.uploads->uploadTaskAttachment(
            TaskAttachmentUploadDraft(QStringLiteral("file"), mimeType, QString(), QByteArray("x")), workspaceID,
            taskID, authorID));
        QCOMPARE(task.kind, kind);
        QCOMPARE(task.mimeType, storedMimeType);
    }

    void messageAttachmentRecord()
    {
        PreviewServices services;
        // Moving the clock before the upload shows that createdAt is read when the upload happens,
        // not when the services are built.
        services.clock->advance(90s);
        const MessageAttachment record = syncWait(services.uploads->uploadMessageAttachment(
            MessageAttachmentUploadDraft(QStringLiteral("  shell v4.png "), QStringLiteral("image/png"),
                QStringLiteral("  Next pass\n"), QByteArray(2048, 'p')),
            workspaceID, conversationID, authorID));
        // The display name and the caption are trimmed, unlike the name inside the object path
        // checked below.
        QCOMPARE(record.name, QStringLiteral("shell v4.png"));
        QCOMPARE(record.caption, QStringLiteral("Next pass"));
        QCOMPARE(record.byteSize, 2048);
        QCOMPARE(record.storageBucket, std::optional(QStringLiteral("message-attachments")));
        QCOMPARE(record.uploadedByID, std::optional(authorID));
        QCOMPARE(record.createdAt, std::optional(buildMoment + 90s));
        // The file name goes into the path as given, spaces and all.
        const QRegularExpression path(QStringLiteral("^0a0a0a0a-0000-4000-8000-00000000000a/"
                                                     "0c0c0c0c-0000-4000-8000-00000000000c/(")
            + uuidPattern + QStringLiteral(")-  shell v4\\.png $"));
        // A missing path becomes an empty string, which fails the match with a readable message
        // instead of dereferencing an unset optional.
        const QRegularExpressionMatch match = path.match(record.storageObjectPath.value_or(QString()));
        QVERIFY2(match.hasMatch(), qPrintable(record.storageObjectPath.value_or(QString())));
        // The UUID in front of the file name is a separate one, so a stored path cannot be rebuilt
        // from the attachment's id.
        QVERIFY(match.captured(1) != lowercaseUUIDString(record.id()));
        QVERIFY(record.hasPersistedStorage());
    }

    void taskAttachmentRecord()
    {
        PreviewServices services;
        // The draft has no bytes: an empty file is accepted and recorded with size 0.
        const TaskAttachment record = syncWait(
            services.uploads->uploadTaskAttachment(TaskAttachmentUploadDraft(QStringLiteral("specs/v2.pdf"),
                                                       QStringLiteral("application/pdf"), QString(), QByteArray()),
                workspaceID, taskID, authorID));
        QCOMPARE(record.workspaceID(), workspaceID);
        QCOMPARE(record.taskID(), taskID);
        QCOMPARE(record.byteSize, 0);
        QCOMPARE(record.storageBucket, std::optional(QStringLiteral("task-attachments")));
        QCOMPARE(record.uploadedByID, std::optional(authorID));
        QCOMPARE(record.createdAt, std::optional(buildMoment));
        // A "/" in the file name adds path components.
        const QStringList components = record.storageObjectPath.value_or(QString()).split(u'/');
        // The size is checked first because a failed QCOMPARE leaves the test, which keeps the
        // at() calls below in range. The path "workspace/task/uuid-specs/v2.pdf" splits into four
        // parts.
        QCOMPARE(components.size(), 4);
        QCOMPARE(components.at(0), lowercaseUUIDString(workspaceID));
        QCOMPARE(components.at(1), lowercaseUUIDString(taskID));
        QVERIFY(components.at(2).endsWith(QStringLiteral("-specs")));
        QCOMPARE(components.at(3), QStringLiteral("v2.pdf"));
    }

    // Draft, IDs and clock time are the same for both uploads, so what sets the records apart must
    // be generated anew on each call.
    void twoUploadsOfOneDraftDiffer()
    {
        PreviewServices services;
        const MessageAttachmentUploadDraft draft(QStringLiteral("a.txt"), QStringLiteral("text"), QByteArray("a"));
        const MessageAttachment first
            = syncWait(services.uploads->uploadMessageAttachment(draft, workspaceID, conversationID, authorID));
        const MessageAttachment second
            = syncWait(services.uploads->uploadMessageAttachment(draft, workspaceID, conversationID, authorID));
        QVERIFY(first.id() != second.id());
        // Two unset paths would compare equal, so this fails as well if neither upload stores a
        // path.
        QVERIFY(first.storageObjectPath != second.storageObjectPath);
    }

    void downloadLinks_data()
    {
        QTest::addColumn<std::optional<QString>>("objectPath");
        QTest::addColumn<QString>("expectedPath");
        // Without a usable stored path, the link is built from the workspace ID and the attachment
        // ID, both in lower case.
        const QString fallback
            = QStringLiteral("0a0a0a0a-0000-4000-8000-00000000000a/0f0f0f0f-0000-4000-8000-00000000000f");
        QTest::newRow("stored path") << std::optional(QStringLiteral("ws/conv/id-file.png"))
                                     << QStringLiteral("ws/conv/id-file.png");
        QTest::newRow("stored path, padded")
            << std::optional(QStringLiteral("  ws/conv/id-file.png\n")) << QStringLiteral("ws/conv/id-file.png");
        QTest::newRow("spaces are encoded")
            << std::optional(QStringLiteral("ws/conv/id-shell v4.png")) << QStringLiteral("ws/conv/id-shell%20v4.png");
        // Left bare, "?" would start the query and "#" the fragment, cutting the path short; a
        // bare "%" could be read as the start of an escape. So "a?b#c%d" becomes "a%3Fb%23c%25d".
        QTest::newRow("query and fragment marks are encoded")
            << std::optional(QStringLiteral("ws/a?b#c%d")) << QStringLiteral("ws/a%3Fb%23c%25d");
        QTest::newRow("path characters stay")
            << std::optional(QStringLiteral("ws/a:b@c;d=e+f")) << QStringLiteral("ws/a:b@c;d=e+f");
        QTest::newRow("no stored path") << std::optional<QString>() << fallback;
        // The stored path is trimmed before it is tested, so two spaces count as no path.
        QTest::newRow("blank stored path") << std::optional(QStringLiteral("  ")) << fallback;
    }
    void downloadLinks()
    {
        QFETCH(std::optional<QString>, objectPath);
        QFETCH(QString, expectedPath);
        PreviewServices services;
        const QUuid attachmentID = *parseUUID(u"0F0F0F0F-0000-4000-8000-00000000000F");
        // The attachment's own bucket is never consulted.
        const MessageAttachment message(attachmentID, AttachmentKind::image, QStringLiteral("a"), QString(), 1,
            QStringLiteral("somewhere-else"), objectPath);
        // The task carries the bucket name used for messages, so a link that followed the record
        // would visibly point to the wrong bucket.
        const TaskAttachment task(attachmentID, workspaceID, taskID, AttachmentKind::document, QStringLiteral("a"),
            QString(), 1, QStringLiteral("message-attachments"), objectPath);

        const QString base = QStringLiteral("https://") + MockUploadService::downloadHost.toString()
            + QStringLiteral("/storage/v1/object/sign/");
        const QString query = QStringLiteral("?token=") + MockUploadService::downloadToken.toString();
        // The fully encoded form is needed here: the default toString() shows some escapes
        // decoded, such as "%20" as a space, and would hide whether the link is encoded.
        QCOMPARE(syncWait(services.uploads->downloadURL(message, workspaceID)).toString(QUrl::FullyEncoded),
            base + QStringLiteral("message-attachments/") + expectedPath + query);
        QCOMPARE(syncWait(services.uploads->downloadURL(task, workspaceID)).toString(QUrl::FullyEncoded),
            base + QStringLiteral("task-attachments/") + expectedPath + query);
    }

    // The name holds a non-ASCII letter and a space. The record keeps both raw and the link
    // encodes them, so decoding the link has to give back the stored path.
    void downloadLinkOfAnUploadRoundTrips()
    {
        PreviewServices services;
        const MessageAttachment record = syncWait(services.uploads->uploadMessageAttachment(
            MessageAttachmentUploadDraft(QStringLiteral("ümlaut ok.txt"), std::nullopt, QString(), QByteArray("u")),
            workspaceID, conversationID, authorID));
        const QUrl link = syncWait(services.uploads->downloadURL(record, workspaceID));
        // Equality also relies on the path having no outer whitespace, since link building trims
        // it; this one starts with a UUID and ends in ".txt".
        QCOMPARE(link.path(QUrl::FullyDecoded),
            QStringLiteral("/storage/v1/object/sign/message-attachments/") + *record.storageObjectPath);
        QCOMPARE(link.scheme(), QStringLiteral("https"));
    }
};

KAVLO_TEST(MockUploadServiceTest)

} // namespace MockUploadServiceSuite
#include "MockUploadServiceTest.moc"
