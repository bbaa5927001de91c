#pragma once
//! The live scaffold's one in-memory store: workspaces, members, channels, direct messages,
//! messages, read state, typing, and the conversation change streams.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/Clock.h"
#include "KavloCore/Domain/ChannelDraft.h"
#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/ConversationEvent.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/MessageDraft.h"
#include "KavloCore/Domain/MessagePage.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloCore/Domain/WorkspaceSetupDraft.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"
#include "KavloData/StoreCore/StoreSubscriptions.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace kavlo {

// The backend of a signed-in user who has no workspace yet: it starts with one invited pilot
// workspace (its owner, its invite token "7fb14c8e06a3b1e7f2c80d41a6f9e3b5", a public "general"
// channel with a welcome message, and a starter project), which the user may join, and lets the
// user create workspaces of their own. Nothing is kept between runs.
//
// An actor in the architecture's sense: every member runs on the main event loop, one call at a
// time, and no operation suspends, so no other call can slip in between a check and the change it
// guards. Each operation runs its checks in a fixed order and throws the first failing one before
// it changes anything: a failed operation changes nothing and emits nothing. Its change events are
// yielded before it returns, in the order of its steps.
//
// Errors: WorkspaceSetupRepositoryError for the workspace and channel rules, LiveScaffoldError
// (whose text is the whole message) for everything else; each operation says which.
//
// The signed-in user is `currentUserID`; the operations read the user's profile from the shared
// user store at their start. Ids the store makes are random UUIDs; invite tokens are 32 lower-case
// hexadecimal digits. Every list the store hands out is sorted with a stable sort; "by name" is
// the current locale's collation with letter case ignored.
//
// Messages: each conversation's messages are kept in the order they were added, and every message
// the store makes is created strictly later than every message before it (the clock's now, or
// 1 µs after the latest when the clock has not moved past it). Stored order is therefore time
// order: reads need no sort, and two messages never share a creation time, which a page cursor
// ("strictly before this time") relies on to lose nothing at a page boundary. Beside the stored
// order, each conversation keeps an index of its messages' positions and of its reply counts by
// parent, so a reply recounts its root without a pass over the conversation; a page and a
// mark-read each cost at most one pass.
class LiveScaffoldWorkspaceStore final {
public:
    //! The seeded store. `currentUserID` is the id of `userStore`'s profile. Time, for the seed
    //! (now minus 3 h), message times, archive dates and typing expiry, comes from `clock`.
    LiveScaffoldWorkspaceStore(
        std::shared_ptr<ScaffoldCurrentUserStore> userStore, QUuid currentUserID, std::shared_ptr<Clock> clock);
    ~LiveScaffoldWorkspaceStore();
    LiveScaffoldWorkspaceStore(const LiveScaffoldWorkspaceStore &) = delete;
    LiveScaffoldWorkspaceStore &operator=(const LiveScaffoldWorkspaceStore &) = delete;

    //! The pilot workspace's invite token.
    static constexpr QStringView pilotInviteToken = u"7fb14c8e06a3b1e7f2c80d41a6f9e3b5";
    //! The pilot workspace's "general" channel, its welcome message and its starter project.
    static constexpr QUuid pilotGeneralChannelID { 0xAAAA0000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01 };
    static constexpr QUuid pilotWelcomeMessageID { 0xAAAA0000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x02 };
    static constexpr QUuid pilotStarterProjectID { 0xAAAA0000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x03 };

    // --- The access rule ------------------------------------------------------------------------
    // A user belongs to a workspace when it is stored, not archived, and holds the user's
    // membership. The workspace operations below look the membership up directly instead (an
    // archived workspace still counts there), as each says.

    // --- Change streams -------------------------------------------------------------------------

    //! A new stream of the workspace's conversation changes, registered before it returns: it gets
    //! every event emitted from then on (never earlier ones), unbounded, until its consumer drops
    //! it, which unregisters it. A workspace the current user does not belong to gives a stream
    //! that fails at its first wait with LiveScaffoldError "This workspace is not available in the
    //! scaffold." and registers nothing.
    [[nodiscard]] AsyncStream<ConversationEvent> conversationEvents(QUuid workspaceID);
    //! Registered streams of the workspace (diagnostics and tests).
    [[nodiscard]] int conversationEventSubscriberCount(QUuid workspaceID) const;

    // --- Workspaces and members (no events) -------------------------------------------------------

