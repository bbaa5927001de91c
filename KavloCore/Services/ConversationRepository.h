#pragma once
//! Channels, direct messages, messages, read state and typing: the service interface every
//! backend implements.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Domain/ChannelDraft.h"
#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/ConversationEvent.h"
#include "KavloCore/Domain/ConversationStreamBaseline.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/MessageDraft.h"
#include "KavloCore/Domain/MessagePage.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUuid>
#include <QtGlobal>

#include <optional>
#include <stop_token>

namespace kavlo {

// Operations with a body here may be left out by an implementation. Several operations may run at
// once (pages of different conversations during a workspace load); implementations keep their
// state consistent.
class ConversationRepository {
public:
    ConversationRepository() = default;
    virtual ~ConversationRepository() = default;
    Q_DISABLE_COPY_MOVE(ConversationRepository)

    //! The workspace's channels and direct messages that are not archived and that the signed-in
    //! user can see.
    virtual QCoro::Task<QList<Conversation>> conversations(QUuid workspaceID, std::stop_token stopToken = {}) = 0;
    //! The workspace's archived channels. Default: the empty list, whatever the workspace.
    virtual QCoro::Task<QList<Conversation>> archivedChannels(QUuid workspaceID);
    virtual QCoro::Task<Conversation> createChannel(QUuid workspaceID, ChannelDraft draft) = 0;
    //! The channel as changed.
    virtual QCoro::Task<Conversation> updateChannel(QUuid channelID, QUuid workspaceID, ChannelDraft draft) = 0;
    //! The channel as archived. Default: "Channel archiving" is unsupported.
    virtual QCoro::Task<Conversation> archiveChannel(QUuid channelID, QUuid workspaceID);
    //! The channel as restored. Default: "Channel restore" is unsupported.
    virtual QCoro::Task<Conversation> restoreChannel(QUuid channelID, QUuid workspaceID);
    //! The direct message with these participants, existing or new.
    virtual QCoro::Task<Conversation> openDirectMessage(QUuid workspaceID, QList<QUuid> participantIDs) = 0;
    //! All messages of the conversation.
    virtual QCoro::Task<QList<Message>> messages(QUuid conversationID) = 0;
    //! That message; absent when the conversation has none with this id (not a failure).
    //! Default: the first message of this implementation's messages() with the id; a failure of
    //! messages() is passed on unchanged.
    virtual QCoro::Task<std::optional<Message>> message(QUuid conversationID, QUuid id);
    //! That message, looked up to open the source of a task made from a message.
    //! Default: this implementation's message() with the same arguments.
    virtual QCoro::Task<std::optional<Message>> sourceLookupMessage(QUuid conversationID, QUuid id);
    //! Up to `limit` top-level messages created before `before` (the newest page when absent),
    //! with the has-more flag and the cursor of the next older page.
    virtual QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token stopToken = {})
        = 0;
    //! The same paging over the replies to `rootMessageID`. Default: "Thread message pagination"
    //! is unsupported.
    virtual QCoro::Task<MessagePage> threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit);
    //! The message as stored. A stop request abandons the send: the request is aborted where it
    //! still can be and the call ends with CancellationError; an answer that was already in comes
    //! back as usual. A message stored without some of its mentions or attachments ends the call
    //! with `StoredMessageIncompleteError`, which carries it. A failure after which the message is
    //! certainly not stored, although its kind would leave that open (a lost connection while the
    //! session was renewed, a stop while its token was awaited), comes as `RequestNotSentError`.
    virtual QCoro::Task<Message> sendMessage(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken = {})
        = 0;
    //! The conversation counts as read for the user.
    virtual QCoro::Task<> markConversationRead(QUuid conversationID, QUuid userID) = 0;
    //! The conversation counts as read for the user up to `readThrough`, a time the backend gave (its
    //! newest message as the user saw it): a read mark sent again later, which must not count as
    //! read what came since. Default: `markConversationRead`, for a backend that marks a
    //! conversation read as it stands and never loses a mark.
    virtual QCoro::Task<> markConversationReadThrough(QUuid conversationID, QUuid userID, Timestamp readThrough);
    //! Sets or clears the user's typing state. Default: "Typing state updates" is unsupported.
    virtual QCoro::Task<> setTypingState(QUuid conversationID, QUuid userID, bool isTyping);
    //! The workspace's conversation changes in the order the backend emits them. Returns at once
    //! and never fails; the stream ends (normally or with an error) when the backend stops it, and
    //! its producer stops when the consumer drops it. Each call opens a new, independent stream.
    //! Without a baseline, what is stored when the stream starts counts as known to the consumer;
    //! with one, only the baseline does, and the stream first announces every conversation that
    //! differs from it and every message created or changed since its floor (some the consumer may
    //! hold: it skips those by id), each reply followed by its root as stored, whose reply count
    //! covers it.
    virtual AsyncStream<ConversationEvent> conversationEvents(
        QUuid workspaceID, std::optional<ConversationStreamBaseline> baseline = std::nullopt)
        = 0;
};

} // namespace kavlo
