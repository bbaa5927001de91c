#pragma once
//! The live conversation repository: channels, direct messages, messages, read state and typing
//! from the live backend, and the workspace's conversation change stream.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/Clock.h"
#include "KavloCore/Domain/MessageAttachment.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloData/Supabase/Chat/ConversationEventStreamState.h"
#include "KavloData/Supabase/Chat/ConversationFallbackPollingPolicy.h"
#include "KavloData/Supabase/Chat/ConversationRealtimeTelemetry.h"
#include "KavloData/Supabase/Realtime/SupabaseConversationRealtimeStreamEvent.h"
#include "KavloData/Supabase/Wire/ConversationRecords.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

class SupabaseChatClient;

//! One conversation as the signed-in user sees it now, with the user's last read time.
struct ResolvedConversationSnapshot {
    Conversation conversation;
    std::optional<Timestamp> readTimestamp;
};

// The repository keeps no state between calls: every operation reads the backend afresh through
// the shared client and turns rows into domain values. Failures of the data calls reach the caller
// unchanged; the mention and attachment reads are best effort and give empty lists instead.
//
// The change stream (`conversationEvents`) is driven by one producer per stream, which owns the
// stream's memory and counters and takes one control event at a time: realtime events, fallback
// poll ticks while the socket is down, reconciliation ticks against the workspace chat version
// while it is up, and a 120 ms timer that batches message rows. On every (re)connection it flushes
// the batch and catches up once, so messages stored while the socket was down are never skipped.
// After the start-up no failure ends the stream; it finishes when its consumer drops it. Each
// stream copies what it needs, so it may outlive the repository.
class SupabaseConversationRepository final : public ConversationRepository {
public:
    using ApplicationActivePredicate = std::function<bool()>;
    using EventContinuation = AsyncStream<ConversationEvent>::Continuation;

    static constexpr std::chrono::milliseconds realtimeMessageBatchWindow { 120 };
    //! The time to live of the own typing state.
    static constexpr qint64 typingStateTTLSeconds = 6;

    //! Without a stream function the repository makes one realtime transport for the conversation
    //! tables (the default heartbeat, on `clock`) that every stream of it shares. Without a clock it uses
    //! the system clock; without an activity predicate the application always counts as active.
    SupabaseConversationRepository(std::shared_ptr<SupabaseChatClient> client,
        SupabaseRealtimeEventStream realtimeEventStream = nullptr,
        ConversationFallbackPollingPolicy fallbackPollingPolicy = {}, std::shared_ptr<Clock> clock = nullptr,
        ApplicationActivePredicate isApplicationActive = nullptr);
    ~SupabaseConversationRepository() override;

    [[nodiscard]] const ConversationFallbackPollingPolicy &fallbackPollingPolicy() const noexcept
    {
        return m_fallbackPollingPolicy;
    }