    //! The user's active workspaces by name. Never fails.
    [[nodiscard]] QList<Workspace> workspaces(QUuid userID) const;
    //! The user's memberships of active workspaces, by the workspace id's upper-case text. Never
    //! fails.
    [[nodiscard]] QList<WorkspaceMembership> memberships(QUuid userID) const;
    //! Any workspace's member profiles with the role word as role title; owners, admins, members,
    //! each by display name, then id text. Members without a stored profile are left out. Never
    //! fails.
    [[nodiscard]] QList<UserProfile> members(QUuid workspaceID) const;
    //! `members(workspaceID)` with each member's role, in the same order.
    [[nodiscard]] QList<WorkspaceMember> workspaceMembers(QUuid workspaceID) const;
    //! Owners and admins: the stored token, or nothing. No membership: inviteNotFound; a member:
    //! inviteAccessDenied.
    [[nodiscard]] std::optional<QString> inviteToken(QUuid workspaceID) const;
    //! A new workspace owned by the user, with its starter channel, welcome message and project.
    //! The slug goes through the slug rules; an empty or already used slug (archived workspaces
    //! included): slugTaken. The name is trimmed and may be empty.
    Workspace createWorkspace(const WorkspaceSetupDraft &draft);
    //! `inviteToken` as pasted (a token or a join link). No token in it, or no workspace for it:
    //! inviteNotFound. Joining again returns the workspace and changes nothing.
    Workspace joinWorkspace(const QString &inviteToken);
    //! membershipNotFound (the user's, then the member's), then the role rules:
    //! unauthorizedRoleTransition, lastOwnerRequired.
    WorkspaceMember updateMemberRole(QUuid workspaceID, QUuid memberID, WorkspaceRole role);
    //! As `updateMemberRole`. Only the membership goes; no event.
    void removeMember(QUuid workspaceID, QUuid memberID);
    //! membershipNotFound; the only owner: lastOwnerRequired.
    void leaveWorkspace(QUuid workspaceID);
    //! Owners only: membershipNotFound, then protectedArchiveAction. Archiving again keeps the
    //! first date.
    Workspace archiveWorkspace(QUuid workspaceID);
    Workspace restoreWorkspace(QUuid workspaceID);
    //! The archived workspaces the user owns, by name, then (for exactly equal names) id text.
    [[nodiscard]] QList<Workspace> archivedWorkspacesManageableByCurrentUser() const;
    //! By name. A workspace the current user does not belong to: LiveScaffoldError.
    [[nodiscard]] QList<Project> projects(QUuid workspaceID) const;

    // --- Channels and direct messages -----------------------------------------------------------

    //! The visible conversations, latest activity first, then by name; public channels list the
    //! workspace's current members, and each carries the user's unread count.
    [[nodiscard]] QList<Conversation> conversations(QUuid workspaceID) const;
    //! Owners and admins: archived channels, latest archived first, then by name.
    [[nodiscard]] QList<Conversation> archivedChannels(QUuid workspaceID) const;
    //! Emits `conversationRemoved`. The last active channel of a workspace stays.
    Conversation archiveChannel(QUuid channelID, QUuid workspaceID);
    //! Emits `conversationUpserted`.
    Conversation restoreChannel(QUuid channelID, QUuid workspaceID);
    //! Emits `conversationUpserted`.
    Conversation createChannel(QUuid workspaceID, const ChannelDraft &draft);
    //! Emits `conversationUpserted`. Editing an archived channel makes it active again.
    Conversation updateChannel(QUuid channelID, QUuid workspaceID, const ChannelDraft &draft);
    //! The one-to-one conversation with the one other member named, existing or new (a new one
    //! emits `conversationUpserted`).
    Conversation openDirectMessage(QUuid workspaceID, const QList<QUuid> &participantIDs);

    // --- Messages, read state and typing ------------------------------------------------------------
    // A conversation the current user may not use fails with LiveScaffoldError "This conversation
    // is not available in the scaffold."; an author or user other than the current user fails
    // first, with "Scaffold actions must use the signed-in scaffold user.".

    //! Every message of the conversation, replies included, oldest first.
    [[nodiscard]] QList<Message> messages(QUuid conversationID) const;
    //! The newest max(limit, 1) timeline messages created strictly before `before`, oldest first.
    [[nodiscard]] MessagePage messagesPage(QUuid conversationID, std::optional<Timestamp> before, int limit) const;
    //! The same paging over the replies to `rootMessageID`; the root itself never belongs to it.
    [[nodiscard]] MessagePage threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) const;
    //! Emits, in order: `messageUpdated` with the root and its new reply count (a reply whose root
    //! is in the conversation), `conversationUpserted`, `messageCreated`, `conversationUpserted`.
    Message sendMessage(const MessageDraft &draft, QUuid conversationID, QUuid authorID);
    //! Reads up to the newest message (or now); emits `readStateUpdated` with unread count 0.
    void markConversationRead(QUuid conversationID, QUuid userID);
    //! Emits `typingStateChanged`; while typing it expires 6 s after the call.
    void setTypingState(QUuid conversationID, QUuid userID, bool isTyping);

