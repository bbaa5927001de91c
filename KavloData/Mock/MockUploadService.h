#pragma once
//! The preview uploads: attachment records and download links, with no file stored anywhere.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Services/UploadService.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace kavlo {

// An upload makes the record a real upload would return (bucket "message-attachments" or
// "task-attachments", object path "<workspace>/<conversation or task>/<uuid>-<file name>") and
// keeps nothing: the record reaches the preview store only inside a message draft or through
// TaskRepository::persistTaskAttachment. Uploads never fail.
//
// A download link points at `downloadHost`, a documentation host nothing serves; it fails only
// with MockUploadServiceError::invalidDownloadURL. Holds no state but its clock.
class MockUploadService final : public UploadService {
public:
    //! Example host of the download links (reserved for documentation, never served).
    static constexpr QStringView downloadHost = u"preview.example.com";
    //! The value of every download link's "token" query item.
    static constexpr QStringView downloadToken = u"preview";

    //! Upload times from the system clock.
    MockUploadService();
    //! Upload times from `clock`.
    explicit MockUploadService(std::shared_ptr<Clock> clock);

    QCoro::Task<MessageAttachment> uploadMessageAttachment(MessageAttachmentUploadDraft draft, QUuid workspaceID,
        QUuid conversationID, QUuid authorID, std::stop_token stopToken = {}) override;
    QCoro::Task<TaskAttachment> uploadTaskAttachment(
        TaskAttachmentUploadDraft draft, QUuid workspaceID, QUuid taskID, QUuid authorID) override;
    //! Under "message-attachments", whatever bucket the attachment names.
    QCoro::Task<QUrl> downloadURL(MessageAttachment attachment, QUuid workspaceID) override;
    //! Under "task-attachments", whatever bucket the attachment names.
    QCoro::Task<QUrl> downloadURL(TaskAttachment attachment, QUuid workspaceID) override;

private:
    [[nodiscard]] static QUrl previewDownloadURL(const QString &bucket, const QString &objectPath);

    std::shared_ptr<Clock> m_clock;
};

} // namespace kavlo
