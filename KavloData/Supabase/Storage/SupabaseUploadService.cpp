#include "KavloData/Supabase/Storage/SupabaseUploadService.h"

#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Storage/AttachmentKindResolution.h"
#include "KavloData/Supabase/Storage/SupabaseStorageClient.h"
#include "KavloData/Supabase/Support/DotSegments.h"
#include "KavloData/Supabase/Wire/WireCoding.h"

#include <QStringList>

#include <utility>

namespace kavlo {

namespace {

} // namespace

SupabaseUploadService::SupabaseUploadService(std::shared_ptr<SupabaseStorageClient> client, QString messageBucketName,
    QString taskBucketName, qint64 signedURLTTLSeconds, std::shared_ptr<Clock> clock, UUIDSource newUUID)
    : m_client(std::move(client))
    , m_messageBucketName(std::move(messageBucketName))
    , m_taskBucketName(std::move(taskBucketName))
    , m_signedURLTTLSeconds(signedURLTTLSeconds)
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
    , m_newUUID(newUUID ? std::move(newUUID) : UUIDSource([] { return QUuid::createUuid(); }))
{
}

QString SupabaseUploadService::sanitizeFileName(const QString &fileName)
{
    QString name = fileName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("attachment");
    // A separator inside the name would add folder levels to the object path.
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c == u':')
            c = u'-';
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("attachment") : name;
}

QString SupabaseUploadService::makeObjectPath(
    const QUuid &workspaceID, const QUuid &parentID, const QString &fileName) const
{
    return lowercaseUUIDString(workspaceID) + u'/' + lowercaseUUIDString(parentID) + u'/'
        + lowercaseUUIDString(m_newUUID()) + u'-' + fileName;
}

QCoro::Task<MessageAttachment> SupabaseUploadService::uploadMessageAttachment(MessageAttachmentUploadDraft draft,
    QUuid workspaceID, QUuid conversationID, QUuid authorID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseStorageClient> client = m_client;
    const std::shared_ptr<Clock> clock = m_clock;
    const QString bucket = m_messageBucketName;
    const QString name = sanitizeFileName(draft.fileName);
    const QString path = makeObjectPath(workspaceID, conversationID, name);
    // The record's own id, not the one inside the path.
    const QUuid id = m_newUUID();
    // Started outside the co_await: g++ 12 can destroy a by-value argument of a call inside a
    // co_await expression twice.
    QCoro::Task<void> uploading = client->uploadStorageObject(bucket, path, draft.data, draft.mimeType, stopToken);
    co_await std::move(uploading);
    // The record keeps the MIME type only when there is one; the upload's stand-in type is not it.
    co_return MessageAttachment(id, resolveAttachmentKind(draft.mimeType, name), name, draft.caption.trimmed(),
        draft.data.size(), bucket, path, nonEmpty(draft.mimeType), authorID, clock->now());
}

QCoro::Task<TaskAttachment> SupabaseUploadService::uploadTaskAttachment(
    TaskAttachmentUploadDraft draft, QUuid workspaceID, QUuid taskID, QUuid authorID)
{
    const std::shared_ptr<SupabaseStorageClient> client = m_client;
    const std::shared_ptr<Clock> clock = m_clock;
    const QString bucket = m_taskBucketName;
    const QString name = sanitizeFileName(draft.fileName);
    const QString path = makeObjectPath(workspaceID, taskID, name);
    const QUuid id = m_newUUID();
    co_await client->uploadStorageObject(bucket, path, draft.data, draft.mimeType);
    co_return TaskAttachment(id, workspaceID, taskID, resolveAttachmentKind(draft.mimeType, name), name,
        draft.caption.trimmed(), draft.data.size(), bucket, path, nonEmpty(draft.mimeType), authorID, clock->now());
}

QCoro::Task<QUrl> SupabaseUploadService::downloadURL(MessageAttachment attachment, QUuid workspaceID)
{
    return signedLink(attachment.storageBucket, attachment.storageObjectPath, m_messageBucketName, workspaceID);
}

QCoro::Task<QUrl> SupabaseUploadService::downloadURL(TaskAttachment attachment, QUuid workspaceID)
{
    return signedLink(attachment.storageBucket, attachment.storageObjectPath, m_taskBucketName, workspaceID);
}

QCoro::Task<QUrl> SupabaseUploadService::signedLink(std::optional<QString> storageBucket,
    std::optional<QString> storageObjectPath, QString defaultBucket, QUuid workspaceID)
{
    const std::shared_ptr<SupabaseStorageClient> client = m_client;
    const qint64 lifetime = m_signedURLTTLSeconds;
    const QString bucket = nonEmpty(storageBucket).value_or(defaultBucket);
    const std::optional<QString> path = nonEmpty(storageObjectPath);
    if (!path)
        throw SupabaseLiveError::requestFailed(400, QStringLiteral("Attachment storage metadata is unavailable."));
    // The folder test is exact (lower-case id, then "/"); a "." or ".." segment could lead out of
    // the folder after the test, so such a path counts as outside it. Paths made here have none.
    if (!path->startsWith(lowercaseUUIDString(workspaceID) + u'/') || hasDotSegment(*path))
        throw SupabaseLiveError::requestFailed(
            403, QStringLiteral("Attachment does not belong to the active workspace."));
    // The client refuses a signed link that is not plainly inside this backend's storage.
    co_return co_await client->signedDownloadURL(bucket, *path, lifetime);
}

} // namespace kavlo
