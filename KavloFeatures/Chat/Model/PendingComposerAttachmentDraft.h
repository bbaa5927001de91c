#pragma once
//! A file picked for the composer and already copied into the staging folder.

#include "KavloCore/Domain/AttachmentKind.h"
#include "KavloCore/Foundation/CanonicalText.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace kavlo {

struct PendingComposerAttachmentDraft {
    //! The largest file the composer stages: 32 MiB.
    static constexpr qint64 maximumByteSize = 33'554'432;

    QUuid id;
    QString fileName; // never empty: "attachment" when the file has no usable name
    std::optional<QString> mimeType;
    QString caption; // empty when staged
    qint64 byteSize = 0;
    AttachmentKind kind = AttachmentKind::document;
    QUrl stagingFileURL; // the private copy, deleted once the send no longer needs it

    friend bool operator==(const PendingComposerAttachmentDraft &a, const PendingComposerAttachmentDraft &b)
    {
        return fieldsEqual(a.id, b.id, a.fileName, b.fileName, a.mimeType, b.mimeType, a.caption, b.caption, a.byteSize,
            b.byteSize, a.kind, b.kind, a.stagingFileURL, b.stagingFileURL);
    }
};

inline size_t qHash(const PendingComposerAttachmentDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id, v.fileName, v.mimeType, v.caption, v.byteSize, v.kind, v.stagingFileURL);
}

} // namespace kavlo
