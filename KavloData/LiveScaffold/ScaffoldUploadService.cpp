#include "KavloData/LiveScaffold/ScaffoldUploadService.h"

#include "KavloData/LiveScaffold/ScaffoldUnavailable.h"

namespace kavlo {

using detail::scaffoldUnavailable;

namespace {

const QString attachmentsNotConnected = QStringLiteral("Attachments are not connected in the live scaffold yet.");

} // namespace

QCoro::Task<MessageAttachment> ScaffoldUploadService::uploadMessageAttachment(
    MessageAttachmentUploadDraft, QUuid, QUuid, QUuid, std::stop_token)
{
    co_return scaffoldUnavailable<MessageAttachment>(attachmentsNotConnected);
}

QCoro::Task<TaskAttachment> ScaffoldUploadService::uploadTaskAttachment(TaskAttachmentUploadDraft, QUuid, QUuid, QUuid)
{
    co_return scaffoldUnavailable<TaskAttachment>(attachmentsNotConnected);
}

QCoro::Task<QUrl> ScaffoldUploadService::downloadURL(MessageAttachment, QUuid)
{
    co_return scaffoldUnavailable<QUrl>(attachmentsNotConnected);
}

QCoro::Task<QUrl> ScaffoldUploadService::downloadURL(TaskAttachment, QUuid)
{
    co_return scaffoldUnavailable<QUrl>(attachmentsNotConnected);
}

} // namespace kavlo