    // --- ConversationRepository -----------------------------------------------------------------
    QCoro::Task<QList<Conversation>> conversations(QUuid workspaceID, std::stop_token stopToken = {}) override;
    QCoro::Task<QList<Conversation>> archivedChannels(QUuid workspaceID) override;
    QCoro::Task<Conversation> createChannel(QUuid workspaceID, ChannelDraft draft) override;
    QCoro::Task<Conversation> updateChannel(QUuid channelID, QUuid workspaceID, ChannelDraft draft) override;
    QCoro::Task<Conversation> archiveChannel(QUuid channelID, QUuid workspaceID) override;
    QCoro::Task<Conversation> restoreChannel(QUuid channelID, QUuid workspaceID) override;
    QCoro::Task<Conversation> openDirectMessage(QUuid workspaceID, QList<QUuid> participantIDs) override;
    QCoro::Task<QList<Message>> messages(QUuid conversationID) override;
    QCoro::Task<std::optional<Message>> message(QUuid conversationID, QUuid id) override;
    QCoro::Task<std::optional<Message>> sourceLookupMessage(QUuid conversationID, QUuid id) override;
    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token stopToken = {}) override;
    QCoro::Task<MessagePage> threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) override;
    QCoro::Task<Message> sendMessage(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken = {}) override;
    QCoro::Task<> markConversationRead(QUuid conversationID, QUuid userID) override;
    //! A write alone: the read time is given, so no read of the newest message comes first.
    QCoro::Task<> markConversationReadThrough(QUuid conversationID, QUuid userID, Timestamp readThrough) override;
    QCoro::Task<> setTypingState(QUuid conversationID, QUuid userID, bool isTyping) override;
    AsyncStream<ConversationEvent> conversationEvents(
        QUuid workspaceID, std::optional<ConversationStreamBaseline> baseline = std::nullopt) override;

    // --- Row mappings ---------------------------------------------------------------------------
    //! A conversation from its row: name and topic trimmed (a blank name becomes "Conversation "
    //! and the id's first 8 upper-case characters), the kind resolved, participants and unread
    //! count as given.
    [[nodiscard]] static Conversation makeConversation(
        const ConversationRow &row, QList<QUuid> participantIDs, qint64 unreadCount);
    //! Direct messages and private channels have their own members; public channels every
    //! workspace member.
    [[nodiscard]] static QList<QUuid> participantIDs(
        const ConversationRow &row, const QList<QUuid> &workspaceMemberIDs, const QList<QUuid> &conversationMemberIDs);
    //! `decorationsKnown`: the attachments and mentions given are the stored ones (their reads did
    //! not fail).
    [[nodiscard]] static Message makeMessage(const MessageRow &row, QList<MessageAttachment> attachments,
        QList<QUuid> mentionedUserIDs, bool decorationsKnown = true);
    [[nodiscard]] static MessageAttachment makeMessageAttachment(const MessageAttachmentRow &row);
    //! One message's attachment rows, oldest first (then by id), as attachments.
    [[nodiscard]] static QList<MessageAttachment> makeMessageAttachments(QList<MessageAttachmentRow> rows);
    //! Whether two conversations differ in anything but their unread count.
    [[nodiscard]] static bool conversationMetadataChanged(const Conversation &a, const Conversation &b);

    // --- Lookups shared by the operations and the stream ----------------------------------------
    //! Mentioned user ids per message id (each user once, in row order); best effort.
    static QCoro::Task<QHash<QUuid, QList<QUuid>>> mentionedUserIDsByMessage(
        std::shared_ptr<SupabaseChatClient> client, QList<QUuid> messageIDs);
    //! Attachments per message id; best effort.
    static QCoro::Task<QHash<QUuid, QList<MessageAttachment>>> messageAttachmentsByMessage(
        std::shared_ptr<SupabaseChatClient> client, QList<QUuid> messageIDs);
    //! The mentions and attachments of messages, as far as they could be read.
    struct DecorationReads {
        QHash<QUuid, QList<QUuid>> mentionedUserIDs;
        QHash<QUuid, QList<MessageAttachment>> attachments;
        bool mentionsRead = true;
        bool attachmentsRead = true;

        [[nodiscard]] bool isComplete() const { return mentionsRead && attachmentsRead; }
        //! What a message is reported with: what was read, and for a read that failed, what the
        //! consumer was last shown (`shown`), so that an update does not take away what it has.
        [[nodiscard]] MessageDecorations decorationsOf(const QUuid &messageID, const MessageDecorations &shown) const;
    };
    //! The read of decorations of the pages, single reads and the change stream: unlike the
    //! best-effort lookups, it says which read failed, so that the messages say their decorations
    //! are not known (and the stream can owe them). A backend without the mention or attachment table
    //! counts as read: it has none to give. No request for an empty list.
    static QCoro::Task<DecorationReads> readDecorations(
        std::shared_ptr<SupabaseChatClient> client, QList<QUuid> messageIDs, std::stop_token stopToken = {});
    //! The message of a row with the decorations read for it; with a read that failed, without
    //! what it would have brought and with its decorations not known.
    [[nodiscard]] static Message decoratedMessage(const MessageRow &row, const DecorationReads &decorations);
    //! The conversation as the user sees it now, or none when the backend no longer returns it.
    static QCoro::Task<std::optional<ResolvedConversationSnapshot>> resolvedConversationSnapshot(
        std::shared_ptr<SupabaseChatClient> client, QUuid conversationID, QUuid workspaceID, QUuid currentUserID);

    // --- The change stream's steps, each run by the stream's producer on its own state ----------
    //! Forgets the conversation; yields `conversationRemoved` only when it was known.
    static void removeKnownConversation(
        const QUuid &conversationID, ConversationEventStreamState &state, const EventContinuation &continuation);
    //! One catch-up pass. Priming (`emitChanges` false) only fills the state; catching up yields
    //! what changed since: removals, conversation changes, then new and edited messages, then the
    //! roots of the replies among them as stored.
    static QCoro::Task<void> pollForConversationChanges(std::shared_ptr<SupabaseChatClient> client, QUuid workspaceID,
        ConversationEventStreamState &state, EventContinuation continuation, bool emitChanges,
        ConversationRealtimeTelemetry &telemetry);
    //! Applies one row change at once when that needs no read of the backend (every change but
    //! those that refresh a conversation or look up an attachment's message); true when it queued a
    //! message row for the batch. None when the change needs the backend: then
    //! `handleRealtimePostgresChange` applies it. Never fails.
    static std::optional<bool> handleRealtimePostgresChangeWithoutReads(const SupabaseRealtimePostgresChange &change,
        const QUuid &workspaceID, ConversationEventStreamState &state, const EventContinuation &continuation,
        ConversationRealtimeTelemetry &telemetry, const Clock &clock);
    //! Applies one row change; true when it queued a message row for the batch.
    static QCoro::Task<bool> handleRealtimePostgresChange(std::shared_ptr<SupabaseChatClient> client,
        SupabaseRealtimePostgresChange change, QUuid workspaceID, ConversationEventStreamState &state,
        EventContinuation continuation, ConversationRealtimeTelemetry &telemetry, std::shared_ptr<Clock> clock);
    //! Announces the queued message rows as created or updated messages.
    static QCoro::Task<void> flushPendingRealtimeMessageChanges(std::shared_ptr<SupabaseChatClient> client,
        ConversationEventStreamState &state, EventContinuation continuation, ConversationRealtimeTelemetry &telemetry);
    //! Re-reads one conversation and reports what changed, or that it is gone.
    static QCoro::Task<void> refreshConversationState(std::shared_ptr<SupabaseChatClient> client, QUuid conversationID,
        QUuid workspaceID, ConversationEventStreamState &state, EventContinuation continuation);

    //! What one stream works with: a copy of the repository's settings.
    struct StreamContext {
        std::shared_ptr<SupabaseChatClient> client;
        SupabaseRealtimeEventStream realtimeEventStream;
        ConversationFallbackPollingPolicy policy;
        std::shared_ptr<Clock> clock;
        ApplicationActivePredicate isApplicationActive;
    };

private:
    QCoro::Task<Conversation> resolvedConversation(
        QUuid conversationID, QUuid workspaceID, ConversationRow fallbackRow);
    QCoro::Task<MessagePage> page(QUuid conversationID, std::optional<QUuid> parentMessageID,
        std::optional<Timestamp> before, int limit, std::stop_token stopToken = {});

    std::shared_ptr<SupabaseChatClient> m_client;
    SupabaseRealtimeEventStream m_realtimeEventStream;
    ConversationFallbackPollingPolicy m_fallbackPollingPolicy;
    std::shared_ptr<Clock> m_clock;
    ApplicationActivePredicate m_isApplicationActive;
};

} // namespace kavlo
