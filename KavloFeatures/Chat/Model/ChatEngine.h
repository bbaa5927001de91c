#pragma once
//! The application model's chat side: conversations, loaded timelines and threads, live events
//! applied in batches, optimistic sends, read state and access recovery.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/ConversationEvent.h"
#include "KavloCore/Domain/ConversationStreamBaseline.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/MessageDeliveryState.h"
#include "KavloCore/Domain/MessagePage.h"
#include "KavloCore/Domain/MessageVersionOrder.h"
#include "KavloFeatures/Chat/Model/BackendClockBound.h"
#include "KavloFeatures/Chat/Model/ChatEngineDurations.h"
#include "KavloFeatures/Chat/Model/ChatEngineHost.h"
#include "KavloFeatures/Chat/Model/ConversationEventBatcher.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Chat/Model/ConversationPaginationState.h"
#include "KavloFeatures/Chat/Model/GivenBackendTimes.h"
#include "KavloFeatures/Chat/Model/MessageTimeline.h"
#include "KavloFeatures/Chat/Model/PendingMessageSend.h"
#include "KavloFeatures/Shared/LiveUpdatesStream.h"
#include "KavloFeatures/Shared/LiveUpdatesSubscription.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <limits>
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
    //! When the reads of its pages began (`ChatEngine::readBegins`): a copy they read of a message
    //! held from before then is what the backend holds now, whatever its stamp. Absent: unknown.
    std::optional<quint64> readBegan;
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
    //! Replaces the chat state with a snapshot's. Reinstalling the open workspace keeps, in the
    //! conversations still listed, the running or failed sends (rows, delivery states) and the stored
    //! messages held since the baseline floor that its pages lack (committed after their page's read).
    void installWorkspace(ChatWorkspaceSnapshot snapshot);
    //! Empties every per-workspace state and stops the conversation stream.
    void clearWorkspace();
    //! (Re)starts the workspace's conversation stream, dropping the events queued by the last one. It
    //! reads what came since the consumer last held everything (the snapshot's time, moved on in touch).
    void startLiveUpdates(const QUuid &workspaceID);
    //! What a stream opened now begins from; none before a snapshot is installed.
    [[nodiscard]] std::optional<ConversationStreamBaseline> liveUpdatesBaseline() const;
    //! Stops the conversation stream and drops the events not yet applied.
    void stopLiveUpdates();
    //! A read of the backend begins now whose pages a snapshot will bring: its
    //! `ChatWorkspaceSnapshot::readBegan`.
    [[nodiscard]] quint64 readBegins() { return readStartsNow().order; }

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
    //! Sends a failed row again; a row still sending is left alone. While an attempt of the send
    //! may have been stored unseen, the row shows as sending and nothing is written until a read of
    //! where its copy would be has ruled every such attempt out: that read goes out the settling
    //! read's usual wait after the last attempt ended (at once when that has passed), also while
    //! reads wait for the backend, and no sooner when another send's read is out or due sooner. A
    //! copy it finds ends the send; a read that fails, or a settling that outlasts the send's timer,
    //! shows the row failed again with nothing written.
    void retrySendMessage(const QUuid &localMessageID);
    //! The most pages (of `messagePageSize` messages) a read that settles a send reads to reach back
    //! past the send's write: its conversation's or thread's newest page and the older ones after
    //! it. Past them the send is judged by what those pages held.
    static constexpr int settlingReadPageLimit = 4;
    //! The settling reads of one conversation or thread that may fail in a row (2, 4, 8, 16, 32 and
    //! 60 s apart) before the next waits for the backend to be reached again: a request of any of
    //! its services answered with a success status (`noteBackendReached`), or the change stream's
    //! word that it is in touch. A failed read never judges a send: its attempts stay unsettled, and
    //! a copy that arrives meanwhile still ends it.
    static constexpr int settlingReadFailureLimit = 6;
    //! The longest wait between two settling reads of one place while they keep failing.
    static constexpr std::chrono::minutes settlingReadLongestWait { 15 };
    //! The backend stamps a row with its transaction's start and shows it once the transaction
    //! commits, seconds later on a busy backend: a read of where an attempt's copy would be that
    //! began meanwhile misses the copy, and may rule the attempt out. A message such a read did not
    //! hold is still the attempt's copy (a late commit) when it was stamped no later than this after
    //! the read began, as far as the backend's times tell (`BackendClockBound::atLeast` at the read's
    //! start, with all the engine has learned since, the message's own time among it); one stamped
    //! later is another message. So a late copy that comes within this of the read is always known,
    //! and one that comes later is known once the engine has a time of the backend's newer than the
    //! read; and a message with the same words posted elsewhere within this after the read may be
    //! taken for the copy.
    static constexpr std::chrono::minutes lateCommitWindow { 1 };
    //! How long a settling read waits after `failedInARow` reads of its place failed in a row, and
    //! no read of it was answered since: 2 s before the first, twice as long after each failure up
    //! to a minute for the first `settlingReadFailureLimit`; past them two minutes, doubling up to
    //! `settlingReadLongestWait`, each read only once the backend was reached since the last
    //! failure. Only an answered read of the place starts it over. So while the backend answers
    //! its reads with errors, whatever else it answers and however long the stream lives, the
    //! settling reads of one conversation or thread that fail are six in the first 122 s after the
    //! send ended, then at most one after another 2, 4 and 8 minutes and one every 15 minutes:
    //! eleven in the first hour, four in each hour after it; with nothing answered, six in all. A
    //! Retry's own read (see `retrySendMessage`) does not wait for them.
    [[nodiscard]] static std::chrono::microseconds settlingReadWait(int failedInARow);
    //! The backend answered a request (see `ChatEngineHost::backendReachability`): settling reads
    //! waiting for that go on, after their wait, and read marks that failed are sent again.
    void noteBackendReached();
    [[nodiscard]] std::optional<QUuid> conversationID(const QUuid &containingMessageID) const;
    [[nodiscard]] const QHash<QUuid, MessageDeliveryState> &messageDeliveryStates() const noexcept
    {
        return m_messageDeliveryStates;
    }
    [[nodiscard]] const QHash<QUuid, PendingMessageSend> &pendingMessageSends() const noexcept
    {
        return m_pendingMessageSends;
    }
    //! Whether an attempt of the send is under way: its files going up, or its write out. A row
    //! that shows as sending otherwise waits (a Retry for its read, or a held-back row).
    [[nodiscard]] bool isSendUnderWay(const QUuid &localMessageID) const
    {
        return m_runningSendIDs.contains(localMessageID);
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
    //! What an install keeps of what was held: the sends that survive it (same workspace, a
    //! conversation still listed) with their rows and delivery states, and, reinstalling the open
    //! workspace, the own messages of its pages no list held and the stored messages held since the
    //! baseline's `floor` that its pages lack.
    struct KeptThroughInstall {
        QHash<QUuid, PendingMessageSend> sends;
        QList<QUuid> droppedSends;
        QHash<QUuid, Message> rows;
        QHash<QUuid, MessageDeliveryState> states;
        QHash<QUuid, QList<Message>> unheldBySnapshot;
        QList<Message> carried;
    };
    //! Decided while the views' lists still stand; the snapshot's pages take the copies to hold.
    [[nodiscard]] KeptThroughInstall keptThroughInstall(
        ChatWorkspaceSnapshot &snapshot, bool sameWorkspace, const QSet<QUuid> &listed, Timestamp floor) const;
    void installTimelines(const ChatWorkspaceSnapshot &snapshot, const KeptThroughInstall &kept);
    //! The teammates' messages stored after `readThrough` that the snapshot's page of the
    //! conversation and its held timeline hold: what a read mark up to then leaves unread. Absent
    //! when the snapshot has no page of it, or its page stops short of that time.
    [[nodiscard]] std::optional<qint64> unreadAfterReadMark(
        const QUuid &conversationID, Timestamp readThrough, const ChatWorkspaceSnapshot &snapshot) const;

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
    //! Moves `m_liveUpdatesSince` on to the newest backend time delivered in touch, within the clock.
    void advanceLiveUpdatesSince(const QList<ConversationEvent> &events);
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
    //! When a read began: in `m_arrivalSequence`'s order (what arrived before it), and on the steady
    //! clock (how long after a send's attempt ended: see `readWaitedFor`).
    struct ReadStart {
        quint64 order = 0;
        Clock::SteadyTime time {};
    };
    //! A read begins now.
    [[nodiscard]] ReadStart readStartsNow();
    //! One page of a conversation's timeline, or of a thread when `rootMessageID` is set: the first
    //! (no cursor) or the next older one (from the cursor the loaded pages left, set on start).
    struct PageLoad {
        QUuid conversationID;
        std::optional<QUuid> rootMessageID;
        std::optional<Timestamp> cursor;
        bool isFirstPage = false;
        ReadStart began {};
    };
    void startPageLoad(PageLoad load);
    QCoro::Task<void> runPageLoad(PageLoad load, quint64 generation);
    [[nodiscard]] ConversationPaginationState pagination(const PageLoad &load) const;
    void setPagination(const PageLoad &load, const ConversationPaginationState &state);

    // Sending. A send's life is one state machine, written down at the top of ChatEngineSend.cpp:
    // the handlers below record what happened to a send, and `reconcileSends` alone decides what
    // follows from it.
    //! How one attempt ended: the stored message (with a notice when the backend stored it without
    //! some of what belongs to it), or the error and whether the backend may have stored it anyway;
    //! or nothing at all when the send ended while its files went up, so that no write went out.
    struct SendResult {
        std::optional<Message> message;
        std::optional<QString> incompleteNotice;
        std::exception_ptr error;
        bool mayBeStored = false;
        bool wroteNothing = false;
    };
    //! Uploads the staged files (given the time they take: the upload service ends a transfer that
    //! stalls), then races the message's own write against the send's timer. For a recorded send the
    //! write goes out only while the send still awaits it (`beginWrite`).
    QCoro::Task<SendResult> raceSend(PendingMessageSend send, bool recorded, std::stop_token stop = {});
    QCoro::Task<void> runSend(PendingMessageSend send, std::stop_token stop);
    //! The running attempt's files are up, as `uploaded`: its write goes out now, unless the send
    //! has ended meanwhile (a copy of an earlier attempt proved to be it). Returns whether to write.
    bool beginWrite(const QUuid &localMessageID, const QList<MessageAttachment> &uploaded);
    void integrateSentMessage(const Message &message, const QUuid &conversationID, bool shouldAdjustThreadReplyState);
    void handleSendSuccess(const QUuid &localMessageID, const Message &deliveredMessage);
    //! `mayBeStored`: the attempt can have stored the message although no answer says so (see
    //! `isSendOutcomeUnknown`); it stays unsettled until its copy or a read tells.
    void handleSendFailure(const QUuid &localMessageID, const std::exception_ptr &error, bool mayBeStored);
    void replaceMessage(const QUuid &conversationID, const QUuid &replacingID, const Message &message);
    void replaceThreadMessage(const QUuid &rootMessageID, const QUuid &replacingID, const Message &message);
    //! Drops send records; their files are deleted now unless their send is still running (it
    //! deletes them itself when it ends and finds its record gone).
    void dropPendingSends(const QList<QUuid> &localMessageIDs, QList<PendingComposerAttachmentDraft> alsoDelete);
    //! Cancels the reads and wake-ups scheduled for the sends of a workspace no longer open.
    void forgetSendFollowUps();
    //! Cancels those no send needs any more: a read of a message no longer unclaimed, a wake-up of
    //! a row no longer held back, a settling read of a scope with no attempt left to cover, the timer
    //! of a Retry that no longer waits for its read.
    void pruneSendFollowUps();

    // The state machine.
    //! Where a send's copy would be: its conversation, and its thread's root for a reply.
    using SettleScope = std::pair<QUuid, QUuid>;
    //! One write of a send that went out and may have stored the message.
    struct SendAttempt {
        //! When the write went out (in `m_arrivalSequence`'s order): only a message arriving later
        //! can be its copy.
        quint64 wroteAt = 0;
        //! The same, on the steady clock: its answer's time tells what the backend's clock read then.
        Clock::SteadyTime wroteTime {};
        //! The backend's time when it went out, at least, as the engine had learned it, less
        //! `BackendClockBound::margin` (`BackendClockBound::storedAfter`): a copy of it is stored
        //! after that, and a message stored at or before it never is its copy.
        std::optional<Timestamp> storedAfter;
        //! How many times the backend had given when it went out (`GivenBackendTimes::count`):
        //! a message whose creation time was among them was stored before it, and is not its copy.
        std::uint64_t timesGivenBefore = 0;
        //! Its files, as the upload service stored them: a copy carries these, under the storage
        //! paths the upload wrote.
        QList<MessageAttachment> files;
        //! When it ended without an answer; 0 while its write is out.
        quint64 endedAt = 0;
        //! The same, on the steady clock: a settling read waits from then.
        Clock::SteadyTime endedTime {};
        //! The messages that could be its copy held by the first read of where its copy would be
        //! (its conversation's or thread's newest page) that began no sooner than the settling read's
        //! usual wait after it ended (`readWaitedFor`), whichever send's read it was, and by the older
        //! pages read after it to reach back past `storedAfter`. No other message as new as what
        //! the read reached can be its copy but a late commit, stamped before the read began and
        //! committed after it (`lateCommitWindow`). One older than that stays a candidate until the
        //! read reaches it.
        std::optional<QSet<QUuid>> coveringRead;
        //! When the covering read began, on the steady clock: a message it did not hold is still the
        //! copy when the backend stamped it before then and committed it after (`lateCommitWindow`).
        Clock::SteadyTime coveringReadBegan {};
        //! While the covering read still pages back: the oldest creation time its pages reached, its
        //! own stopping point. Absent once the read reached back past `storedAfter`, found the
        //! scope's oldest message, or read `settlingReadPageLimit` pages of its own; only then does it
        //! rule the attempt out.
        std::optional<Timestamp> coverReachedBack;
        //! The pages of its own the covering read has read so far: its newest page, and each older
        //! page read from its own stopping point. A page read for another attempt from a newer point
        //! adds what it held below this one's, but does not count.
        int coverPages = 0;

        [[nodiscard]] bool isCovered() const { return coveringRead && !coverReachedBack; }
    };
    enum class SendStage {
        uploading, // an attempt reads and uploads the staged files; its write is not out
        writing, // the attempt's write is out
        settling, // a Retry waits for a read to rule the unsettled attempts out; nothing goes out
        ended, // no attempt runs: awaiting a copy while an attempt is unsettled, else not stored
    };
    //! What is known of one recorded send beyond its record.
    struct SendMachine {
        explicit SendMachine(Message row)
            : localRow(std::move(row))
        {
        }
        Message localRow; // the optimistic row, shown again when a stand-in proves to be another message
        SendStage stage = SendStage::uploading;
        std::optional<SendAttempt> writing;
        //! Attempts that ended without an answer and that no copy or read has settled yet.
        QList<SendAttempt> unsettled;
        //! Attempts a read has ruled out: a Retry writes without waiting for them, but a late commit of
        //! one (stamped before that read began, committed after it) still ends the send as its copy.
        QList<SendAttempt> ruledOut;
        //! The last attempt's failure text, shown with Retry once nothing may still be its copy.
        std::optional<QString> failure;
        //! The row may hold back Retry, for a message that may be its copy, until then.
        std::optional<Clock::SteadyTime> holdBackUntil;
        //! While settling: when Retry was pressed (in `m_arrivalSequence`'s order; settled Retries
        //! write in that order), and when the send's timer for its read runs out.
        quint64 retryPressedAt = 0;
        Clock::SteadyTime retryDeadline {};
        //! The stored message shown in the row's place while the write's answer is awaited, and when
        //! that message arrived.
        std::optional<QUuid> standIn;
        quint64 standInArrivedAt = 0;
    };
    enum class CopyMatch {
        no,
        //! Its mentions and attachments are still being read; all else fits.
        perhaps,
        yes,
    };
    //! Whether `message`, arrived at `arrivedAt`, can be the stored copy of one attempt of the send.
    [[nodiscard]] CopyMatch attemptCopyMatch(
        const PendingMessageSend &send, const SendAttempt &attempt, const Message &message, quint64 arrivedAt) const;
    //! Whether a message created at `createdAt` was stored after the attempt's covering read began, by
    //! more than `lateCommitWindow` as far as the backend's times tell: no late commit of the attempt.
    [[nodiscard]] bool isStoredPastLateCommits(const SendAttempt &attempt, Timestamp createdAt) const;
    //! The best match over the send's writing, unsettled and ruled-out attempts; `ofWrite` tells
    //! whether the writing attempt's copy it can be. A send showing a stand-in matches no other
    //! message.
    struct SendCopyMatch {
        CopyMatch match = CopyMatch::no;
        bool ofWrite = false;
    };
    [[nodiscard]] SendCopyMatch sendCopyMatch(
        const QUuid &localMessageID, const Message &message, quint64 arrivedAt) const;
    //! Whether a message arriving now could be the send's copy: its write is out, or an attempt of
    //! it is unsettled or was ruled out by a read (a late commit of it may still come).
    [[nodiscard]] bool awaitsCopy(const QUuid &localMessageID) const;
    [[nodiscard]] bool awaitsCopyIn(const QUuid &conversationID) const;
    //! The message with that id as the conversation's timeline holds it, or, for a reply loaded
    //! only in its thread, as the thread does; null when neither holds it.
    [[nodiscard]] const Message *heldMessage(
        const QUuid &conversationID, const QUuid &messageID, const std::optional<QUuid> &rootMessageID) const;
    //! Every path that brings a stored own message into view (the change stream, a workspace load,
    //! a first, older or thread page, a single read) offers it here while sends of its conversation
    //! await copies. A message held before is no news: only those the timeline (and, for a reply,
    //! its thread) did not hold are offered. They are held as unclaimed until a send claims them or
    //! none awaits.
    void offerOwnMessages(const QUuid &conversationID, const QList<Message> &messages);
    //! The own messages among `incoming` that the conversation's timeline (and, for a reply, the
    //! open thread) does not hold yet; empty at once when no send of the conversation awaits a copy.
    [[nodiscard]] QList<Message> unheldOwnMessages(const QUuid &conversationID, const QList<Message> &incoming) const;
    //! The machine's one decision point, taken after every event that concerns the conversation's
    //! sends, once, as the operation's change scope ends (`decideSends`): rules out the unsettled
    //! attempts a read has shown were not stored, pairs copies with sends, sets each row's state,
    //! and schedules or cancels the reads and wake-ups still needed.
    void reconcileSends(const QUuid &conversationID);
    void decideSends(const QUuid &conversationID);
    // The steps of `decideSends`, in its order.
    //! An unclaimed message out of view (a reload took it out) is still what it was when last seen.
    void refreshUnclaimedMessages(const QUuid &conversationID);
    //! Rules out the unsettled attempts whose covering read holds no message that may be their copy.
    void ruleOutCoveredAttempts(const QUuid &conversationID);
    //! Pairs the unclaimed messages with the sends they are copies of, until none pairs.
    void pairCopiesWithSends(const QUuid &conversationID);
    void writeSettledRetries(const QUuid &conversationID);
    //! Sets what the row of each send with no attempt running shows.
    void showSendRows(const QUuid &conversationID);
    void forgetUnclaimedWhenNoneAwaits(const QUuid &conversationID);
    void scheduleNeededSettlingReads(const QUuid &conversationID);
    //! An unclaimed own message as the pairing weighs it.
    struct Candidate {
        QUuid id;
        Message message;
        quint64 arrivedAt = 0;
    };
    //! The conversation's unclaimed own messages, in message order.
    [[nodiscard]] QList<Candidate> unclaimedCandidates(const QUuid &conversationID) const;
    //! The conversation's recorded sends, in the order of their rows.
    [[nodiscard]] QList<QUuid> sendsIn(const QUuid &conversationID) const;
    //! One message taken for one send's copy: indexes into the candidates and sends paired.
    struct CopyClaim {
        qsizetype send = 0;
        qsizetype candidate = 0;
        //! It is the copy of the write still out, and stands in for the row until the answer.
        bool ofWrite = false;
    };
    //! The claims of the first group of candidates and sends linked by who can be whose that pairs.
    [[nodiscard]] QList<CopyClaim> copyClaims(const QList<Candidate> &candidates, const QList<QUuid> &sends) const;
    //! Sends composed alike that the candidates could each be, paired as many as can: candidate to send.
    [[nodiscard]] QHash<qsizetype, qsizetype> matchAlikeSends(QList<qsizetype> linkedSends,
        const QList<QList<qsizetype>> &takes, const QList<Candidate> &candidates, const QList<QUuid> &sends) const;
    //! Ends a send as `shown`: its own answer (`asAnswer`, which also marks the conversation read
    //! and active as of it) or a copy that proved to be it (which changes nothing else).
    void endSend(const QUuid &localMessageID, const Message &shown, bool asAnswer);
    //! The send shows its own row again; the message that stood in is unclaimed once more.
    void releaseStandIn(const QUuid &localMessageID);
    //! Puts the send's optimistic row back into its timeline (and its open thread).
    void restoreLocalRow(const QUuid &localMessageID);
    //! A read of `scope` begun at `began` brought `page`: a newest page begins the covering read of the
    //! attempts it waited for (`readWaitedFor`) that have none, an older one (read `before` a cursor) goes
    //! on with those that reached back to it; either way the place's failures in a row start over.
    void noteSettlingPage(
        const SettleScope &scope, ReadStart began, std::optional<Timestamp> before, const MessagePage &page);
    //! Whether a read of where an attempt's copy would be, begun at `began`, may rule on it: it began
    //! no sooner than the settling read's usual wait (`settlingReadWait(0)`) after the attempt ended,
    //! so that a copy the backend commits a moment late is in it. A read begun sooner, whichever
    //! send's it is or whatever pulled it forward (another send's Retry), rules on nothing of it.
    [[nodiscard]] static bool readWaitedFor(const SendAttempt &attempt, ReadStart began);
    //! Adds one page to an attempt's covering read.
    void coverAttempt(
        const PendingMessageSend &send, SendAttempt &attempt, const MessagePage &page, std::optional<Timestamp> before);
    //! A settling read of `scope` failed: it is counted, and a Retry waiting for it shows failed.
    void noteSettlingReadFailed(const SettleScope &scope);
    //! The Retry waiting for a read of where its unsettled attempts' copies would be gives up:
    //! the row shows failed again, and nothing was written.
    void failRetry(const QUuid &localMessageID);
    //! A stored message seen (`fromStream`: brought by the change stream): its creation time is one
    //! of the backend's clock, and the copy was heard now.
    void noteStoredMessage(const Message &message, bool fromStream = false);
    void noteStoredMessages(const QList<Message> &messages);
    //! A time the backend gave (a message's creation, a conversation's last activity): the backend's
    //! clock read at least that when it was seen, and a message created then was stored before every
    //! write that goes out from now on (`BackendClockBound`).
    void noteBackendTime(Timestamp backendTime);
    //! Forgets the times given that no write is judged by any more (`GivenBackendTimes::
    //! forgetAtOrBelow`): those at or below the `storedAfter` of every attempt still judged and of a
    //! write going out now.
    void forgetSpentBackendTimes();
    //! The time of a row being sent now: this machine's wall clock, but no earlier than the
    //! backend's time as the engine has learned it and after the newest message shown in the
    //! conversation (and, for a reply, its thread), so that the row stands after what the user has
    //! seen however far the wall clock is off. Taken once: the row keeps it until the stored message
    //! replaces it with the backend's time.
    [[nodiscard]] Timestamp unsentRowTime(const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) const;
    //! What the backend's clock reads now, at least, as learned from its times (`BackendClockBound`)
    //! and the steady time passed since. This machine's wall clock is never read: it may have been
    //! stepped either way since. Absent before any backend time was seen.
    [[nodiscard]] std::optional<Timestamp> backendTimeAtLeast() const;
    //! Whether `message` may carry the send's draft as far as its text and thread tell. An edited
    //! message is judged by the text it was first seen with; one first seen edited, only by its
    //! files' storage paths (a send without files: it cannot be told, so it is not its copy).
    [[nodiscard]] bool mayCarrySentDraft(const PendingMessageSend &send, const Message &message) const;
    //! The copy of `incoming`'s message to hold, against the copy already held (in the conversation's
    //! timeline or the open thread): `incoming`, the backend's, unless the backend changed it before
    //! the one held (`wasChangedBefore`: an edit made since a page was read stays through the page),
    //! and where the one kept could not read its mentions and attachments, those of the other when it
    //! could. Every path that brings a message in decides by it; one that announces a message held as
    //! created again changes it only where it is the newer version (`isNewerMessageVersion`).
    //! A copy a read brought that began at `readBegan` (in `m_arrivalSequence`'s order) after the
    //! held copy was heard (`m_heardAt`) is what the backend holds now, whatever its stamp; so is a
    //! copy the change stream brings (`fromStream`) over one a stream brought (the stream tells of a
    //! message only what it judged newer than what it told before, by the same rule) or over one heard
    //! before the stream was opened.
    [[nodiscard]] Message heldVersionOf(
        Message incoming, std::optional<quint64> readBegan = std::nullopt, bool fromStream = false) const;
    [[nodiscard]] QList<Message> heldVersionsOf(
        QList<Message> incoming, std::optional<quint64> readBegan = std::nullopt) const;
    //! How the read that brought a copy of the message stands to when the held copy was heard.
    [[nodiscard]] MessageCopyReadOrder readOrder(
        const QUuid &messageID, std::optional<quint64> readBegan, bool fromStream = false) const;
    //! `mergeFirstPage` of a page whose read began at `readBegan`.
    void mergeFirstPageRead(const QUuid &conversationID, const MessagePage &page, std::optional<quint64> readBegan);

    // What the machine schedules: a read of where an unsettled attempt's copy would be (the
    // conversation's newest page, or its thread's), a read again of a message whose attachments may
    // show it is a send's copy, and a look at a row when its hold-back runs out.
    //! How long a send's follow-up read waits before its try number `tries` (0 for the first): 2 s,
    //! then twice as long each time, up to a minute.
    [[nodiscard]] static std::chrono::microseconds followUpWait(int tries);
    [[nodiscard]] static SettleScope settleScope(const PendingMessageSend &send);
    //! Whether an unsettled attempt of the scope has no covering read yet; with `onlyWaitedFor`, one
    //! whose settling read's usual wait after it ended is over, so that a read now may cover it.
    [[nodiscard]] bool awaitsNewestSettlingPage(const SettleScope &scope, bool onlyWaitedFor = false) const;
    //! The cursor of the older page that covering reads of the scope still need to reach back, if any.
    [[nodiscard]] std::optional<Timestamp> olderSettlingPageCursor(const SettleScope &scope) const;
    [[nodiscard]] bool awaitsSettlingRead(const SettleScope &scope) const
    {
        return awaitsNewestSettlingPage(scope) || olderSettlingPageCursor(scope);
    }
    //! When the read a Retry of the send waits for may go out: the settling read's usual wait after
    //! the latest of its attempts that no read has covered yet ended; now, when only older pages are
    //! still to be read; absent when no read can do more for it.
    [[nodiscard]] std::optional<Clock::SteadyTime> retryReadDueFor(const SendMachine &machine) const;
    //! When a Retry of the scope waiting for its read wants that read to go out: the usual wait
    //! after its latest unsettled attempt ended, or at once for an older page. Absent when no Retry
    //! waits there.
    [[nodiscard]] std::optional<Clock::SteadyTime> retryReadDue(const SettleScope &scope) const;
    struct SettlingRead;
    //! Whether the read of `scope` that is out serves the Retries waiting there as well as one sent
    //! now would: it reads the newest page and waited for each of their attempts without a covering
    //! read whose own wait is over (`readWaitedFor`). An attempt whose wait is not over yet is served
    //! by no read sent now either: it gets a read of its own when its wait is over.
    [[nodiscard]] bool servesWaitingRetries(const SettleScope &scope, const SettlingRead &read) const;
    void scheduleSettlingRead(const SettleScope &scope);
    QCoro::Task<void> runSettlingRead(
        SettleScope scope, std::chrono::microseconds wait, quint64 ticket, QUuid workspaceID, std::stop_token stop);
    void rereadUnknownDecorations(const QUuid &conversationID, const QUuid &messageID, Clock::SteadyTime until);
    QCoro::Task<void> runDecorationReread(QUuid conversationID, QUuid messageID, std::chrono::microseconds wait,
        quint64 ticket, QUuid workspaceID, std::stop_token stop);
    void scheduleHoldBackEnd(const QUuid &localMessageID, Clock::SteadyTime at);
    QCoro::Task<void> runHoldBackEnd(QUuid localMessageID, QUuid conversationID, std::chrono::microseconds wait,
        quint64 ticket, QUuid workspaceID, std::stop_token stop);
    //! The send's timer for a Retry waiting for its read: when it runs out first, the row shows
    //! failed.
    void scheduleRetryDeadline(const QUuid &localMessageID);
    QCoro::Task<void> runRetryDeadline(
        QUuid localMessageID, std::chrono::microseconds wait, quint64 ticket, QUuid workspaceID, std::stop_token stop);

    // Read state and access.
    //! Sends a read mark: as the conversation stands (`readThrough` only kept should it fail), or,
    //! sent again for one that failed, up to `readThrough` itself.
    QCoro::Task<void> runReadStateSync(
        QUuid conversationID, QUuid userID, bool shouldShowToast, Timestamp readThrough, bool again);
    //! Returns whether the mark is owed: a failure that says nothing of the user's right to mark it
    //! (the network, the backend's own trouble) leaves it to be sent again.
    bool handleConversationReadStateFailure(
        const std::exception_ptr &error, const QUuid &conversationID, bool shouldShowToast);
    //! The newest time of the conversation the backend gave that the user has seen: its newest
    //! stored message held, or the time its unread count was last known to cover.
    [[nodiscard]] Timestamp readThroughNow(const QUuid &conversationID) const;
    //! The newest activity time the backend gave for the conversation itself: the last activity it
    //! listed the conversation with, the newest of its stored messages held.
    [[nodiscard]] Timestamp backendActivity(const Conversation &listed) const;
    //! The backend listed the conversation with that last activity.
    void noteBackendActivity(const QUuid &conversationID, Timestamp lastActivityAt);
    //! Sends again the read marks owed whose wait is over (`noteBackendReached`).
    void sendOwedReadMarks();
    //! Whether a read mark of the conversation is owed to the backend: a count it gives meanwhile
    //! lacks the mark, and never raises the one shown.
    [[nodiscard]] bool owesReadMark(const QUuid &conversationID) const
    {
        return m_owedReadMarks.contains(conversationID);
    }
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
    //! A new stream's `messagesSince`: the snapshot's baseline, moved on with what streams delivered
    //! in touch (`m_liveUpdatesInTouch`: from a stream's start or `caughtUp` to its `outOfTouch`).
    std::optional<Timestamp> m_liveUpdatesSince;
    bool m_liveUpdatesInTouch = true;
    //! Moves with every install and clear: work started before compares it to drop its result.
    quint64 m_workspaceGeneration = 0;
    QHash<QUuid, MessageTimeline> m_messagesByConversation;
    //! When each stored message's copy was last heard here (`noteStoredMessage`), in
    //! `m_arrivalSequence`'s order: a read that began later brings what the backend holds now.
    QHash<QUuid, quint64> m_heardAt;
    //! The messages whose copy last heard came from the change stream.
    QSet<QUuid> m_heardFromStream;
    //! When the running change stream was opened (`m_arrivalSequence`'s order): its passes read, and
    //! its frames tell of changes committed, after every copy heard before then.
    std::optional<quint64> m_liveUpdatesReadBegan;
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
    //! The newest last activity the backend listed each conversation with (a snapshot, the stream).
    QHash<QUuid, Timestamp> m_backendActivityByConversation;
    QHash<QUuid, Timestamp> m_authoritativeUnreadCoverageByConversation;
    QHash<QUuid, QHash<QUuid, Timestamp>> m_typingExpirationsByConversation;
    QHash<QUuid, TaskHandle> m_typingExpiryTaskByConversation;

    QHash<QUuid, PendingMessageSend> m_pendingMessageSends;
    QHash<QUuid, MessageDeliveryState> m_messageDeliveryStates;
    //! The sends whose task still runs (it may still read their staged files), recorded or not.
    QSet<QUuid> m_runningSendIDs;
    //! The machine of each recorded send. Arrivals are ordered by `m_arrivalSequence`, which counts
    //! writes, own messages, attempt ends and reads as they happen here: neither the client's clock
    //! nor the server's dates decide what belongs to which send.
    QHash<QUuid, SendMachine> m_sends;
    //! Own messages that arrived while sends of their conversation awaited copies and that no send
    //! has claimed yet, with their conversation, thread and arrival, and the message as last seen:
    //! a reload may take one out of view, and that says nothing of whose it is.
    struct UnclaimedMessage {
        QUuid conversationID;
        quint64 arrivedAt = 0;
        std::optional<QUuid> rootMessageID;
        Message message;
    };
    QHash<QUuid, UnclaimedMessage> m_unclaimedOwnMessages;
    //! The text each own message had when first seen unedited while sends of its conversation
    //! awaited copies: an edit made on another device before the copy was recognised does not
    //! make it another message.
    struct FirstSeenText {
        QUuid conversationID;
        QString body;
    };
    QHash<QUuid, FirstSeenText> m_firstSeenOwnTexts;
    //! The stored messages that ended sends (their answers and their copies), with their
    //! conversation, kept while sends there await copies: a page that brings one into view again
    //! brings no news.
    QHash<QUuid, QUuid> m_messagesThatEndedSends;
    //! A scheduled read or wake-up, and its ticket: the task acts only while the ticket it was
    //! started with is still the one scheduled.
    struct FollowUp {
        quint64 ticket = 0;
        TaskHandle task;
    };
    //! Takes the follow-up of `key` out of `followUps` if it is still the one started with `ticket`:
    //! whether it was, and so whether its task may act.
    static bool takeFollowUp(QHash<QUuid, FollowUp> &followUps, const QUuid &key, quint64 ticket);
    QHash<QUuid, int> m_decorationRereadTries;
    QHash<QUuid, FollowUp> m_scheduledDecorationRereads;
    QHash<QUuid, FollowUp> m_scheduledHoldBackEnds;
    QHash<QUuid, FollowUp> m_scheduledRetryDeadlines;
    //! One settling read per scope at a time: when it goes out (on the steady clock), and whether it
    //! has; once out, whether it reads the newest page and when it began.
    struct SettlingRead {
        quint64 ticket = 0;
        TaskHandle task;
        Clock::SteadyTime dueAt {};
        bool out = false;
        bool newest = false;
        ReadStart began {};
    };
    QHash<SettleScope, SettlingRead> m_scheduledSettlingReads;
    //! The settling reads of each scope that failed since one of it was last answered.
    QHash<SettleScope, int> m_settlingReadTries;
    //! The scopes whose settling reads failed `settlingReadFailureLimit` times or more in a row and
    //! that wait for the backend to be reached again before the next.
    QSet<SettleScope> m_settlingReadsAwaitingConnection;
    quint64 m_nextTicket = 0;
    quint64 m_arrivalSequence = 0;
    //! What the times the backend gave tell of its clock.
    BackendClockBound m_backendClock;
    //! The times the backend gave, in the order given.
    GivenBackendTimes m_givenBackendTimes;

    QSet<QUuid> m_inFlightReadStateSyncConversationIDs;
    //! Read marks that failed and are sent again once the backend answers: up to when the user had
    //! read, how many times they failed in a row, and when the next may go out (the steady clock).
    struct OwedReadMark {
        Timestamp readThrough;
        int failures = 0;
        Clock::SteadyTime notBefore {};
    };
    QHash<QUuid, OwedReadMark> m_owedReadMarks;
    //! The newest read time the backend told of each conversation (the user's reads on any device):
    //! a mark owed up to no later than that is covered and never sent again, so it cannot move the
    //! read position back.
    QHash<QUuid, Timestamp> m_toldReadTimes;
    //! Whether the backend has told of a read of the conversation at or after `readThrough`.
    [[nodiscard]] bool isReadToldThrough(const QUuid &conversationID, Timestamp readThrough) const;
    //! Sends the marks owed once the wait of the first of them is over.
    TaskHandle m_owedReadMarksWake;
    QSet<QUuid> m_readStateSyncSuppressedConversationIDs;
    QSet<QUuid> m_inFlightConversationAccessRefreshIDs;
    QSet<QUuid> m_accessRecoveryConversationIDs;

    QSet<QUuid> m_dirtyConversationRenderConversationIDs;
    QSet<QUuid> m_dirtyThreadRenderRootMessageIDs;

    // Change scope.
    int m_changeDepth = 0;
    //! The conversations whose sends are decided again as the scope ends.
    QSet<QUuid> m_conversationsToReconcile;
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
