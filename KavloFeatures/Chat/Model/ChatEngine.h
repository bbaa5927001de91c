#pragma once
//! The application model's chat side: conversations, loaded timelines and threads, live events
//! applied in batches, optimistic sends, read state and access recovery.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/ConversationEvent.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/MessageDeliveryState.h"
#include "KavloCore/Domain/MessagePage.h"
#include "KavloFeatures/Chat/Model/ChatEngineDurations.h"
#include "KavloFeatures/Chat/Model/ChatEngineHost.h"
#include "KavloFeatures/Chat/Model/ConversationEventBatcher.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Chat/Model/ConversationPaginationState.h"
#include "KavloFeatures/Chat/Model/MessageTimeline.h"
#include "KavloFeatures/Chat/Model/PendingMessageSend.h"
#include "KavloFeatures/Shared/LiveUpdatesStream.h"
#include "KavloFeatures/Shared/LiveUpdatesSubscription.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace kavlo {

//! What a workspace snapshot brings to the chat side.
struct ChatWorkspaceSnapshot {
    QUuid workspaceID;
    QList<Conversation> conversations;
    //! The first pages fetched with the snapshot; a conversation listed here counts as loaded.
    QHash<QUuid, QList<Message>> messagesByConversation;
    QHash<QUuid, ConversationPaginationState> paginationByConversation;
};

// Everything runs on the main thread. Operations that change observable state do so inside one
// change scope: views hear of the conversation list once (through `conversations()`) and of each
// touched timeline, thread or state once, when the outermost operation ends.
//
// Timelines are `MessageTimeline`s: an id index, binary placement and cheap inserts at both ends,
// so neither an event nor a page costs time in proportion to what is already loaded.
class ChatEngine final : public QObject {
    Q_OBJECT

public:
    ChatEngine(ChatEngineHost &host, Clock &clock, ChatEngineDurations durations = {}, QObject *parent = nullptr);
    ~ChatEngine() override;

    // Installing and clearing (the model's workspace apply and clear).
    //! Replaces the chat state with a snapshot's. Reinstalling the open workspace keeps the sends
    //! still running or failed, with their rows and delivery states, in conversations the snapshot
    //! still lists.
    void installWorkspace(ChatWorkspaceSnapshot snapshot);
    //! Empties every per-workspace state and stops the conversation stream.
    void clearWorkspace();
    //! (Re)starts the workspace's conversation stream, dropping the events queued by the last one.
    void startLiveUpdates(const QUuid &workspaceID);
    //! Stops the conversation stream and drops the events not yet applied.
    void stopLiveUpdates();

    // Conversations.
    [[nodiscard]] ConversationListModel *conversations() const noexcept { return m_conversations; }
    void sortConversationsByActivity();
    void upsertConversationLocally(const Conversation &conversation, bool shouldSortConversations);
    void removeConversationLocally(const QUuid &conversationID);

    // Timelines, pages and threads.
    [[nodiscard]] const MessageTimeline *messages(const QUuid &conversationID) const;
    [[nodiscard]] QList<Message> messagesByConversation(const QUuid &conversationID) const;
    [[nodiscard]] bool isFirstPageLoaded(const QUuid &conversationID) const;
    //! A conversation created here (a new channel) is loaded and empty: its messages are set to
    //! none (replacing any held) and its paging to the empty state.
    void markConversationLoaded(const QUuid &conversationID);
    //! Merges a fetched first page into what is held (the page's copies win) and marks the
    //! conversation loaded; a conversation no longer listed is left alone.
    void mergeFirstPage(const QUuid &conversationID, const MessagePage &page);
    [[nodiscard]] ConversationPaginationState messagePagination(const QUuid &conversationID) const;
    [[nodiscard]] ConversationPaginationState threadPagination(const QUuid &rootMessageID) const;
    [[nodiscard]] const MessageTimeline *threadMessages(const QUuid &rootMessageID) const;
    [[nodiscard]] std::optional<QUuid> activeThreadRootMessageID() const { return m_activeThreadRootMessageID; }
    [[nodiscard]] QSet<QUuid> unreadThreadReplyRootMessageIDs(const QUuid &conversationID) const;
    //! Replies held in the conversation's timeline per root (the reply-count index).
    [[nodiscard]] QHash<QUuid, qint64> threadReplyCountByConversation(const QUuid &conversationID) const;
    [[nodiscard]] qint64 mergeMessagesInvocationCount() const noexcept { return m_mergeMessagesInvocationCount; }
    //! Whether page loads, sends, read marks or access checks started here are still running.
    [[nodiscard]] bool hasRunningTasks() const { return m_tasks.activeTaskCount() > 0; }

