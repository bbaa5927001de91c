#pragma once
//! Opening and saving stored attachments of messages and tasks: the signed link, and a copy saved
//! into the user's Downloads folder under a free name, each outcome reported by a toast.

#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloFeatures/Chat/Model/ChatRenderedAttachment.h"
#include "KavloFeatures/Chat/View/ChatAttachmentDownloadsHost.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace kavlo {

// The transfer streams through the given network access manager into a private temporary file and
// is saved only when the server answered with a 2xx status: an error answer (an expired signed
// link, say) is a failure, and nothing is written to the Downloads folder. The saved name comes
// from the stored name, the server's suggestion or the button's title, made safe: it never leaves
// the folder and never replaces a file or link there.
class ChatAttachmentDownloads final : public QObject {
    Q_OBJECT

public:
    ChatAttachmentDownloads(
        ChatAttachmentDownloadsHost &host, QNetworkAccessManager &network, QObject *parent = nullptr);

    //! Where copies go; by default `attachmentDownloadDirectory()`, read at each download.
    void setDownloadDirectory(QString folder) { m_downloadDirectory = std::move(folder); }
    //! The manager later downloads go through (one already running keeps its own).
    void setNetwork(QNetworkAccessManager &network) { m_network = &network; }

    //! The signed link, or nothing (with a toast when the attachment is not stored or the link
    //! could not be made; silently without a selected workspace).
    QCoro::Task<std::optional<QUrl>> downloadURL(ChatRenderedAttachment attachment);
    QCoro::Task<std::optional<QUrl>> downloadURL(TaskAttachment attachment);
    //! Saves a copy; the outcome is a toast.
    QCoro::Task<void> downloadAttachment(ChatRenderedAttachment attachment);
    QCoro::Task<void> downloadAttachment(TaskAttachment attachment);

private:
    QCoro::Task<std::optional<QUrl>> signedLink(
        bool stored, std::optional<MessageAttachment> message, std::optional<TaskAttachment> task);
    QCoro::Task<void> save(QUrl link, std::optional<QString> preferredName, QString fallbackTitle);
    void showFailure(const QString &title, const QString &detail, const QString &symbol);

    ChatAttachmentDownloadsHost &m_host;
    QNetworkAccessManager *m_network;
    QString m_downloadDirectory;
};

} // namespace kavlo
