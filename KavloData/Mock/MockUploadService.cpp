#include "KavloData/Mock/MockUploadService.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Mock/MockUploadServiceError.h"

#include <optional>

namespace kavlo {

namespace {

const QString messageAttachmentsBucket = QStringLiteral("message-attachments");
const QString taskAttachmentsBucket = QStringLiteral("task-attachments");

// The owner (workspace, then conversation or task) and a fresh id in front of the file name as
// given: not trimmed, not cleaned, so a "/" in it adds path components.
QString uploadObjectPath(QUuid workspaceID, QUuid ownerID, const QString &fileName)
{
    return lowercaseUUIDString(workspaceID) + u'/' + lowercaseUUIDString(ownerID) + u'/'
        + lowercaseUUIDString(QUuid::createUuid()) + u'-' + fileName;
}

struct TypedFile {
    AttachmentKind kind;
    std::optional<QString> mimeType;
};

// No MIME type stays none (a document); a blank one stays, empty, and is a document too.
TypedFile typedFile(const std::optional<QString> &mimeType)
{
    if (!mimeType)
        return { AttachmentKind::document, std::nullopt };
    const QString normalized = mimeType->trimmed().toLower();
    return { normalized.startsWith(u"image/") ? AttachmentKind::image : AttachmentKind::document, normalized };
}

// The stored path when the attachment has one, else "<workspace>/<attachment>".
QString downloadObjectPath(const std::optional<QString> &storageObjectPath, QUuid workspaceID, QUuid attachmentID)
{
    if (storageObjectPath) {
        const QString trimmed = storageObjectPath->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return lowercaseUUIDString(workspaceID) + u'/' + lowercaseUUIDString(attachmentID);
}

} // namespace

MockUploadService::MockUploadService()
    : MockUploadService(std::make_shared<SystemClock>())
{
}

MockUploadService::MockUploadService(std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock))
{
    Q_ASSERT(m_clock);
}

QCoro::Task<MessageAttachment> MockUploadService::uploadMessageAttachment(MessageAttachmentUploadDraft draft,
    QUuid workspaceID, QUuid conversationID, QUuid authorID, std::stop_token stopToken)
{
    // Nothing is stored anywhere, so there is nothing to abort: an upload abandoned before it ran
    // ends as cancelled.
    if (stopToken.stop_requested())
        throw CancellationError();
    const QString path = uploadObjectPath(workspaceID, conversationID, draft.fileName);
    TypedFile file = typedFile(draft.mimeType);
    co_return MessageAttachment(QUuid::createUuid(), file.kind, draft.fileName.trimmed(), draft.caption.trimmed(),
        draft.data.size(), messageAttachmentsBucket, path, std::move(file.mimeType), authorID, m_clock->now());
}

QCoro::Task<TaskAttachment> MockUploadService::uploadTaskAttachment(
    TaskAttachmentUploadDraft draft, QUuid workspaceID, QUuid taskID, QUuid authorID)
{
    const QString path = uploadObjectPath(workspaceID, taskID, draft.fileName);
    TypedFile file = typedFile(draft.mimeType);
    co_return TaskAttachment(QUuid::createUuid(), workspaceID, taskID, file.kind, draft.fileName.trimmed(),
        draft.caption.trimmed(), draft.data.size(), taskAttachmentsBucket, path, std::move(file.mimeType), authorID,
        m_clock->now());
}

QCoro::Task<QUrl> MockUploadService::downloadURL(MessageAttachment attachment, QUuid workspaceID)
{
    co_return previewDownloadURL(
        messageAttachmentsBucket, downloadObjectPath(attachment.storageObjectPath, workspaceID, attachment.id()));
}

QCoro::Task<QUrl> MockUploadService::downloadURL(TaskAttachment attachment, QUuid workspaceID)
{
    co_return previewDownloadURL(
        taskAttachmentsBucket, downloadObjectPath(attachment.storageObjectPath, workspaceID, attachment.id()));
}

QUrl MockUploadService::previewDownloadURL(const QString &bucket, const QString &objectPath)
{
    // What a URL path may hold as it is: the unreserved characters (never encoded), the
    // sub-delimiters, ":" and "@", and "/" so the path keeps its components. Everything else,
    // "%", "?" and "#" included, is percent-encoded.
    const QByteArray encodedPath = QUrl::toPercentEncoding(objectPath, QByteArrayLiteral("/!$&'()*+,;=:@"));
    QString link = QStringLiteral("https://");
    link.append(downloadHost)
        .append(u"/storage/v1/object/sign/")
        .append(bucket)
        .append(u'/')
        .append(QString::fromLatin1(encodedPath))
        .append(u"?token=")
        .append(downloadToken);
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw MockUploadServiceError::invalidDownloadURL();
    return url;
}

} // namespace kavlo
