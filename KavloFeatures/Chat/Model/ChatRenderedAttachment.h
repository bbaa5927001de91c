#pragma once
//! One attachment line under a rendered message.

#include "KavloCore/Domain/MessageAttachment.h"
#include "KavloCore/Foundation/CanonicalText.h"

#include <QString>
#include <QUuid>

namespace kavlo {

struct ChatRenderedAttachment {
    QUuid id;
    QString symbol; // "photo" or "doc.text"
    QString title; // the attachment's name
    QString detail; // the trimmed caption, or the formatted size when the caption is empty
    MessageAttachment attachment; // what opening or downloading uses
    bool canOpen = false; // the attachment has stored content in the backend

    friend bool operator==(const ChatRenderedAttachment &a, const ChatRenderedAttachment &b)
    {
        return fieldsEqual(a.id, b.id, a.symbol, b.symbol, a.title, b.title, a.detail, b.detail, a.attachment,
            b.attachment, a.canOpen, b.canOpen);
    }
};

inline size_t qHash(const ChatRenderedAttachment &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id, v.symbol, v.title, v.detail, v.attachment, v.canOpen);
}

} // namespace kavlo
