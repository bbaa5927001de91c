#pragma once
//! One file on its way to UploadService, for a chat message or for a task.

#include "KavloCore/Foundation/CanonicalText.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavlo {

// Carries a file from the application model to the upload service only: equality and hashing,
// no identity and no JSON form. A message's file and a task's file carry the same fields, so they
// are one type under both names.
struct AttachmentUploadDraft final {
    AttachmentUploadDraft(QString fileName, std::optional<QString> mimeType, QString caption, QByteArray data)
        : fileName(std::move(fileName))
        , mimeType(std::move(mimeType))
        , caption(std::move(caption))
        , data(std::move(data))
    {
    }
    //! Without a known MIME type.
    AttachmentUploadDraft(QString fileName, QString caption, QByteArray data)
        : AttachmentUploadDraft(std::move(fileName), std::nullopt, std::move(caption), std::move(data))
    {
    }

    QString fileName;
    //! Absent when unknown; absent and empty are different values.
    std::optional<QString> mimeType;
    QString caption;
    //! The whole file content.
    QByteArray data;

    friend bool operator==(const AttachmentUploadDraft &a, const AttachmentUploadDraft &b)
    {
        return fieldsEqual(a.fileName, b.fileName, a.mimeType, b.mimeType, a.caption, b.caption, a.data, b.data);
    }
};

inline size_t qHash(const AttachmentUploadDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.fileName, v.mimeType, v.caption, v.data);
}

//! A file the composer has staged for a chat message.
using MessageAttachmentUploadDraft = AttachmentUploadDraft;
//! A file picked for a task.
using TaskAttachmentUploadDraft = AttachmentUploadDraft;

} // namespace kavlo