    void loadOlderMessages();
    void loadOlderMessages(const QUuid &conversationID);
    void hydrateConversationMessagesIfNeeded(const QUuid &conversationID);
    void openThread(const QUuid &rootMessageID);
    void closeThread();
    void clearUnreadThreadReplyIndicator(const QUuid &rootMessageID, const QUuid &conversationID);
    void hydrateThreadMessagesIfNeeded(const QUuid &rootMessageID);
    void loadOlderThreadMessages();
    //! Puts a looked-up message (a task's source) into its timeline or thread; cursors stay.
    void insertLookedUpMessage(const Message &message);

    // Events.
    void enqueueConversationEvent(ConversationEvent event);
    void flushPendingConversationEvents();
    void applyConversationEvents(const QList<ConversationEvent> &events);
    void applyConversationEvent(const ConversationEvent &event, bool shouldSortConversations);
    [[nodiscard]] const QList<ConversationEvent> &pendingConversationEvents() const;
    [[nodiscard]] qint64 stateApplyBatchCount() const;
    [[nodiscard]] QHash<QUuid, Timestamp> typingExpirations(const QUuid &conversationID) const;
    void applyTypingStateChange(
        const QUuid &conversationID, const QUuid &userID, bool isTyping, std::optional<Timestamp> expiresAt);

    // Sending.
    //! Shows a composed message at once and starts its send. Does nothing outside the ready phase,
    //! without a workspace, a signed-in user or a selected listed conversation, or when the trimmed
    //! body and the staged files are both empty. Returns the local message id when it sent.
    std::optional<QUuid> sendComposedMessage(
        const QString &body, QList<PendingComposerAttachmentDraft> stagedFiles, QList<QUuid> mentionedUserIDs);
    void appendPendingMessage(const Message &message, const MessageDraft &draft, const QUuid &workspaceID,
        const QList<PendingComposerAttachmentDraft> &attachmentUploadDrafts, const QUuid &authorID);
    void sendPendingMessage(const QUuid &localMessageID);
    //! Sends a failed row again; a row still sending is left alone.
    void retrySendMessage(const QUuid &localMessageID);
    [[nodiscard]] std::optional<QUuid> conversationID(const QUuid &containingMessageID) const;
    [[nodiscard]] const QHash<QUuid, MessageDeliveryState> &messageDeliveryStates() const noexcept
    {
        return m_messageDeliveryStates;
    }
    [[nodiscard]] const QHash<QUuid, PendingMessageSend> &pendingMessageSends() const noexcept
    {
        return m_pendingMessageSends;
    }
    //! The send task's race: uploads and send against the timer. The loser is cancelled (which
    //! aborts its upload or request) and awaited before the outcome is returned or thrown; a
    //! stored message the cancelled send still returns is the outcome.
    QCoro::Task<Message> sendMessageWithTimeout(PendingMessageSend send);

    // Read state.
    void markConversationReadLocally(const QUuid &conversationID);
    void syncConversationReadState(const QUuid &conversationID, bool shouldShowToast);
    [[nodiscard]] bool shouldIgnoreStaleReadStateUpdate(const Conversation &conversation, qint64 incomingUnreadCount,
        std::optional<Timestamp> incomingLastReadAt) const;
    [[nodiscard]] const QSet<QUuid> &readStateSyncSuppressedConversationIDs() const noexcept
    {
        return m_readStateSyncSuppressedConversationIDs;
    }

    // Access recovery.
    void refreshConversationAccessIfNeeded(const QUuid &conversationID);
    void handleConversationAccessDenied(const QUuid &conversationID, bool shouldShowToast);

