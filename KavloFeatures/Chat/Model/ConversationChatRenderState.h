#pragma once
//! The cached presentation of one conversation timeline.

#include "KavloCore/Domain/Message.h"
#include "KavloFeatures/Chat/Model/ChatRenderedMessageDayGroup.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

namespace kavlo {

struct ConversationChatRenderState {
    //! The loaded messages that are not thread replies, oldest first; all loaded messages when
    //! every one is a reply.
    QList<Message> rootMessages;
    QList<ChatRenderedMessageDayGroup> dayGroups; // days ascending
    int renderedMessageCount = 0; // the number of rows, equal to the number of root messages
    QHash<QUuid, ChatRenderedMessageRow> rowsByMessageID;
    std::optional<QUuid> lastRootMessageID;
};

} // namespace kavlo
