#pragma once
//! The task inspector's display rows: one per attachment and one per activity entry, their texts
//! already made.

#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QString>
#include <QUuid>

namespace kavlo {

struct TaskRenderedAttachment {
    QUuid id;
    QString symbol; // "doc.text" or "photo"
    QString title; // the file name
    QString detail; // the trimmed caption, or the size when there is none
    TaskAttachment attachment;
    bool canOpen = false; // a stored file exists

    friend bool operator==(const TaskRenderedAttachment &a, const TaskRenderedAttachment &b)
    {
        return fieldsEqual(a.id, b.id, a.symbol, b.symbol, a.title, b.title, a.detail, b.detail, a.attachment,
            b.attachment, a.canOpen, b.canOpen);
    }
};
inline size_t qHash(const TaskRenderedAttachment &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id, v.symbol, v.title, v.detail, v.attachment, v.canOpen);
}

struct TaskRenderedActivityEntry {
    QUuid id;
    QString actorName; // "Someone" when unknown
    QString actionText; // the lower-case sentence after the name
    QString timestampText;
    Timestamp createdAt;

    friend bool operator==(const TaskRenderedActivityEntry &a, const TaskRenderedActivityEntry &b)
    {
        return fieldsEqual(a.id, b.id, a.actorName, b.actorName, a.actionText, b.actionText, a.timestampText,
            b.timestampText, a.createdAt, b.createdAt);
    }
};
inline size_t qHash(const TaskRenderedActivityEntry &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id, v.actorName, v.actionText, v.timestampText, v.createdAt);
}

} // namespace kavlo