    // Live updates of the conversation stream.
    [[nodiscard]] const std::optional<QString> &liveUpdatesPauseDetail() const;
    //! The Retry action of the paused banner.
    void retryChatLiveUpdates();

    // Render invalidation: ids whose rendered rows are stale.
    [[nodiscard]] const QSet<QUuid> &dirtyConversationRenderConversationIDs() const noexcept
    {
        return m_dirtyConversationRenderConversationIDs;
    }
    [[nodiscard]] const QSet<QUuid> &dirtyThreadRenderRootMessageIDs() const noexcept
    {
        return m_dirtyThreadRenderRootMessageIDs;
    }
    //! Every listed conversation and held thread renders again (members' names or avatars changed,
    //! or a workspace was installed).
    void markAllConversationRenderStateDirty();
    //! The renderer took the marks.
    void takeDirtyRenderMarks(QSet<QUuid> *conversationIDs, QSet<QUuid> *threadRootIDs);

signals:
    void messagesChanged(const QUuid &conversationID);
    void threadMessagesChanged(const QUuid &rootMessageID);
    void messagePaginationChanged(const QUuid &conversationID);
    void threadPaginationChanged(const QUuid &rootMessageID);
    void activeThreadRootMessageIDChanged();
    void unreadThreadRepliesChanged(const QUuid &conversationID);
    void messageDeliveryStatesChanged();
    void typingExpirationsChanged(const QUuid &conversationID);
    void liveUpdatesPauseDetailChanged();
    void renderStateInvalidated();

private:
    void beginChange() { ++m_changeDepth; }
    void endChange();

    // Opens a change scope for the duration of one operation; nested scopes join the outer one.
    class ChangeScope final {
    public:
        explicit ChangeScope(ChatEngine &engine)
            : m_engine(engine)
        {
            m_engine.beginChange();
        }
        ChangeScope(const ChangeScope &) = delete;
        ChangeScope &operator=(const ChangeScope &) = delete;
        ~ChangeScope() { m_engine.endChange(); }

    private:
        ChatEngine &m_engine;
    };

    // Installing and clearing.
    //! Drops every per-conversation and per-thread state of the installed workspace (paging, the
    //! open thread, unread replies, typing, read-state and access bookkeeping, render marks),
    //! noting what views held, and moves the workspace generation on. Timelines, sends and delivery
    //! states are the caller's: installing keeps some of them, clearing drops them all.
    void resetPerConversationState();

    // Marks (collected for the end of the change scope).
    void markConversationDirty(const QUuid &conversationID);
    void markThreadDirty(const QUuid &rootMessageID);
    void noteMessagesChanged(const QUuid &conversationID);
    void noteThreadMessagesChanged(const QUuid &rootMessageID);
    void setMessagePagination(const QUuid &conversationID, const ConversationPaginationState &state);
    void setThreadPagination(const QUuid &rootMessageID, const ConversationPaginationState &state);
    void setDeliveryState(const QUuid &messageID, std::optional<MessageDeliveryState> state);

    // Event rules.
    void applyConversationUpserted(const Conversation &conversation, bool shouldSortConversations);
    void applyMessageCreated(const Message &message, bool shouldSortConversations);
    void applyMessageUpdated(const Message &message);
    void applyReadStateUpdated(const QUuid &conversationID, qint64 unreadCount, std::optional<Timestamp> lastReadAt);
    void incrementThreadReplyCount(const QUuid &rootMessageID, const QUuid &conversationID);
    void upsertThreadMessageLocally(const Message &message, const QUuid &rootMessageID);
    void markUnreadThreadReplyIndicator(const QUuid &rootMessageID, const QUuid &conversationID);
    void upsertMessageLocally(const Message &message, const QUuid &conversationID);
    void refreshThreadReplyCountLocally(const QUuid &rootMessageID, const QUuid &conversationID);
    void scheduleTypingExpiryCleanup(const QUuid &conversationID);
    void countMerge();

