#pragma once
//! What the composer shows for one staged file.

#include "KavloCore/Foundation/CanonicalText.h"

#include <QString>
#include <QUuid>

namespace kavlo {

struct ComposerAttachmentDraft {
    QUuid id; // the staged file's id
    QString symbol; // "photo" for an image, "doc.text" for a document
    QString title; // the staged file's name
    QString detail; // the formatted file size

    friend bool operator==(const ComposerAttachmentDraft &a, const ComposerAttachmentDraft &b)
    {
        return fieldsEqual(a.id, b.id, a.symbol, b.symbol, a.title, b.title, a.detail, b.detail);
    }
};

inline size_t qHash(const ComposerAttachmentDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id, v.symbol, v.title, v.detail);
}

} // namespace kavlo
