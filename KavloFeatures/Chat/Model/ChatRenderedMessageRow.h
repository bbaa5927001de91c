#pragma once
//! Everything the chat screen draws for one message of a timeline or thread.

#include "KavloCore/Domain/KavloMessageSegment.h"
#include "KavloCore/Domain/MessageDeliveryState.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloFeatures/Chat/Model/ChatRenderedAttachment.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

// Equal only when every visible detail is equal, the delivery state and its error text included,
// so a list that compares rows redraws exactly the rows that changed.
struct ChatRenderedMessageRow {
    QUuid id;
    QUuid conversationID;
    QUuid authorID;
    QString authorName; // "Unknown" when the author is not a known member
    QString bodyText;
    QList<KavloMessageSegment> bodySegments;
    Timestamp createdAt;
    QString timestampText; // a short time of day in the user's locale
    bool isCurrentUser = false;
    QList<ChatRenderedAttachment> attachments;
    std::optional<QString> linkedTaskTitle;
    qint64 replyCount = 0;
    MessageDeliveryState deliveryState = MessageDeliveryState::delivered();
    bool canThreadReply = false;
    bool canShowThreadAction = false;
    bool isOpenThread = false;
    bool hasUnreadThreadReplies = false;

    friend bool operator==(const ChatRenderedMessageRow &a, const ChatRenderedMessageRow &b)
    {
        return fieldsEqual(a.id, b.id, a.conversationID, b.conversationID, a.authorID, b.authorID, a.authorName,
            b.authorName, a.bodyText, b.bodyText, a.bodySegments, b.bodySegments, a.createdAt, b.createdAt,
            a.timestampText, b.timestampText, a.isCurrentUser, b.isCurrentUser, a.attachments, b.attachments,
            a.linkedTaskTitle, b.linkedTaskTitle, a.replyCount, b.replyCount, a.deliveryState, b.deliveryState,
            a.canThreadReply, b.canThreadReply, a.canShowThreadAction, b.canShowThreadAction, a.isOpenThread,
            b.isOpenThread, a.hasUnreadThreadReplies, b.hasUnreadThreadReplies);
    }
};

inline size_t qHash(const ChatRenderedMessageRow &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id, v.conversationID, v.authorID, v.authorName, v.bodyText, v.bodySegments, v.createdAt,
        v.timestampText, v.isCurrentUser, v.attachments, v.linkedTaskTitle, v.replyCount, v.deliveryState,
        v.canThreadReply, v.canShowThreadAction, v.isOpenThread, v.hasUnreadThreadReplies);
}

} // namespace kavlo