    // Pages.
    // Each load carries the install generation it was asked under; a result that comes back after
    // the workspace was installed again or cleared belongs to lists and cursors that are gone, and
    // is dropped whole (the in-flight marks and loading flags it would clear are the new ones).
    //! One page of a conversation's timeline, or of a thread when `rootMessageID` is set: the first
    //! (no cursor) or the next older one (from the cursor the loaded pages left, set on start).
    struct PageLoad {
        QUuid conversationID;
        std::optional<QUuid> rootMessageID;
        std::optional<Timestamp> cursor;
        bool isFirstPage = false;
        //! When the read began, in `m_arrivalSequence`'s order.
        quint64 beganAt = 0;
    };
    void startPageLoad(PageLoad load);
    QCoro::Task<void> runPageLoad(PageLoad load, quint64 generation);
    [[nodiscard]] ConversationPaginationState pagination(const PageLoad &load) const;
    void setPagination(const PageLoad &load, const ConversationPaginationState &state);

    // Sending.
    //! How one attempt ended: the stored message (with a notice when the backend stored it without
    //! some of what belongs to it), or the error and whether the backend may have stored it anyway.
    struct SendResult {
        std::optional<Message> message;
        std::optional<QString> incompleteNotice;
        std::exception_ptr error;
        bool mayBeStored = false;
    };
    //! Uploads the staged files (given the time they take: the upload service ends a transfer that
    //! stalls), then races the message's own write against the send's timer.
    QCoro::Task<SendResult> raceSend(PendingMessageSend send, std::stop_token stop = {});
    QCoro::Task<void> runSend(PendingMessageSend send, std::stop_token stop);
    //! The running attempt of the send uploaded its files as `attachments`: a stored copy of the
    //! message carries these, as the upload service named and stored them.
    void noteUploadedAttachments(const QUuid &localMessageID, const QList<MessageAttachment> &attachments);
    void integrateSentMessage(const Message &message, const QUuid &conversationID, bool shouldAdjustThreadReplyState);
    void handleSendSuccess(const QUuid &localMessageID, const Message &deliveredMessage);
    //! `mayBeStored`: the attempt can have stored the message although no answer says so (see
    //! `isSendOutcomeUnknown`); its copy is then awaited like a running send's.
    void handleSendFailure(const QUuid &localMessageID, const std::exception_ptr &error, bool mayBeStored);
    void replaceMessage(const QUuid &conversationID, const QUuid &replacingID, const Message &message);
    void replaceThreadMessage(const QUuid &rootMessageID, const QUuid &replacingID, const Message &message);
    //! Drops send records; their files are deleted now unless their send is still running (it
    //! deletes them itself when it ends and finds its record gone).
    void dropPendingSends(const QList<QUuid> &localMessageIDs, QList<PendingComposerAttachmentDraft> alsoDelete);
    //! Cancels the reads and wake-ups scheduled for the sends of a workspace no longer open.
    void forgetSendFollowUps();
    //! Cancels those no send needs any more: a read of a message no longer unclaimed, a wake-up of
    //! a row no longer held back, a settling read of a scope whose sends await no copy.
    void pruneSendFollowUps();
    //! Delivers a send: its record and files go, its row becomes the stored message. Leaves the
    //! other sends' claims to the caller.
    void completeSend(const QUuid &localMessageID, const Message &deliveredMessage);
    //! Whether a message arriving now could be the stored copy of the send: one attempt is running,
    //! or one ended without an answer that says what became of it, so the backend may hold it.
    [[nodiscard]] bool awaitsStoredCopy(const QUuid &localMessageID) const;
    //! Whether `message`, arrived at `arrivedAt`, is the send's stored copy as far as can be told.
    enum class CopyMatch {
        no,
        //! Its mentions and attachments are still being read; all else fits.
        perhaps,
        yes,
    };
    //! The send awaits a copy and shows no stand-in; the message arrived after the attempt began,
    //! was stored after every message held then (the backend's order), is by the send's author in
    //! its conversation, and carries what it sent.
    [[nodiscard]] CopyMatch storedCopyMatch(
        const QUuid &localMessageID, const Message &message, quint64 arrivedAt) const;
    //! The message with that id as the conversation's timeline holds it, or, for a reply loaded
    //! only in its thread, as the thread does; null when neither holds it.
    [[nodiscard]] const Message *heldMessage(
        const QUuid &conversationID, const QUuid &messageID, const std::optional<QUuid> &rootMessageID) const;
    //! Whether some send of the conversation awaits a stored copy.
    [[nodiscard]] bool awaitsStoredCopyIn(const QUuid &conversationID) const;
    //! Every path that brings a stored own message into view (the change stream, a workspace load,
    //! a first, older or thread page, a single read) offers it here while sends of its conversation
    //! await their stored copies. A message held before is no news: only those the timeline (and,
    //! for a reply, its thread) did not hold are offered. They are held as unclaimed until a send
    //! claims them or none awaits.
    void offerOwnMessages(const QUuid &conversationID, const QList<Message> &messages);
    //! The own messages among `incoming` that the conversation's timeline (and, for a reply, the
    //! open thread) does not hold yet; empty at once when no send of the conversation awaits a copy.
    [[nodiscard]] QList<Message> unheldOwnMessages(const QUuid &conversationID, const QList<Message> &incoming) const;
    //! Pairs unclaimed own messages of a conversation with the sends they are the copies of. A
    //! message is claimed when it can belong to one awaiting send alone and that send has no other
    //! unclaimed message it could be; or when every send it could belong to carries the same
    //! message and none of them still runs: identical sends and identical copies pair in order.
    //! A running send shows its copy in its row until its own answer decides; a send whose attempt
    //! ended without an answer is delivered as its copy. A send that has ended without an answer
    //! does not offer Retry while an unclaimed message may still prove to be its copy (its
    //! attachments are still being read, or a running send may claim it).
    void claimStoredCopies(const QUuid &conversationID);
    //! Reads an unclaimed own message again, after a wait that grows with each try, while a send
    //! that ended without an answer may be it but its attachments or mentions could not be read.
    //! Nothing else need ever bring them: the change stream reads again only what it reported
    //! itself, so without this such a send would show as sending until the next reload.
    //! No read is scheduled past `until`: the last comes then, and whatever it finds still ends
    //! the send it proves to be.
    void rereadUnknownDecorations(const QUuid &conversationID, const QUuid &messageID, Timestamp until);
    QCoro::Task<void> runDecorationReread(QUuid conversationID, QUuid messageID, std::chrono::microseconds wait,
        quint64 ticket, QUuid workspaceID, std::stop_token stop);
    //! Whether the send's row holds back Retry now: its attempt ended without an answer, and the
    //! wait for a copy that may prove it stored has not run out (`copyHoldBack`).
    [[nodiscard]] bool mayHoldBackRetry(const QUuid &localMessageID) const;
    //! Looks at the send's row again when its hold-back runs out, so that it shows Retry then.
    void scheduleHoldBackEnd(const QUuid &localMessageID, Timestamp at);
    QCoro::Task<void> runHoldBackEnd(QUuid localMessageID, QUuid conversationID, std::chrono::microseconds wait,
        quint64 ticket, QUuid workspaceID, std::stop_token stop);

