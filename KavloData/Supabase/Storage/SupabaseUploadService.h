#pragma once
//! Attachment files on the live backend: stored as objects in a storage bucket, fetched through
//! short-lived signed links.

#include "KavloCore/Services/UploadService.h"

#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace kavlo {

class Clock;
class SupabaseStorageClient;

// Holds the shared client and its settings; no state. Every upload stores a new object under a
// new path ("<workspace>/<conversation or task>/<new id>-<file name>", ids in lower case) and
// never replaces one; every download link is signed anew.
class SupabaseUploadService final : public UploadService {
public:
    //! Draws the new ids of object paths and records.
    using UUIDSource = std::function<QUuid()>;

    //! `clock` dates the records (the system clock when none is given); `newUUID` draws ids
    //! (random ones when none is given).
    explicit SupabaseUploadService(std::shared_ptr<SupabaseStorageClient> client,
        QString messageBucketName = QStringLiteral("message-attachments"),
        QString taskBucketName = QStringLiteral("task-attachments"), qint64 signedURLTTLSeconds = 3600,
        std::shared_ptr<Clock> clock = nullptr, UUIDSource newUUID = nullptr);

    [[nodiscard]] const std::shared_ptr<SupabaseStorageClient> &client() const noexcept { return m_client; }
    [[nodiscard]] const QString &messageBucketName() const noexcept { return m_messageBucketName; }
    [[nodiscard]] const QString &taskBucketName() const noexcept { return m_taskBucketName; }
    [[nodiscard]] qint64 signedURLTTLSeconds() const noexcept { return m_signedURLTTLSeconds; }

    QCoro::Task<MessageAttachment> uploadMessageAttachment(MessageAttachmentUploadDraft draft, QUuid workspaceID,
        QUuid conversationID, QUuid authorID, std::stop_token stopToken = {}) override;
    QCoro::Task<TaskAttachment> uploadTaskAttachment(
        TaskAttachmentUploadDraft draft, QUuid workspaceID, QUuid taskID, QUuid authorID) override;
    //! A signed link to the stored file. Fails before any request with `requestFailed` 400 when the
    //! record has no object path, and 403 when the path lies outside `workspaceID`'s folder.
    QCoro::Task<QUrl> downloadURL(MessageAttachment attachment, QUuid workspaceID) override;
    QCoro::Task<QUrl> downloadURL(TaskAttachment attachment, QUuid workspaceID) override;

    //! The name a file is stored under: trimmed, every "/", "\" and ":" made "-", trimmed again;
    //! "attachment" when nothing is left.
    [[nodiscard]] static QString sanitizeFileName(const QString &fileName);
    //! "<workspace id>/<parent id>/<new id>-<file name>", ids as lower-case text; a new id on every
    //! call. The path is not percent-encoded.
    [[nodiscard]] QString makeObjectPath(
        const QUuid &workspaceID, const QUuid &parentID, const QString &fileName) const;

private:
    QCoro::Task<QUrl> signedLink(std::optional<QString> storageBucket, std::optional<QString> storageObjectPath,
        QString defaultBucket, QUuid workspaceID);

    std::shared_ptr<SupabaseStorageClient> m_client;
    QString m_messageBucketName;
    QString m_taskBucketName;
    qint64 m_signedURLTTLSeconds;
    std::shared_ptr<Clock> m_clock;
    UUIDSource m_newUUID;
};

} // namespace kavlo
