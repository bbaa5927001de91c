// Storage calls of the live backend: uploads and signed download links, with the checks that keep
// each request inside its bucket and each link inside this backend's storage.

#include "KavloData/Supabase/Storage/SupabaseStorageClient.h"

#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Support/DotSegments.h"
#include "KavloData/Supabase/Support/URLAuthority.h"
#include "KavloData/Supabase/Wire/SearchNotificationRecords.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"

#include <algorithm>
#include <utility>

namespace kavlo {

namespace {

const QString defaultStorageBucket = QStringLiteral("message-attachments");

//! The text trimmed, or none when that leaves nothing.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

std::shared_ptr<SupabaseStorageClient> SupabaseStorageClient::create(std::shared_ptr<SupabaseLiveClient> core)
{
    return std::shared_ptr<SupabaseStorageClient>(new SupabaseStorageClient(std::move(core)));
}

SupabaseStorageClient::SupabaseStorageClient(std::shared_ptr<SupabaseLiveClient> core)
    : m_core(std::move(core))
{
}

bool SupabaseStorageClient::isTrustedSignedStorageDownloadURL(const QUrl &url) const
{
    const std::optional<QUrl> base = m_core->validatedSupabaseBaseURL();
    if (!base || !matchesURLAuthority(url, *base))
        return false;
    // User info has no business in a storage link; some clients would send it as credentials to
    // whatever host a parser other than Qt's reads out of the link.
    if (!url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(u'@'))
        return false;
    // A dot segment could lead the backend out of storage after the prefix test below.
    if (hasDotSegment(url))
        return false;
    // The storage path starts at the root of the authority, whatever base path is configured.
    const QString path = strippingSlashes(url.path(QUrl::FullyDecoded)).toLower();
    return path == u"storage/v1" || path.startsWith(u"storage/v1/");
}

QString SupabaseStorageClient::encodedStorageObjectPath(const QString &path)
{
    // Slashes first, then blanks: a slash inside outer blanks is not at an end and survives.
    const QString stripped = strippingSlashes(path).trimmed();
    if (stripped.isEmpty() || !stripped.isValidUtf16())
        throw SupabaseLiveError::invalidURL();
    // "." and ".." pass the encoding below unchanged, and the backend would resolve them out of
    // the bucket's folder (or out of storage); every caller is covered by refusing them here.
    if (hasDotSegment(stripped))
        throw SupabaseLiveError::invalidURL();
    // Unreserved characters and "/" pass, so folder levels stay path segments; "%" is encoded,
    // so an already-encoded path is encoded again.
    return QString::fromLatin1(QUrl::toPercentEncoding(stripped, QByteArrayLiteral("/")));
}

QString SupabaseStorageClient::encodedStorageBucket(const QString &bucket)
{
    // The bucket comes from stored attachment records, which any member can write, so it is
    // never trusted to shape the request path: one plain segment or nothing.
    const QString name = nonBlank(bucket).value_or(defaultStorageBucket);
    const bool plain = std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'_' || c == u'-';
    });
    if (!plain || name == u"." || name == u"..")
        throw SupabaseLiveError::invalidURL();
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QCoro::Task<void> SupabaseStorageClient::uploadStorageObject(
    QString bucket, QString objectPath, QByteArray data, std::optional<QString> mimeType, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // Before anything else, even the configuration check: an unusable path is never sent.
    const QString bucketName = encodedStorageBucket(bucket);
    const QString encodedPath = encodedStorageObjectPath(objectPath);
    const QString contentType = nonBlank(mimeType).value_or(QStringLiteral("application/octet-stream"));
    const QString path = QStringLiteral("storage/v1/object/") + bucketName + u'/' + encodedPath;
    const SupabaseLiveClient::Headers headers { { "Content-Type", contentType.toUtf8() }, { "x-upsert", "false" } };
    auto operation = [self, path, data, headers, stopToken](QString token) -> QCoro::Task<QByteArray> {
        co_return co_await self->performRequest(path, QStringLiteral("POST"), {}, data, token, headers, stopToken);
    };
    co_await self->withAuthenticatedToken(std::move(operation), stopToken);
}

QCoro::Task<QUrl> SupabaseStorageClient::signedDownloadURL(
    QString bucket, QString objectPath, qint64 expiresInSeconds, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const std::shared_ptr<SupabaseStorageClient> area = shared_from_this();
    const QString bucketName = encodedStorageBucket(bucket);
    const QString encodedPath = encodedStorageObjectPath(objectPath);
    const qint64 lifetime = std::max<qint64>(expiresInSeconds, 60);

    auto operation
        = [self, bucketName, encodedPath, lifetime, stopToken](QString token) -> QCoro::Task<SignedStorageURLResponse> {
        const QString path = QStringLiteral("storage/v1/object/sign/") + bucketName + u'/' + encodedPath;
        // Encoded anew on each run.
        SignedStorageURLRequest request;
        request.expiresIn = lifetime;
        const QByteArray body = encodeWireBody(request);
        const QByteArray bytes
            = co_await self->performRequest(path, QStringLiteral("POST"), {}, body, token, {}, stopToken);
        co_return makeJSONDecoder().decode<SignedStorageURLResponse>(QByteArrayView(bytes));
    };
    const SignedStorageURLResponse response = co_await self->withAuthenticatedToken(std::move(operation), stopToken);

    const std::optional<QString> link = response.resolvedSignedURL();
    if (!link)
        throw SupabaseLiveError::invalidResponse();
    QUrl url(*link);
    if (url.scheme().isEmpty()) {
        // A path: the storage API's own prefix goes in front unless it is there already.
        QString path = *link;
        if (!path.startsWith(u'/'))
            path.prepend(u'/');
        if (!path.startsWith(u"/storage/v1/"))
            path.prepend(QStringLiteral("/storage/v1"));
        const std::optional<QUrl> base = self->validatedSupabaseBaseURL();
        const QUrl reference(path);
        if (!base || !reference.isValid())
            throw SupabaseLiveError::invalidURL();
        url = base->resolved(reference);
    }
    if (!url.isValid() || !area->isTrustedSignedStorageDownloadURL(url))
        throw SupabaseLiveError::invalidURL();
    co_return url;
}

} // namespace kavlo