    // Settling a send whose attempt ended without an answer. The backend stored the message or it
    // did not; a read of where its copy would be (the conversation's newest page, or its thread's)
    // that began after the attempt ended tells which. Until such a read, a message arriving may be
    // the send's copy; after one that does not hold it, no later message is.
    //! Where a send's copy would be: its conversation, and its thread's root for a reply.
    using SettleScope = std::pair<QUuid, QUuid>;
    [[nodiscard]] static SettleScope settleScope(const PendingMessageSend &send);
    //! Whether a send of the scope awaits a copy that no read has yet ruled out.
    [[nodiscard]] bool awaitsSettlingRead(const SettleScope &scope) const;
    //! Reads the scope's newest page after a wait that grows with each failed read.
    void scheduleSettlingRead(const SettleScope &scope);
    QCoro::Task<void> runSettlingRead(
        SettleScope scope, std::chrono::microseconds wait, quint64 ticket, QUuid workspaceID, std::stop_token stop);
    //! What a newest page of the scope, read from `beganAt` on, tells the sends whose attempts ended
    //! before: the copy of each it holds has been offered; each it shows was not stored (the page
    //! reaches back past where its copy would be, and holds no message that may still prove to be
    //! it) no longer awaits one.
    void settleSendsByRead(const SettleScope &scope, quint64 beganAt, const MessagePage &page);
    //! The running send no longer shows `standIn`: the message stays as a row of its own, unclaimed.
    void releaseStandIn(const QUuid &localMessageID);
    //! Puts the send's optimistic row back into its timeline (and its open thread).
    void restoreLocalRow(const QUuid &localMessageID);
    //! Stored messages seen move the backend's order on: a copy of a send is stored after every
    //! message held when the send's attempt began.
    void noteStoredMessage(const Message &message);
    void noteStoredMessages(const QList<Message> &messages);
    //! `incoming` as it is to be held: a message whose mentions and attachments could not be read
    //! keeps those of the copy already held (in the conversation's timeline or the open thread).
    [[nodiscard]] Message withHeldDecorations(Message incoming) const;
    [[nodiscard]] QList<Message> withHeldDecorations(QList<Message> incoming) const;

