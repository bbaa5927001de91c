#pragma once
//! An optimistic message whose send has not succeeded yet, kept so a failed send can be retried.

#include "KavloCore/Domain/MessageDraft.h"
#include "KavloFeatures/Chat/Model/PendingComposerAttachmentDraft.h"

#include <QList>
#include <QUuid>

namespace kavlo {

struct PendingMessageSend {
    QUuid localMessageID; // the id of the local row in the timeline
    QUuid workspaceID;
    QUuid conversationID;
    QUuid authorID;
    MessageDraft draft; // body, attachments, reply target and mentions, as first composed
    //! Staged files uploaded before the message is sent; a retry uploads them again.
    QList<PendingComposerAttachmentDraft> attachmentUploadDrafts;
};

} // namespace kavlo
