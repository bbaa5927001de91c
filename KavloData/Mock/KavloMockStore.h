#pragma once
//! The preview backend's one in-memory store: all preview data, its rules, and its change streams.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/Clock.h"
#include "KavloCore/Domain/ChannelDraft.h"
#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/ConversationEvent.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/MessageDraft.h"
#include "KavloCore/Domain/MessagePage.h"
#include "KavloCore/Domain/NotificationEvent.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/ProfileUpdateDraft.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/ProjectDraft.h"
#include "KavloCore/Domain/SearchResult.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskActivityEntry.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/TaskDraft.h"
#include "KavloCore/Domain/TaskEvent.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloCore/Domain/WorkspaceSetupDraft.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/StoreCore/StoreSubscriptions.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavlo {

// An actor in the architecture's sense: every member runs on the main event loop, one call at a
// time, and no operation suspends. Each operation checks its preconditions in a fixed order and
// throws the first failing check before it changes anything, so a failed operation changes
// nothing and emits nothing. Change events are yielded after the change and before the operation
// returns, so subscribers see them in the order of the changes.
//
// Errors: MockAccessError, MockConversationRepositoryError, MockTaskRepositoryError and
// WorkspaceSetupRepositoryError, each operation naming which.
//
// The data is kept in the shapes the rules describe (lists in insertion order, maps by id), with
// indexes beside them so that the message operations cost the same in a conversation of 100,000
// messages as in one of 100: per conversation, the messages in arrival order plus index vectors
// ordered by (creation time, arrival), and a conversation id -> position index. Conversations and
// messages are never deleted or moved, which keeps those positions valid.
class KavloMockStore final {
public:
    //! Everything the store holds when it is made, in the store's own shapes. Lists keep their
    //! order; `messagesByConversation` lists are in arrival order (they need not be sorted).
    struct Contents {
        QUuid currentUserID;
        QHash<QUuid, UserProfile> users; // must hold `currentUserID`
        QList<Workspace> workspaces;
        QList<WorkspaceMembership> memberships;
        QHash<QUuid, QString> inviteTokensByWorkspace;
        QHash<QUuid, QList<Conversation>> conversationsByWorkspace;
        QHash<QUuid, QList<Message>> messagesByConversation;
        QHash<QUuid, QList<Project>> projectsByWorkspace;
        QHash<QUuid, QList<Task>> tasksByWorkspace;
        QHash<QUuid, QList<TaskAttachment>> taskAttachmentsByTaskID;
        QHash<QUuid, QList<TaskActivityEntry>> taskActivityByTaskID;
        QHash<QUuid, QList<NotificationItem>> notificationsByWorkspace;
    };

    //! A new store filled with the demo data, every seeded time relative to `clock->now()` at
    //! this call. Without a clock it uses the system clock.
    [[nodiscard]] static std::shared_ptr<KavloMockStore> preview(std::shared_ptr<Clock> clock = nullptr);

    //! A store holding exactly `contents`; "now" is always `clock->now()`.
    KavloMockStore(std::shared_ptr<Clock> clock, Contents contents);
    ~KavloMockStore();
    KavloMockStore(const KavloMockStore &) = delete;
    KavloMockStore &operator=(const KavloMockStore &) = delete;

    //! The signed-in preview user, fixed for the store's life.
    [[nodiscard]] QUuid currentUserID() const { return m_currentUserID; }
    //! The signed-in preview user's profile as stored now.
    [[nodiscard]] UserProfile currentUserProfile() const;
    //! A copy of everything the store holds, in the shapes of `Contents` (messages in arrival
    //! order). For inspection; the store keeps no reference to it.
    [[nodiscard]] Contents snapshot() const;

