#pragma once
//! Storing and fetching attachment files: the service interface every backend implements.

#include "KavloCore/Domain/MessageAttachment.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Services/AttachmentUploadDraft.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QUuid>
#include <QtGlobal>

#include <stop_token>

namespace kavlo {

class UploadService {
public:
    UploadService() = default;
    virtual ~UploadService() = default;
    Q_DISABLE_COPY_MOVE(UploadService)

    //! The stored file's description, which a MessageDraft then carries. A stop request aborts
    //! the upload; the call then ends with CancellationError.
    virtual QCoro::Task<MessageAttachment> uploadMessageAttachment(MessageAttachmentUploadDraft draft,
        QUuid workspaceID, QUuid conversationID, QUuid authorID, std::stop_token stopToken = {})
        = 0;
    //! `authorID` is the uploader's user id.
    virtual QCoro::Task<TaskAttachment> uploadTaskAttachment(
        TaskAttachmentUploadDraft draft, QUuid workspaceID, QUuid taskID, QUuid authorID)
        = 0;
    //! A URL from which the stored file can be fetched.
    virtual QCoro::Task<QUrl> downloadURL(MessageAttachment attachment, QUuid workspaceID) = 0;
    virtual QCoro::Task<QUrl> downloadURL(TaskAttachment attachment, QUuid workspaceID) = 0;
};

} // namespace kavlo
