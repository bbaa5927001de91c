#pragma once
//! The content of a message being sent, as the composer hands it to the conversation repository.

#include "KavloCore/Domain/MessageAttachment.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

struct MessageDraft {
    MessageDraft(QString body, QList<MessageAttachment> attachments, std::optional<QUuid> replyToMessageID,
        QList<QUuid> mentionedUserIDs)
        : body(std::move(body))
        , attachments(std::move(attachments))
        , replyToMessageID(replyToMessageID)
        , mentionedUserIDs(std::move(mentionedUserIDs))
    {
    }
    //! A message of the timeline: `replyToMessageID` left out.
    MessageDraft(QString body, QList<MessageAttachment> attachments, QList<QUuid> mentionedUserIDs)
        : MessageDraft(std::move(body), std::move(attachments), std::nullopt, std::move(mentionedUserIDs))
    {
    }

    QString body;
    QList<MessageAttachment> attachments;
    std::optional<QUuid> replyToMessageID; // for a thread reply, the thread's root message
    QList<QUuid> mentionedUserIDs; // as the composer found them, repeats included

    friend bool operator==(const MessageDraft &a, const MessageDraft &b)
    {
        return fieldsEqual(a.body, b.body, a.attachments, b.attachments, a.replyToMessageID, b.replyToMessageID,
            a.mentionedUserIDs, b.mentionedUserIDs);
    }
};

inline size_t qHash(const MessageDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.body, v.attachments, v.replyToMessageID, v.mentionedUserIDs);
}

[[nodiscard]] Json toJson(const MessageDraft &draft);
template <> MessageDraft fromJson<MessageDraft>(const Json &json);

} // namespace kavlo
