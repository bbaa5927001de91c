#pragma once
//! The file work behind attachments: the kind of a staged file, safe local names, the private
//! staging folder, staging a picked file, and putting a download in place without replacing
//! anything.

#include "KavloCore/Domain/AttachmentKind.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloFeatures/Chat/Model/ComposerAttachmentImportResult.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace kavlo {

//! A file could not be staged, saved or read; the description is the user-facing text.
class AttachmentFileError final : public KavloError {
public:
    using KavloError::KavloError;

    //! A picked item that is not a regular file (a folder, say).
    [[nodiscard]] static AttachmentFileError fileReadUnsupportedScheme(const QString &fileName);
    //! A picked file above the 32 MiB the composer stages.
    [[nodiscard]] static AttachmentFileError fileReadTooLarge(const QString &fileName);
};

//! An image when the MIME type starts with "image/" or the name ends with a known image
//! extension (both trimmed and lower-cased); otherwise a document.
[[nodiscard]] AttachmentKind resolvedAttachmentKind(const std::optional<QString> &mimeType, const QString &fileName);

// "/", "\" and ":" become "-", the result is trimmed, and an empty result becomes "attachment".
// A name from a server is not trusted to be a file name: control characters also become "-", and
// "." and ".." (which name folders, not files) become "attachment". The result is one path
// component that names a file inside whatever folder it is joined to.
[[nodiscard]] QString sanitizeAttachmentFileName(const QString &fileName);

//! The first free path for the name in the folder: the name itself, else the base name, " (2)",
//! " (3)", ... and the extension. A dangling link counts as taken.
[[nodiscard]] QString uniqueAttachmentFilePath(const QString &folder, const QString &fileName);

// Moves the finished download to `to`, or, when a move is impossible (another file system),
// copies it and removes the source (a failed removal is ignored). Never replaces or writes through
// an existing file or link at `to`: that fails with the error thrown.
void persistDownloadedAttachment(const QString &from, const QString &to);

// Where downloads are saved: the user's Downloads folder; without one, a folder of the user's own
// application data ("downloads", mode 0700), never the shared temporary folder where other local
// users could read or plant files.
[[nodiscard]] QString attachmentDownloadDirectory();

//! The save path of a download: the first non-blank of the preferred name, the server's suggested
//! name and the fallback title ("attachment" when all are blank), made safe and free. Creates the
//! folder; throws when it cannot.
[[nodiscard]] QString destinationForDownloadedAttachment(const QString &folder,
    const std::optional<QString> &preferredFileName, const QString &fallbackTitle,
    const std::optional<QString> &suggestedFileName);

//! The file name a download answer suggests: Content-Disposition's `filename*` (RFC 5987), then
//! its `filename`, else the link's last path segment; nothing when all are empty.
[[nodiscard]] std::optional<QString> suggestedDownloadFileName(const QByteArray &contentDisposition, const QUrl &url);

// The staging folder: "kavlo-composer-attachments" under `parent` (by default the user's cache
// folder), created with mode 0700. A folder that is a link, is not a folder or belongs to another
// user is refused, so nobody else can read a staged file or swap it before it is uploaded.
[[nodiscard]] QString composerStagingDirectory(const QString &parent = {});

//! Copies one picked file into the staging folder. Throws for an item that is not a regular file,
//! a file above 33,554,432 bytes, or any read or write failure.
[[nodiscard]] PendingComposerAttachmentDraft loadComposerAttachmentDraft(const QUrl &url, const QString &stagingFolder);
//! Stages each file in order; a failed file is named in the result and does not stop the others.
[[nodiscard]] ComposerAttachmentImportResult loadComposerAttachmentDrafts(
    const QList<QUrl> &urls, const QString &stagingFolder);

} // namespace kavlo
