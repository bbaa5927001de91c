#pragma once
//! One file picked for a task, on its way to UploadService.

#include "KavloCore/Foundation/CanonicalText.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavlo {

// Carries a file from the application model to the upload service only: equality and hashing,
// no identity and no JSON form.
struct TaskAttachmentUploadDraft final {
    TaskAttachmentUploadDraft(QString fileName, std::optional<QString> mimeType, QString caption, QByteArray data)
        : fileName(std::move(fileName))
        , mimeType(std::move(mimeType))
        , caption(std::move(caption))
        , data(std::move(data))
    {
    }
    //! Without a known MIME type.
    TaskAttachmentUploadDraft(QString fileName, QString caption, QByteArray data)
        : TaskAttachmentUploadDraft(std::move(fileName), std::nullopt, std::move(caption), std::move(data))
    {
    }

    QString fileName;
    //! Absent when unknown; absent and empty are different values.
    std::optional<QString> mimeType;
    QString caption;
    //! The whole file content.
    QByteArray data;

    friend bool operator==(const TaskAttachmentUploadDraft &a, const TaskAttachmentUploadDraft &b)
    {
        return fieldsEqual(a.fileName, b.fileName, a.mimeType, b.mimeType, a.caption, b.caption, a.data, b.data);
    }
};

inline size_t qHash(const TaskAttachmentUploadDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.fileName, v.mimeType, v.caption, v.data);
}

} // namespace kavlo
