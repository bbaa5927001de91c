#pragma once
//! The live backend's storage calls: object uploads and signed download links, and the checks on the paths and links
//! they use.

#include "KavloData/Supabase/Client/SupabaseLiveClient.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo {

// Storage addressing refuses anything that could lead a request out of its bucket, or a download
// out of this backend's storage.
// Like every area client, it holds nothing but the core: each call goes through the core's
// authenticated wrapper (one shared token refresh, the same answer limits and error mapping), and
// every coroutine keeps the core alive for as long as it runs.
class SupabaseStorageClient final : public std::enable_shared_from_this<SupabaseStorageClient> {
public:
    //! The calls over `core`, which holds the session and sends every request.
    [[nodiscard]] static std::shared_ptr<SupabaseStorageClient> create(std::shared_ptr<SupabaseLiveClient> core);

    [[nodiscard]] const std::shared_ptr<SupabaseLiveClient> &core() const noexcept { return m_core; }

    //! Whether a signed download link points into the configured backend's storage: same scheme,
    //! host and port, no user info, no dot segment, and a path under "storage/v1".
    [[nodiscard]] bool isTrustedSignedStorageDownloadURL(const QUrl &url) const;
    //! The object path without outer "/" and blanks, percent-encoded except for letters, digits,
    //! "-._~" and "/". Throws `invalidURL` when nothing is left or a segment is "." or "..".
    [[nodiscard]] static QString encodedStorageObjectPath(const QString &path);
    //! The bucket as one path segment: trimmed ("message-attachments" when blank), and only when it
    //! is made of letters, digits, ".", "_" and "-" and is not "." or ".."; else throws `invalidURL`.
    [[nodiscard]] static QString encodedStorageBucket(const QString &bucket);

    //! Uploads `data` as a new object (never replacing one) into `bucket`.
    QCoro::Task<void> uploadStorageObject(QString bucket, QString objectPath, QByteArray data,
        std::optional<QString> mimeType, std::stop_token stopToken = {});
    //! A signed download link of one object, valid at least 60 s, checked to point into this
    //! backend's storage.
    QCoro::Task<QUrl> signedDownloadURL(
        QString bucket, QString objectPath, qint64 expiresInSeconds, std::stop_token stopToken = {});

private:
    explicit SupabaseStorageClient(std::shared_ptr<SupabaseLiveClient> core);

    std::shared_ptr<SupabaseLiveClient> m_core;
};

} // namespace kavlo
