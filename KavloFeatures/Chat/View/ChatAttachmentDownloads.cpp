/*
 * Gets signed links for stored attachments and saves copies of the files. Both kinds of attachment
 * pass through signedLink, and downloads go on to save, which streams the answer into a temporary
 * file, checks it, and then moves it to a free name. These are coroutines on an object that may be
 * destroyed while they wait, so they hold a QPointer to it and test it after waiting before
 * touching members. Outcomes reach the user through the host's toasts.
 */
#include "KavloFeatures/Chat/View/ChatAttachmentDownloads.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Services/UploadService.h"
#include "KavloFeatures/Chat/View/AttachmentFiles.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryFile>

#include <memory>

namespace kavlo {

namespace {

constexpr auto shortToast = std::chrono::seconds(4);
constexpr auto longToast = std::chrono::seconds(6);
const QString paperclip = QStringLiteral("paperclip");

} // namespace

ChatAttachmentDownloads::ChatAttachmentDownloads(
    ChatAttachmentDownloadsHost &host, QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_network(&network)
{
}

void ChatAttachmentDownloads::showFailure(const QString &title, const QString &detail, const QString &symbol)
{
    m_host.showToast(ToastState::after(title, detail, symbol, longToast));
}

// One of message and task must be set, since the task is read whenever the message is empty. The
// parameters are taken by value so that they live in the coroutine while it waits; references
// could outlive the caller's objects.
QCoro::Task<std::optional<QUrl>> ChatAttachmentDownloads::signedLink(
    bool stored, std::optional<MessageAttachment> message, std::optional<TaskAttachment> task)
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID)
        co_return std::nullopt;
    if (!stored) {
        m_host.showToast(ToastState::after(QStringLiteral("Attachment unavailable"),
            QStringLiteral("This attachment has not finished syncing yet."), paperclip, shortToast));
        co_return std::nullopt;
    }
    // The object may be gone when the service answers, so the failure branch asks this pointer
    // before it uses the host.
    QPointer<ChatAttachmentDownloads> guard(this);
    try {
        UploadService &uploads = m_host.uploadService();
        QUrl url;
        if (message)
            url = co_await uploads.downloadURL(*message, *workspaceID);
        else
            url = co_await uploads.downloadURL(*task, *workspaceID);
        co_return std::optional<QUrl>(std::move(url));
    } catch (const CancellationError &) {
        // Cancellation goes on to the caller and shows no toast. This handler has to stand before
        // the general one, which could otherwise report it as a failure.
        throw;
    } catch (const std::exception &error) {
        if (guard)
            showFailure(QStringLiteral("Unable to open attachment"), failureDescription(error), paperclip);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QUrl>> ChatAttachmentDownloads::downloadURL(ChatRenderedAttachment attachment)
{
    return signedLink(attachment.canOpen, attachment.attachment, std::nullopt);
}

QCoro::Task<std::optional<QUrl>> ChatAttachmentDownloads::downloadURL(TaskAttachment attachment)
{
    // Read before the attachment is moved: arguments are evaluated in no fixed order, so asking
    // inside the call could query a moved-from object.
    const bool stored = attachment.hasPersistedStorage();
    return signedLink(stored, std::nullopt, std::move(attachment));
}

QCoro::Task<void> ChatAttachmentDownloads::downloadAttachment(ChatRenderedAttachment attachment)
{
    QPointer<ChatAttachmentDownloads> guard(this);
    const std::optional<QUrl> link = co_await downloadURL(attachment);
    if (!guard || !link)
        co_return;
    co_await save(*link, attachment.attachment.name, attachment.title);
}

QCoro::Task<void> ChatAttachmentDownloads::downloadAttachment(TaskAttachment attachment)
{
    QPointer<ChatAttachmentDownloads> guard(this);
    // Copied first, because the attachment is moved into downloadURL below and the name is needed
    // after it.
    const QString name = attachment.name;
    const std::optional<QUrl> link = co_await downloadURL(std::move(attachment));
    if (!guard || !link)
        co_return;
    co_await save(*link, name, QStringLiteral("attachment"));
}

QCoro::Task<void> ChatAttachmentDownloads::save(QUrl link, std::optional<QString> preferredName, QString fallbackTitle)
{
    QPointer<ChatAttachmentDownloads> guard(this);
    const QString failedTitle = QStringLiteral("Unable to download attachment");

    // A private file (mode 0600) that is removed unless the download is kept.
    auto temporary
        = std::make_shared<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("kavlo-download-XXXXXX")));
    if (!temporary->open()) {
        showFailure(failedTitle, temporary->errorString(), paperclip);
        co_return;
    }
    QNetworkRequest request(link);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    // Shared with the handler below, which cannot return a result; the coroutine reads it once the
    // reply has finished.
    auto writeFailed = std::make_shared<bool>(false);
    // The reply is also the context object, so the handler ends with it and does not depend on
    // this object. It holds its own share of the temporary file.
    QObject::connect(
        reply.get(), &QNetworkReply::readyRead, reply.get(), [reply = reply.get(), temporary, writeFailed] {
            // Read even when the status is an error, so the body is drained rather than left for
            // the final read.
            const QByteArray chunk = reply->readAll();
            // Only a successful answer is written: an error page is not the file.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 200 && status < 300 && temporary->write(chunk) != chunk.size())
                *writeFailed = true;
        });
    co_await qCoro(reply.get()).waitForFinished();
    // Leaving here drops the reply and the temporary file, so an abandoned download leaves nothing
    // behind.
    if (!guard)
        co_return;

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.toInt();
    // No status means no HTTP answer came, for instance because the host was not found. Tested
    // first, since toInt() would give 0 and the next check would report "HTTP 0".
    if (!statusAttribute.isValid()) {
        showFailure(failedTitle, reply->errorString(), paperclip);
        co_return;
    }
    // Comes before the error test because Qt reports an error for answers such as 403 too, and
    // here the toast can give the status.
    if (status < 200 || status >= 300) {
        showFailure(failedTitle, QStringLiteral("The server refused the download (HTTP %1).").arg(status), paperclip);
        co_return;
    }
    // A 2xx status arrives before the body, so the connection can still break midway. Without this
    // test a partial file would be saved.
    if (reply->error() != QNetworkReply::NoError) {
        showFailure(failedTitle, reply->errorString(), paperclip);
        co_return;
    }
    // Takes what is still buffered after the last readyRead. Usually that is nothing, and writing
    // zero bytes passes the comparison.
    const QByteArray rest = reply->readAll();
    if (*writeFailed || temporary->write(rest) != rest.size() || !temporary->flush()) {
        showFailure(failedTitle, temporary->errorString(), paperclip);
        co_return;
    }
    // Closing does not remove the file; that happens when the QTemporaryFile is destroyed, so it
    // can still be moved by name below.
    temporary->close();

    // From here to the move nothing waits, so two downloads cannot pick the same free name.
    try {
        // Inside the try because finding the default folder can throw as well.
        const QString folder = m_downloadDirectory.isEmpty() ? attachmentDownloadDirectory() : m_downloadDirectory;
        const QString destination = destinationForDownloadedAttachment(folder, preferredName, fallbackTitle,
            suggestedDownloadFileName(reply->rawHeader("Content-Disposition"), link));
        // After this the temporary name is normally gone, and the automatic removal concerns that
        // name, not the saved file.
        persistDownloadedAttachment(temporary->fileName(), destination);
        m_host.showToast(ToastState::after(QStringLiteral("Attachment downloaded"),
            QStringLiteral("Saved to ") + QDir::toNativeSeparators(destination) + u'.',
            QStringLiteral("arrow.down.circle"), longToast));
    } catch (const std::exception &error) {
        showFailure(failedTitle, failureDescription(error), paperclip);
    }
}

} // namespace kavlo