    // --- Change streams --------------------------------------------------------------------
    // Each call registers a new subscriber before it returns, so every event emitted after the
    // call is buffered for it even before its consumer starts reading. A workspace the current
    // user cannot use (unknown, archived, not a member) gives a stream that ends at once with
    // "This workspace is not available to the preview user." (MockTaskRepositoryError for the task
    // stream, MockAccessError for the other two); nothing is registered then. The store never ends
    // a registered stream; when its consumer drops it, the registration goes. Losing access later
    // does not stop delivery to a stream already open.

    [[nodiscard]] AsyncStream<ConversationEvent> conversationEvents(QUuid workspaceID);
    [[nodiscard]] AsyncStream<TaskEvent> taskEvents(QUuid workspaceID);
    [[nodiscard]] AsyncStream<NotificationEvent> notificationEvents(QUuid workspaceID);

    //! Registered subscribers of the workspace's stream of each kind (diagnostics and tests).
    [[nodiscard]] int conversationEventSubscriberCount(QUuid workspaceID) const;
    [[nodiscard]] int taskEventSubscriberCount(QUuid workspaceID) const;
    [[nodiscard]] int notificationEventSubscriberCount(QUuid workspaceID) const;
    //! The stored records (workspaces, memberships, conversations, tasks) the store's reads have
    //! walked since it was made: what a read costs, in work rather than time (diagnostics and tests).
    [[nodiscard]] qint64 recordsRead() const { return m_recordsRead; }

    // --- Profiles, workspaces and memberships (no events) --------------------------------------

    //! Applies the draft to the current user's profile and returns it as stored. Never fails.
    UserProfile updateCurrentUserProfile(const ProfileUpdateDraft &draft);
    //! The user's active workspaces by name. No access check.
    [[nodiscard]] QList<Workspace> workspaces(QUuid userID) const;
    //! The user's memberships of active workspaces, in stored order. No access check.
    [[nodiscard]] QList<WorkspaceMembership> memberships(QUuid userID) const;
    //! Member profiles, role title replaced by the role's title; owners, admins, members, each by
    //! display name. No access check.
    [[nodiscard]] QList<UserProfile> members(QUuid workspaceID) const;
    //! `members(workspaceID)` with each member's role.
    [[nodiscard]] QList<WorkspaceMember> workspaceMembers(QUuid workspaceID) const;
    //! Owners and admins only; absent when the workspace has no token.
    [[nodiscard]] std::optional<QString> inviteToken(QUuid workspaceID) const;
    //! A new active workspace owned by the current user, with its starter channel, welcome message
    //! and starter project.
    Workspace createWorkspace(const WorkspaceSetupDraft &draft);
    //! `inviteToken` as pasted (a token or a link). Joining twice changes nothing.
    Workspace joinWorkspace(const QString &inviteToken);
    WorkspaceMember updateMemberRole(QUuid workspaceID, QUuid memberID, WorkspaceRole role);
    void removeMember(QUuid workspaceID, QUuid memberID);
    void leaveWorkspace(QUuid workspaceID);
    Workspace archiveWorkspace(QUuid workspaceID);
    Workspace restoreWorkspace(QUuid workspaceID);
    //! Archived workspaces the current user owns, by name.
    [[nodiscard]] QList<Workspace> archivedWorkspacesManageableByCurrentUser() const;

    // --- Channels and direct messages -----------------------------------------------------------

    //! The visible, unarchived conversations, latest activity first; public channels list the
    //! workspace's current members.
    [[nodiscard]] QList<Conversation> conversations(QUuid workspaceID) const;
    //! Owners and admins: the archived channels, latest archived first.
    [[nodiscard]] QList<Conversation> archivedChannels(QUuid workspaceID) const;
    //! Emits `conversationUpserted`.
    Conversation createChannel(QUuid workspaceID, const ChannelDraft &draft);
    //! Emits `conversationUpserted`. Editing an archived channel restores it.
    Conversation updateChannel(QUuid channelID, QUuid workspaceID, const ChannelDraft &draft);
    //! Emits `conversationRemoved`. The last active channel of a workspace cannot be archived.
    Conversation archiveChannel(QUuid channelID, QUuid workspaceID);
    //! Emits `conversationUpserted`.
    Conversation restoreChannel(QUuid channelID, QUuid workspaceID);
    //! The existing one-to-one conversation with the one other member, or a new one (which emits
    //! `conversationUpserted`).
    Conversation openDirectMessage(QUuid workspaceID, const QList<QUuid> &participantIDs);
    //! The most recently active direct message between the current user and the member, in the
    //! order of `conversations(workspaceID)`; nothing when there is none or the workspace is not
    //! accessible. Never fails.
    [[nodiscard]] std::optional<Conversation> directMessageConversation(QUuid memberID, QUuid workspaceID) const;