    // Read state and access.
    QCoro::Task<void> runReadStateSync(QUuid conversationID, QUuid userID, bool shouldShowToast);
    void handleConversationReadStateFailure(
        const std::exception_ptr &error, const QUuid &conversationID, bool shouldShowToast);
    [[nodiscard]] std::optional<QUuid> workspaceID(const QUuid &conversationID) const;
    QCoro::Task<void> runAccessRefresh(QUuid workspaceID, QUuid conversationID, quint64 generation);
    QCoro::Task<void> runAccessRecoveryReload(QUuid conversationID);

    [[nodiscard]] bool isSelected(const QUuid &conversationID) const;
    [[nodiscard]] bool isOwn(const Message &message) const;
    [[nodiscard]] LiveUpdatesSubscription<ConversationEvent> &chatSubscription() { return *m_chatSubscription; }

    ChatEngineHost &m_host;
    Clock &m_clock;
    ChatEngineDurations m_durations;
    ConversationListModel *m_conversations;

    std::optional<QUuid> m_installedWorkspaceID;
    //! Moves with every install and clear: work started before compares it to drop its result.
    quint64 m_workspaceGeneration = 0;
    QHash<QUuid, MessageTimeline> m_messagesByConversation;
    QSet<QUuid> m_firstPageLoadedConversationIDs;
    QHash<QUuid, ConversationPaginationState> m_messagePaginationByConversation;
    std::optional<QUuid> m_activeThreadRootMessageID;
    QHash<QUuid, MessageTimeline> m_threadMessagesByRootMessageID;
    QHash<QUuid, ConversationPaginationState> m_threadPaginationByRootMessageID;
    QHash<QUuid, QSet<QUuid>> m_unreadThreadReplyRootMessageIDsByConversation;
    QSet<QUuid> m_inFlightConversationHydrationIDs;
    QSet<QUuid> m_inFlightThreadHydrationRootMessageIDs;
    qint64 m_mergeMessagesInvocationCount = 0;

    QHash<QUuid, Timestamp> m_lastKnownConversationActivityByID;
    QHash<QUuid, Timestamp> m_authoritativeUnreadCoverageByConversation;
    QHash<QUuid, QHash<QUuid, Timestamp>> m_typingExpirationsByConversation;
    QHash<QUuid, TaskHandle> m_typingExpiryTaskByConversation;

