#pragma once
//! One message of a conversation, in its timeline or in a thread.

#include "KavloCore/Domain/MessageAttachment.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class Message final {
    // Fixed once the value is made.
    QUuid m_id;
    QUuid m_conversationID;
    QUuid m_authorID;

public:
    Message(QUuid id, QUuid conversationID, QUuid authorID, QString body, Timestamp createdAt, qint64 replyCount,
        bool isEdited, QList<MessageAttachment> attachments, std::optional<QUuid> linkedTaskID,
        std::optional<QUuid> parentMessageID, QList<QUuid> mentionedUserIDs)
        : m_id(id)
        , m_conversationID(conversationID)
        , m_authorID(authorID)
        , body(std::move(body))
        , createdAt(createdAt)
        , replyCount(replyCount)
        , isEdited(isEdited)
        , attachments(std::move(attachments))
        , linkedTaskID(linkedTaskID)
        , parentMessageID(parentMessageID)
        , mentionedUserIDs(std::move(mentionedUserIDs))
    {
    }
    //! A timeline message with no linked task: both optional fields left out.
    Message(QUuid id, QUuid conversationID, QUuid authorID, QString body, Timestamp createdAt, qint64 replyCount,
        bool isEdited, QList<MessageAttachment> attachments, QList<QUuid> mentionedUserIDs)
        : Message(id, conversationID, authorID, std::move(body), createdAt, replyCount, isEdited,
            std::move(attachments), std::nullopt, std::nullopt, std::move(mentionedUserIDs))
    {
    }

    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }
    [[nodiscard]] const QUuid &conversationID() const noexcept { return m_conversationID; }
    //! The author's user id.
    [[nodiscard]] const QUuid &authorID() const noexcept { return m_authorID; }

    QString body;
    Timestamp createdAt;
    qint64 replyCount; // thread replies to this message (counted on a thread's root)
    bool isEdited;
    QList<MessageAttachment> attachments;
    std::optional<QUuid> linkedTaskID;
    //! On a thread reply, the thread's root message; absent on a message of the timeline.
    std::optional<QUuid> parentMessageID;
    QList<QUuid> mentionedUserIDs;
    //! Whether `attachments` and `mentionedUserIDs` are the stored ones. A reader whose read of them
    //! failed (or that did not read them, as a task's source lookup) says false: the lists then hold
    //! the best it had, possibly nothing, and whoever already shows the message keeps the
    //! attachments and mentions it shows. Known only in memory: the JSON form leaves it out.
    bool decorationsKnown = true;
    //! When the backend last changed the message, as a reader of its rows gives it (none where the
    //! reader does not know): which of two copies of one message is the newer. A version stamp,
    //! not part of what the message says: copies that differ in it alone are equal. Known only in
    //! memory, like `decorationsKnown`.
    std::optional<Timestamp> updatedAt;

    friend bool operator==(const Message &a, const Message &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.m_conversationID, b.m_conversationID, a.m_authorID, b.m_authorID, a.body,
            b.body, a.createdAt, b.createdAt, a.replyCount, b.replyCount, a.isEdited, b.isEdited, a.attachments,
            b.attachments, a.linkedTaskID, b.linkedTaskID, a.parentMessageID, b.parentMessageID, a.mentionedUserIDs,
            b.mentionedUserIDs, a.decorationsKnown, b.decorationsKnown);
    }
};

inline size_t qHash(const Message &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.conversationID(), v.authorID(), v.body, v.createdAt, v.replyCount, v.isEdited,
        v.attachments, v.linkedTaskID, v.parentMessageID, v.mentionedUserIDs, v.decorationsKnown);
}

[[nodiscard]] Json toJson(const Message &message);
template <> Message fromJson<Message>(const Json &json);

} // namespace kavlo
