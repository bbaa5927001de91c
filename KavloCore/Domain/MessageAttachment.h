#pragma once
//! A file attached to a chat message.

#include "KavloCore/Domain/AttachmentKind.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

namespace detail {
//! The stored-file rule shared by message and task attachments: both the bucket and the object path
//! are present and not empty. Nothing is trimmed, so a text of blanks counts as not empty.
[[nodiscard]] inline bool hasPersistedStorage(
    const std::optional<QString> &storageBucket, const std::optional<QString> &storageObjectPath)
{
    return storageBucket && !storageBucket->isEmpty() && storageObjectPath && !storageObjectPath->isEmpty();
}
} // namespace detail

class MessageAttachment final {
    // Fixed once the value is made.
    QUuid m_id;

public:
    MessageAttachment(QUuid id, AttachmentKind kind, QString name, QString caption, qint64 byteSize,
        std::optional<QString> storageBucket = std::nullopt, std::optional<QString> storageObjectPath = std::nullopt,
        std::optional<QString> mimeType = std::nullopt, std::optional<QUuid> uploadedByID = std::nullopt,
        std::optional<Timestamp> createdAt = std::nullopt)
        : m_id(id)
        , kind(kind)
        , name(std::move(name))
        , caption(std::move(caption))
        , byteSize(byteSize)
        , storageBucket(std::move(storageBucket))
        , storageObjectPath(std::move(storageObjectPath))
        , mimeType(std::move(mimeType))
        , uploadedByID(uploadedByID)
        , createdAt(createdAt)
    {
    }

    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }

    AttachmentKind kind;
    QString name; // file name
    QString caption; // may be empty
    qint64 byteSize;
    std::optional<QString> storageBucket;
    std::optional<QString> storageObjectPath; // path inside the bucket
    std::optional<QString> mimeType;
    std::optional<QUuid> uploadedByID;
    std::optional<Timestamp> createdAt;

    //! Whether the file is stored and can be opened: bucket and path both present and not empty.
    [[nodiscard]] bool hasPersistedStorage() const
    {
        return detail::hasPersistedStorage(storageBucket, storageObjectPath);
    }

    friend bool operator==(const MessageAttachment &a, const MessageAttachment &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.kind, b.kind, a.name, b.name, a.caption, b.caption, a.byteSize, b.byteSize,
            a.storageBucket, b.storageBucket, a.storageObjectPath, b.storageObjectPath, a.mimeType, b.mimeType,
            a.uploadedByID, b.uploadedByID, a.createdAt, b.createdAt);
    }
};

inline size_t qHash(const MessageAttachment &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.kind, v.name, v.caption, v.byteSize, v.storageBucket, v.storageObjectPath,
        v.mimeType, v.uploadedByID, v.createdAt);
}

[[nodiscard]] Json toJson(const MessageAttachment &attachment);
template <> MessageAttachment fromJson<MessageAttachment>(const Json &json);

} // namespace kavlo