private:
    // Tests seed people and memberships through it: in the scaffold only the signed-in user ever
    // joins, so no public operation could make them an admin or give a workspace a second owner.
    friend struct LiveScaffoldWorkspaceStoreTestAccess;

    // One user's read time or typing expiry in one conversation.
    struct ConversationReadKey {
        QUuid conversationID;
        QUuid userID;
        friend bool operator==(const ConversationReadKey &, const ConversationReadKey &) = default;
        friend size_t qHash(const ConversationReadKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.conversationID, key.userID);
        }
    };

    // A conversation's messages in creation order. Chunked rather than contiguous: appending never
    // moves the messages already stored, so no send pays for the whole conversation.
    using MessageLog = std::deque<Message>;
    // What a conversation's log holds, by id: each message's position (the first one stored with
    // that id; positions never change, since a log only grows at its end) and the replies stored
    // under each parent id, whether or not the parent itself is stored.
    struct MessageIndex {
        QHash<QUuid, qsizetype> positionByID;
        QHash<QUuid, qint64> replyCountByParentID;
    };

    [[nodiscard]] Timestamp now() const { return m_clock->now(); }
    //! The creation time of the next message: now, or 1 µs after the latest message made so far.
    [[nodiscard]] Timestamp nextMessageTime();
    [[nodiscard]] UserProfile currentUser() const { return m_userStore->currentUser(); }

    // --- Rules and lookups ----------------------------------------------------------------------
    [[nodiscard]] bool isWorkspaceMember(QUuid userID, QUuid workspaceID) const;
    [[nodiscard]] const Workspace *storedWorkspace(QUuid workspaceID) const;
    [[nodiscard]] Workspace *storedWorkspace(QUuid workspaceID);
    //! The position of the user's first membership of the workspace, or -1.
    [[nodiscard]] qsizetype membershipIndex(QUuid workspaceID, QUuid userID) const;
    //! The user ids of the workspace's memberships, in stored order.
    [[nodiscard]] QList<QUuid> memberIDs(QUuid workspaceID) const;
    //! The profile of a member: the signed-in user's own, else the stored one; absent when none.
    [[nodiscard]] std::optional<UserProfile> storedProfile(QUuid userID, const UserProfile &user) const;
    [[nodiscard]] UserProfile makeWorkspaceMemberProfile(
        QUuid userID, WorkspaceRole role, const UserProfile &user) const;
    [[nodiscard]] QList<std::pair<WorkspaceRole, UserProfile>> rankedMembers(QUuid workspaceID) const;
    void provisionStarterContentIfNeeded(QUuid workspaceID, QUuid authorID);

    [[nodiscard]] bool canAccess(const Conversation &conversation, QUuid userID) const;
    [[nodiscard]] QList<Conversation> accessibleConversations(QUuid workspaceID, QUuid userID) const;
    [[nodiscard]] qint64 unreadCount(QUuid conversationID, QUuid userID) const;
    [[nodiscard]] std::optional<Conversation> conversation(QUuid conversationID) const;
    //! The conversation's stored messages; empty when it has none.
    [[nodiscard]] const MessageLog &storedMessages(QUuid conversationID) const;
    //! The stored record, or null.
    [[nodiscard]] Conversation *storedConversation(QUuid conversationID);
    const Conversation &requireConversationAccess(QUuid conversationID, QUuid userID) const;
    void requireCurrentUser(QUuid userID) const;
    //! The page of `messages` (time order) matching `belongs`, strictly before `before`.
    template <typename Belongs>
    [[nodiscard]] static MessagePage page(
        const MessageLog &messages, std::optional<Timestamp> before, int limit, Belongs belongs);
    //! Stores a message at the end of its conversation's log and indexes it: the one way a message
    //! is stored.
    void appendMessage(const Message &message);
    void refreshThreadReplyCount(QUuid rootMessageID, QUuid conversationID, QUuid workspaceID);

    // --- Emission and the stream registry -------------------------------------------------------
    void updateConversationActivity(QUuid conversationID, Timestamp at);
    void emitConversationEvent(const ConversationEvent &event, QUuid workspaceID);

    std::shared_ptr<ScaffoldCurrentUserStore> m_userStore;
    QUuid m_currentUserID;
    std::shared_ptr<Clock> m_clock;

    QList<Workspace> m_workspaces; // in creation order; never removed
    QList<WorkspaceMembership> m_memberships; // in the order added
    QHash<QUuid, UserProfile> m_usersByID; // the seed's people only
    QHash<QUuid, QString> m_inviteTokensByWorkspace;
    QHash<QUuid, QList<Conversation>> m_conversationsByWorkspace; // each in creation order
    QHash<QUuid, MessageLog> m_messagesByConversation; // creation order, which is time order
    QHash<QUuid, MessageIndex> m_messageIndexes; // by conversation, kept by appendMessage
    QHash<QUuid, QList<Project>> m_projectsByWorkspace;
    QHash<ConversationReadKey, Timestamp> m_readTimestamps;
    QHash<ConversationReadKey, Timestamp> m_typingExpirations;
    StoreSubscriptions<ConversationEvent> m_conversationEvents;
    std::optional<Timestamp> m_latestMessageTime;
};

} // namespace kavlo
