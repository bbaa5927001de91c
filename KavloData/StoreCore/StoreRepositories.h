#pragma once
//! Profile, workspace and conversation repositories over one of the in-memory stores: every call
//! is the store's own.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/ProfileRepository.h"
#include "KavloCore/Services/WorkspaceRepository.h"
#include "KavloData/StoreCore/StoreEventRelay.h"
#include "KavloData/StoreCore/StoreStreamBaselines.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>

namespace kavlo {

namespace detail {

// The store a facade forwards to; never null. The facade's constructor is this one.
template <typename Store> class StoreHolder {
public:
    explicit StoreHolder(std::shared_ptr<Store> store)
        : m_store(std::move(store))
    {
        Q_ASSERT(m_store);
    }

protected:
    std::shared_ptr<Store> m_store;
};

} // namespace detail

// Every operation is the store operation of the same name, with the caller's arguments unchanged:
// a user id is never replaced by the store's current user, and the store decides whether an
// author or user id is acceptable. The store runs to completion before the task first suspends,
// and its errors reach the caller unchanged through co_await. `Store` is the preview store or the
// live scaffold's (for profiles, its user store); each backend names its own final facade over it.

template <typename Store> class StoreProfileRepository : public ProfileRepository, private detail::StoreHolder<Store> {
public:
    using detail::StoreHolder<Store>::StoreHolder;

    QCoro::Task<UserProfile> updateCurrentUserProfile(ProfileUpdateDraft draft) override
    {
        co_return this->m_store->updateCurrentUserProfile(draft);
    }
};

template <typename Store>
class StoreWorkspaceRepository : public WorkspaceRepository, private detail::StoreHolder<Store> {
public:
    using detail::StoreHolder<Store>::StoreHolder;

    // The reads answer at once, before a stop could reach them.
    QCoro::Task<QList<Workspace>> workspaces(QUuid userID, std::stop_token = {}) override
    {
        co_return this->m_store->workspaces(userID);
    }
    QCoro::Task<QList<WorkspaceMembership>> memberships(QUuid userID, std::stop_token = {}) override
    {
        co_return this->m_store->memberships(userID);
    }
    QCoro::Task<QList<UserProfile>> members(QUuid workspaceID) override
    {
        co_return this->m_store->members(workspaceID);
    }
    QCoro::Task<QList<WorkspaceMember>> workspaceMembers(QUuid workspaceID, std::stop_token = {}) override
    {
        co_return this->m_store->workspaceMembers(workspaceID);
    }
    QCoro::Task<std::optional<QString>> inviteToken(QUuid workspaceID) override
    {
        co_return this->m_store->inviteToken(workspaceID);
    }
    QCoro::Task<WorkspaceMember> updateMemberRole(QUuid workspaceID, QUuid memberID, WorkspaceRole role) override
    {
        co_return this->m_store->updateMemberRole(workspaceID, memberID, role);
    }
    QCoro::Task<> removeMember(QUuid workspaceID, QUuid memberID) override
    {
        this->m_store->removeMember(workspaceID, memberID);
        co_return;
    }
    QCoro::Task<> leaveWorkspace(QUuid workspaceID) override
    {
        this->m_store->leaveWorkspace(workspaceID);
        co_return;
    }
    QCoro::Task<Workspace> archiveWorkspace(QUuid workspaceID) override
    {
        co_return this->m_store->archiveWorkspace(workspaceID);
    }
    QCoro::Task<Workspace> restoreWorkspace(QUuid workspaceID) override
    {
        co_return this->m_store->restoreWorkspace(workspaceID);
    }
    QCoro::Task<QList<Workspace>> archivedWorkspacesManageableByCurrentUser() override
    {
        co_return this->m_store->archivedWorkspacesManageableByCurrentUser();
    }
    QCoro::Task<Workspace> createWorkspace(WorkspaceSetupDraft draft) override
    {
        co_return this->m_store->createWorkspace(draft);
    }
    QCoro::Task<Workspace> joinWorkspace(QString inviteToken) override
    {
        co_return this->m_store->joinWorkspace(inviteToken);
    }
};

// message() and sourceLookupMessage() are the interface's own: a lookup in messages(), thread
// replies included.
template <typename Store>
class StoreConversationRepository : public ConversationRepository, private detail::StoreHolder<Store> {
public:
    using detail::StoreHolder<Store>::StoreHolder;

    QCoro::Task<QList<Conversation>> conversations(QUuid workspaceID, std::stop_token = {}) override
    {
        co_return this->m_store->conversations(workspaceID);
    }
    QCoro::Task<QList<Conversation>> archivedChannels(QUuid workspaceID) override
    {
        co_return this->m_store->archivedChannels(workspaceID);
    }
    QCoro::Task<Conversation> createChannel(QUuid workspaceID, ChannelDraft draft) override
    {
        co_return this->m_store->createChannel(workspaceID, draft);
    }
    QCoro::Task<Conversation> updateChannel(QUuid channelID, QUuid workspaceID, ChannelDraft draft) override
    {
        co_return this->m_store->updateChannel(channelID, workspaceID, draft);
    }
    QCoro::Task<Conversation> archiveChannel(QUuid channelID, QUuid workspaceID) override
    {
        co_return this->m_store->archiveChannel(channelID, workspaceID);
    }
    QCoro::Task<Conversation> restoreChannel(QUuid channelID, QUuid workspaceID) override
    {
        co_return this->m_store->restoreChannel(channelID, workspaceID);
    }
    QCoro::Task<Conversation> openDirectMessage(QUuid workspaceID, QList<QUuid> participantIDs) override
    {
        co_return this->m_store->openDirectMessage(workspaceID, participantIDs);
    }
    QCoro::Task<QList<Message>> messages(QUuid conversationID) override
    {
        co_return this->m_store->messages(conversationID);
    }
    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token = {}) override
    {
        co_return this->m_store->messagesPage(conversationID, before, limit);
    }
    QCoro::Task<MessagePage> threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) override
    {
        co_return this->m_store->threadMessagesPage(conversationID, rootMessageID, before, limit);
    }
    QCoro::Task<Message> sendMessage(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken = {}) override
    {
        // The store answers at once: a send abandoned before it ran stores nothing.
        if (stopToken.stop_requested())
            throw CancellationError();
        co_return this->m_store->sendMessage(draft, conversationID, authorID);
    }
    QCoro::Task<> markConversationRead(QUuid conversationID, QUuid userID) override
    {
        this->m_store->markConversationRead(conversationID, userID);
        co_return;
    }
    QCoro::Task<> setTypingState(QUuid conversationID, QUuid userID, bool isTyping) override
    {
        this->m_store->setTypingState(conversationID, userID, isTyping);
        co_return;
    }
    //! Registered with the store before it returns: every event from then on is delivered. Fails
    //! as the store's stream fails; one store registration per call. With a baseline, what the
    //! store holds beyond it goes first, read in the same call.
    AsyncStream<ConversationEvent> conversationEvents(
        QUuid workspaceID, std::optional<ConversationStreamBaseline> baseline = std::nullopt) override
    {
        // The store's stream is opened here, in this call, not inside the relay task a turn later:
        // events emitted in between (a message sent right after subscribing) would otherwise be lost.
        const auto store = this->m_store;
        return detail::relayStoreEventsFrom(store, store->conversationEvents(workspaceID), [&] {
            return baseline ? detail::conversationChangesSince(*baseline, store->conversations(workspaceID),
                       [&store](const QUuid &conversationID) { return store->messages(conversationID); })
                            : QList<ConversationEvent>();
        });
    }
};

} // namespace kavlo