    // --- Messages, threads, read state and typing -------------------------------------------------

    //! Every message of the conversation, roots and replies, oldest first.
    [[nodiscard]] QList<Message> messages(QUuid conversationID) const;
    //! Up to `limit` (at least 1) root messages created before `before`, oldest first.
    [[nodiscard]] MessagePage messagesPage(QUuid conversationID, std::optional<Timestamp> before, int limit) const;
    //! The same paging over the replies to `rootMessageID` (the root itself is not part of it).
    [[nodiscard]] MessagePage threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) const;
    //! Emits, in order: `messageUpdated` with the root (replies whose root is found),
    //! `conversationUpserted`, `messageCreated`.
    Message sendMessage(const MessageDraft &draft, QUuid conversationID, QUuid authorID);
    //! Emits `readStateUpdated` with unread count 0 and last-read time now, also when nothing was
    //! unread.
    void markConversationRead(QUuid conversationID, QUuid userID);
    //! Emits `typingStateChanged`; while typing the indication expires 6 s after the call.
    void setTypingState(QUuid conversationID, QUuid userID, bool isTyping);

    // --- Projects, tasks, attachments and activity ----------------------------------------------

    // Access (MockAccessError::workspaceAccessDenied) is checked first everywhere; project changes
    // need an owner or admin. A task is looked up only in the list of the workspace given (for
    // `update`, the task's own workspace).

    //! By collated name; equal names keep their stored order.
    [[nodiscard]] QList<Project> projects(QUuid workspaceID) const;
    //! Name and summary trimmed; a blank palette key becomes "ocean". No event.
    Project createProject(QUuid workspaceID, const ProjectDraft &draft);
    //! The project's own name never conflicts with itself. No event.
    Project updateProject(QUuid projectID, QUuid workspaceID, const ProjectDraft &draft);
    //! Never the last project, nor one that still has tasks. No event.
    void deleteProject(QUuid projectID, QUuid workspaceID);
    //! Dated tasks first, earliest due first (ties in stored order), then undated ones, most
    //! recently updated first.
    [[nodiscard]] QList<Task> tasks(QUuid workspaceID) const;
    //! Any member may change any task. Stores the task with `updatedAt` now, logs at most one
    //! activity entry and emits `taskUpserted`. A task the store does not hold fails with
    //! MockTaskRepositoryError::taskNotFound.
    Task update(const Task &task);
    //! Takes the draft as it is (no checks beyond access), logs `taskCreated`, emits `taskUpserted`.
    Task createTask(const TaskDraft &draft);
    //! The task's creator, or an owner or admin. Drops its attachments and activity; emits
    //! `taskRemoved`.
    void deleteTask(QUuid taskID, QUuid workspaceID);
    //! Newest first, undated last; ties by id text.
    [[nodiscard]] QList<TaskAttachment> taskAttachments(QUuid taskID, QUuid workspaceID) const;
    //! Files the attachment under the task given, logs `attachmentAdded` and emits `taskUpserted`
    //! with the task's new attachment count.
    TaskAttachment persistTaskAttachment(const TaskAttachment &attachment, QUuid taskID, QUuid workspaceID);
    //! Newest first, ties by id text; at most max(limit, 1) entries.
    [[nodiscard]] QList<TaskActivityEntry> taskActivityEntries(QUuid taskID, QUuid workspaceID, int limit) const;

    // --- Notifications and search -----------------------------------------------------------------

    //! Newest first; equal times keep their stored order.
    [[nodiscard]] QList<NotificationItem> notifications(QUuid workspaceID) const;
    //! Emits `notificationUpserted` for every notification of the workspace, in stored order.
    void markAllRead(QUuid workspaceID);
    //! Up to three conversations, then up to three tasks, in their listings' orders. Never fails.
    [[nodiscard]] QList<SearchResult> recentSearches(QUuid workspaceID) const;
    //! Conversations, then tasks, then people whose texts contain the trimmed query, lower-cased,
    //! as plain text; a blank query gives `recentSearches`. Never fails.
    [[nodiscard]] QList<SearchResult> search(const QString &query, QUuid workspaceID) const;