    QHash<QUuid, PendingMessageSend> m_pendingMessageSends;
    QHash<QUuid, MessageDeliveryState> m_messageDeliveryStates;
    QSet<QUuid> m_runningSendIDs;
    //! What the engine knows of each recorded send beyond its record, per local id. Arrivals are
    //! ordered by `m_arrivalSequence`, which counts send attempts and own messages as they happen
    //! here: neither the client's clock nor the server's dates decide what belongs to which send.
    struct SendProgress {
        explicit SendProgress(Message row)
            : localRow(std::move(row))
        {
        }
        Message localRow; // the optimistic row, put back when a stand-in turns out to be another message
        //! Only a message arriving after this can be the send's stored copy: the start of its first
        //! attempt, or of a retry when no earlier attempt can have stored it.
        quint64 awaitsCopySince = 0;
        //! The backend's order: a copy is stored after the newest stored message held when the first
        //! attempt that may have stored it began (see `awaitsCopySince`).
        std::optional<Timestamp> storedAfter;
        //! An attempt ended without an answer that says what became of it: the backend may have
        //! stored the message, and its copy can still arrive although no answer will. A read that
        //! began after the attempt ended and does not hold the copy ends that.
        bool mayBeStored = false;
        //! The last attempt's failure text, shown (with Retry) once nothing may still be its copy.
        std::optional<QString> failure;
        //! When the last attempt ended, in `m_arrivalSequence`'s order (0 while none has), and until
        //! when its row may hold back Retry for a copy still to be told apart.
        quint64 endedAt = 0;
        std::optional<Timestamp> holdBackUntil;
        //! The attachments a copy of the message carries, as the upload service stored them: one
        //! list per attempt that may have stored it, and the running attempt's once its files are up.
        QList<QList<MessageAttachment>> storableAttachments;
        std::optional<QList<MessageAttachment>> runningAttachments;
        //! The stored message shown in the row's place while the running attempt's answer is
        //! awaited, and when that message arrived.
        std::optional<QUuid> standIn;
        quint64 standInArrivedAt = 0;
    };
    QHash<QUuid, SendProgress> m_sendProgress;
    //! Own messages that arrived while sends of their conversation awaited stored copies and that
    //! no send has claimed yet, with their conversation, thread and arrival.
    struct UnclaimedMessage {
        QUuid conversationID;
        quint64 arrivedAt = 0;
        std::optional<QUuid> rootMessageID;
    };
    QHash<QUuid, UnclaimedMessage> m_unclaimedOwnMessages;
    //! The unclaimed messages read again for their decorations: the tries made so far, and which
    //! have a read waiting or running (with the ticket of the task that does it).
    //! A task that follows a send up, and its ticket: the task acts only while the ticket it was
    //! started with is still the one scheduled.
    struct FollowUp {
        quint64 ticket = 0;
        TaskHandle task;
    };
    QHash<QUuid, int> m_decorationRereadTries;
    QHash<QUuid, FollowUp> m_scheduledDecorationRereads;
    //! Sends whose row is looked at again when its hold-back runs out.
    QHash<QUuid, FollowUp> m_scheduledHoldBackEnds;
    //! The scopes with a settling read waiting or running, and the failed reads of each so far.
    QHash<SettleScope, FollowUp> m_scheduledSettlingReads;
    QHash<SettleScope, int> m_settlingReadTries;
    quint64 m_nextTicket = 0;
    quint64 m_arrivalSequence = 0;
    //! The newest creation time of a stored message held so far (the backend's clock).
    std::optional<Timestamp> m_newestStoredMessageAt;

    QSet<QUuid> m_inFlightReadStateSyncConversationIDs;
    QSet<QUuid> m_readStateSyncSuppressedConversationIDs;
    QSet<QUuid> m_inFlightConversationAccessRefreshIDs;
    QSet<QUuid> m_accessRecoveryConversationIDs;

    QSet<QUuid> m_dirtyConversationRenderConversationIDs;
    QSet<QUuid> m_dirtyThreadRenderRootMessageIDs;

    // Change scope.
    int m_changeDepth = 0;
    bool m_renderInvalidated = false;
    bool m_activeThreadChanged = false;
    bool m_deliveryStatesChanged = false;
    QSet<QUuid> m_changedTimelines;
    QSet<QUuid> m_changedThreads;
    QSet<QUuid> m_changedPaginations;
    QSet<QUuid> m_changedThreadPaginations;
    QSet<QUuid> m_changedUnreadThreadReplies;
    QSet<QUuid> m_changedTyping;

    ConversationEventBatcher m_batcher;
    std::unique_ptr<LiveUpdatesSubscription<ConversationEvent>> m_chatSubscription;
    // Last: its destructor cancels the tasks while everything above still exists.
    TaskScope m_tasks;
};

} // namespace kavlo
