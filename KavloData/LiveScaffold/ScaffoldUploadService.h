#pragma once
//! The live scaffold's attachments: every upload and download refused as not connected yet.

#include "KavloCore/Services/UploadService.h"

namespace kavlo {

// Each operation fails with LiveScaffoldError "Attachments are not connected in the live scaffold
// yet." without looking at its arguments.
class ScaffoldUploadService final : public UploadService {
public:
    ScaffoldUploadService() = default;

    QCoro::Task<MessageAttachment> uploadMessageAttachment(MessageAttachmentUploadDraft draft, QUuid workspaceID,
        QUuid conversationID, QUuid authorID, std::stop_token stopToken = {}) override;
    QCoro::Task<TaskAttachment> uploadTaskAttachment(
        TaskAttachmentUploadDraft draft, QUuid workspaceID, QUuid taskID, QUuid authorID) override;
    QCoro::Task<QUrl> downloadURL(MessageAttachment attachment, QUuid workspaceID) override;
    QCoro::Task<QUrl> downloadURL(TaskAttachment attachment, QUuid workspaceID) override;
};

} // namespace kavlo