private:
    // One user's typing state in one conversation.
    struct TypingKey {
        QUuid conversationID;
        QUuid userID;
        friend bool operator==(const TypingKey &, const TypingKey &) = default;
        friend size_t qHash(const TypingKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.conversationID, key.userID);
        }
    };

    // The messages of one conversation. The records (`at`, `size`) are the arrival order and never
    // shrink or reorder, so a position in them is a stable handle. The index vectors hold positions
    // ordered by (createdAt, arrival): equal times keep arrival order, as a stable sort would.
    //
    // The records are the seeded list, adopted as it came, followed by the messages stored since.
    // The seeded list is never grown: it is sized to its history, and growing it would move every
    // message it holds on the first send. The later ones sit in a deque, which never moves what it
    // holds, so a send costs the same whatever the history.
    struct MessageLog {
        QList<Message> seeded;
        std::deque<Message> added;

        [[nodiscard]] qsizetype size() const { return seeded.size() + qsizetype(added.size()); }
        [[nodiscard]] const Message &at(qsizetype position) const
        {
            return position < seeded.size() ? seeded.at(position) : added[std::size_t(position - seeded.size())];
        }
        [[nodiscard]] Message &at(qsizetype position)
        {
            return position < seeded.size() ? seeded[position] : added[std::size_t(position - seeded.size())];
        }
        //! Every record, in arrival order.
        [[nodiscard]] QList<Message> records() const;
        // Vectors, which a page's binary search reads fastest; seeding leaves them room to grow
        // (see adopt), and later they grow by doubling.
        using PositionIndex = std::vector<qsizetype>;
        PositionIndex timeline; // every message
        PositionIndex roots; // messages without a parent
        QHash<QUuid, PositionIndex> repliesByRoot; // by parent id
        QHash<QUuid, qsizetype> firstPositionByID;

        void append(Message message);
        //! Takes a whole list as the records of an empty log (no copy) and indexes it.
        void adopt(QList<Message> messages);
        //! Files the record at `position` in the indexes.
        void index(qsizetype position);
        void insertOrdered(PositionIndex &index, qsizetype position) const;
        [[nodiscard]] MessagePage page(const PositionIndex &index, std::optional<Timestamp> before, int limit) const;
    };

    // Where a conversation is stored: its workspace's list and its position there.
    struct ConversationLocation {
        QUuid workspaceID;
        qsizetype position;
    };

    [[nodiscard]] Timestamp now() const { return m_clock->now(); }
    void countRead(qsizetype records) const { m_recordsRead += records; }

    // --- Access rules and lookups -------------------------------------------------------------
    [[nodiscard]] bool canAccessWorkspace(QUuid workspaceID) const;
    [[nodiscard]] QList<Conversation> accessibleConversations(QUuid workspaceID) const;
    [[nodiscard]] std::optional<Conversation> conversation(QUuid conversationID) const;
    [[nodiscard]] std::optional<QUuid> workspaceID(QUuid conversationID) const;
    void requireProjectManagementRole(QUuid workspaceID) const;
    //! The first membership of the user in the workspace.
    [[nodiscard]] const WorkspaceMembership *membership(QUuid workspaceID, QUuid userID) const;
    //! The stored record, or null.
    [[nodiscard]] Conversation *storedConversation(QUuid conversationID);
    [[nodiscard]] const Conversation *storedConversation(QUuid conversationID) const;
    //! The conversation when the current user may read it (workspace accessible, and public or
    //! listing the user), else null.
    [[nodiscard]] const Conversation *readableConversation(QUuid conversationID) const;
    void appendConversation(Conversation conversation);
    //! The conversation as the listing shows it: a public channel lists the workspace's members.
    [[nodiscard]] Conversation listedConversation(Conversation conversation) const;
    //! The user ids of the workspace's memberships, in stored order.
    [[nodiscard]] QList<QUuid> memberIDs(QUuid workspaceID) const;
    //! `workspaceMembers` holding only the members `keep` accepts, given each stored profile and the
    //! role title the listing shows for it: the same members in the same order as the whole listing
    //! filtered, without copying or sorting the others.
    [[nodiscard]] QList<WorkspaceMember> workspaceMembersWhere(
        QUuid workspaceID, const std::function<bool(const UserProfile &, const QString &)> &keep) const;
    //! In the order `tasks` lists them.
    static void sortTasksAsListed(QList<Task> &tasks);
    //! The id of each member's direct message with the current user among `listed` (a listing of
    //! conversations), as `directMessageConversation` would find it.
    [[nodiscard]] QHash<QUuid, QUuid> directMessagesByMember(const QList<Conversation> &listed) const;

    // --- Emission and the subscriber registry -------------------------------------------------
    void emitConversationEvent(const ConversationEvent &event, QUuid workspaceID);
    void emitTaskEvent(const TaskEvent &event, QUuid workspaceID);

    // --- Internal steps -------------------------------------------------------------------------
    void provisionStarterContentIfNeeded(QUuid workspaceID, QUuid authorID);
    void refreshThreadReplyCount(QUuid rootMessageID, QUuid conversationID, QUuid workspaceID);
    [[nodiscard]] static bool taskBusinessFieldsChanged(const Task &previous, const Task &next);

    std::shared_ptr<Clock> m_clock;

    QUuid m_currentUserID;
    QHash<QUuid, UserProfile> m_users;
    QList<Workspace> m_workspaces;
    QList<WorkspaceMembership> m_memberships;
    QHash<QUuid, QString> m_inviteTokensByWorkspace;
    QHash<QUuid, QList<Conversation>> m_conversationsByWorkspace;
    QHash<QUuid, ConversationLocation> m_conversationLocations; // conversation id -> where it is stored
    QHash<QUuid, MessageLog> m_messagesByConversation;
    QHash<QUuid, QList<Project>> m_projectsByWorkspace;
    QHash<QUuid, QList<Task>> m_tasksByWorkspace;
    QHash<QUuid, QList<TaskAttachment>> m_taskAttachmentsByTaskID;
    QHash<QUuid, QList<TaskActivityEntry>> m_taskActivityByTaskID;
    QHash<QUuid, QList<NotificationItem>> m_notificationsByWorkspace;
    QHash<TypingKey, Timestamp> m_typingExpirations;
    StoreSubscriptions<ConversationEvent> m_conversationEvents;
    StoreSubscriptions<TaskEvent> m_taskEvents;
    StoreSubscriptions<NotificationEvent> m_notificationEvents;
    mutable qint64 m_recordsRead = 0;
    // A record's texts as a search last folded them (joined by spaces), with the texts they came
    // from and the search that last read them.
    struct SearchFold {
        QString first;
        QString second;
        QString third;
        QString folded;
        quint64 search = 0;
    };
    // By record id (conversation, task or member), in the locale they were folded in.
    mutable QHash<QUuid, SearchFold> m_searchFolds;
    mutable QString m_searchFoldsLocale;
    mutable quint64 m_searches = 0;
};

} // namespace kavlo
