#pragma once
//! A file stored for a task.

#include "KavloCore/Domain/AttachmentKind.h"
#include "KavloCore/Domain/MessageAttachment.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class TaskAttachment final {
    // Fixed once the value is made.
    QUuid m_id;
    QUuid m_workspaceID;
    QUuid m_taskID;

public:
    TaskAttachment(QUuid id, QUuid workspaceID, QUuid taskID, AttachmentKind kind, QString name, QString caption,
        qint64 byteSize, std::optional<QString> storageBucket = std::nullopt,
        std::optional<QString> storageObjectPath = std::nullopt, std::optional<QString> mimeType = std::nullopt,
        std::optional<QUuid> uploadedByID = std::nullopt, std::optional<Timestamp> createdAt = std::nullopt)
        : m_id(id)
        , m_workspaceID(workspaceID)
        , m_taskID(taskID)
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
    //! The workspace of the task.
    [[nodiscard]] const QUuid &workspaceID() const noexcept { return m_workspaceID; }
    //! The task the file belongs to.
    [[nodiscard]] const QUuid &taskID() const noexcept { return m_taskID; }

    AttachmentKind kind;
    QString name; // file name
    QString caption;
    qint64 byteSize;
    std::optional<QString> storageBucket;
    std::optional<QString> storageObjectPath; // path inside the bucket
    std::optional<QString> mimeType;
    std::optional<QUuid> uploadedByID;
    std::optional<Timestamp> createdAt;

    //! Whether the file is stored and can be opened or downloaded: the same rule as a message
    //! attachment's (bucket and path both present and not empty, nothing trimmed).
    [[nodiscard]] bool hasPersistedStorage() const
    {
        return detail::hasPersistedStorage(storageBucket, storageObjectPath);
    }

    friend bool operator==(const TaskAttachment &a, const TaskAttachment &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.m_workspaceID, b.m_workspaceID, a.m_taskID, b.m_taskID, a.kind, b.kind,
            a.name, b.name, a.caption, b.caption, a.byteSize, b.byteSize, a.storageBucket, b.storageBucket,
            a.storageObjectPath, b.storageObjectPath, a.mimeType, b.mimeType, a.uploadedByID, b.uploadedByID,
            a.createdAt, b.createdAt);
    }
};

inline size_t qHash(const TaskAttachment &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.workspaceID(), v.taskID(), v.kind, v.name, v.caption, v.byteSize, v.storageBucket,
        v.storageObjectPath, v.mimeType, v.uploadedByID, v.createdAt);
}

[[nodiscard]] Json toJson(const TaskAttachment &attachment);
template <> TaskAttachment fromJson<TaskAttachment>(const Json &json);

} // namespace kavlo
