#include "KavloData/Mock/KavloMockStore.h"

#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockTaskRepositoryError.h"
#include "KavloData/StoreCore/WorkspaceMembershipRules.h"

#include <algorithm>
#include <utility>

namespace kavlo {

KavloMockStore::KavloMockStore(std::shared_ptr<Clock> clock, Contents contents)
    : m_clock(std::move(clock))
    , m_currentUserID(contents.currentUserID)
    , m_users(std::move(contents.users))
    , m_workspaces(std::move(contents.workspaces))
    , m_memberships(std::move(contents.memberships))
    , m_inviteTokensByWorkspace(std::move(contents.inviteTokensByWorkspace))
    , m_projectsByWorkspace(std::move(contents.projectsByWorkspace))
    , m_tasksByWorkspace(std::move(contents.tasksByWorkspace))
    , m_taskAttachmentsByTaskID(std::move(contents.taskAttachmentsByTaskID))
    , m_taskActivityByTaskID(std::move(contents.taskActivityByTaskID))
    , m_notificationsByWorkspace(std::move(contents.notificationsByWorkspace))
{
    Q_ASSERT(m_clock);
    Q_ASSERT(m_users.contains(m_currentUserID));
    // A conversation lies under the key of its own workspace; filing it there whatever key it came
    // under keeps that invariant, which the location index relies on.
    for (auto it = contents.conversationsByWorkspace.cbegin(); it != contents.conversationsByWorkspace.cend(); ++it) {
        for (const Conversation &conversation : it.value())
            appendConversation(conversation);
    }
    // Each conversation's list becomes its log's records as it is, and the contents let go of it at
    // once: seeding never holds a message twice, however long the history.
    for (auto it = contents.messagesByConversation.begin(); it != contents.messagesByConversation.end();
         it = contents.messagesByConversation.erase(it))
        m_messagesByConversation[it.key()].adopt(std::move(it.value()));
}

KavloMockStore::~KavloMockStore() = default;

UserProfile KavloMockStore::currentUserProfile() const
{
    return *m_users.constFind(m_currentUserID);
}

KavloMockStore::Contents KavloMockStore::snapshot() const
{
    Contents contents;
    contents.currentUserID = m_currentUserID;
    contents.users = m_users;
    contents.workspaces = m_workspaces;
    contents.memberships = m_memberships;
    contents.inviteTokensByWorkspace = m_inviteTokensByWorkspace;
    contents.conversationsByWorkspace = m_conversationsByWorkspace;
    for (auto it = m_messagesByConversation.cbegin(); it != m_messagesByConversation.cend(); ++it)
        contents.messagesByConversation.insert(it.key(), it->records());
    contents.projectsByWorkspace = m_projectsByWorkspace;
    contents.tasksByWorkspace = m_tasksByWorkspace;
    contents.taskAttachmentsByTaskID = m_taskAttachmentsByTaskID;
    contents.taskActivityByTaskID = m_taskActivityByTaskID;
    contents.notificationsByWorkspace = m_notificationsByWorkspace;
    return contents;
}

// --- Access rules and lookups ---------------------------------------------------------------------

bool KavloMockStore::canAccessWorkspace(QUuid workspaceID) const
{
    countRead(m_workspaces.size());
    const bool active = std::any_of(m_workspaces.cbegin(), m_workspaces.cend(),
        [&](const Workspace &workspace) { return workspace.id() == workspaceID && !workspace.archivedAt; });
    return active && membership(workspaceID, m_currentUserID) != nullptr;
}

QList<Conversation> KavloMockStore::accessibleConversations(QUuid workspaceID) const
{
    QList<Conversation> result;
    const auto stored = m_conversationsByWorkspace.constFind(workspaceID);
    // Every conversation is filed under its own workspace (appendConversation): one access check
    // answers for the whole list.
    if (stored == m_conversationsByWorkspace.constEnd() || !canAccessWorkspace(workspaceID))
        return result;
    countRead(stored->size());
    for (const Conversation &conversation : *stored) {
        if (!conversation.isPrivate || conversation.participantIDs.contains(m_currentUserID))
            result.append(conversation);
    }
    return result;
}

std::optional<Conversation> KavloMockStore::conversation(QUuid conversationID) const
{
    if (const Conversation *const stored = storedConversation(conversationID))
        return *stored;
    return std::nullopt;
}

std::optional<QUuid> KavloMockStore::workspaceID(QUuid conversationID) const
{
    const auto location = m_conversationLocations.constFind(conversationID);
    if (location == m_conversationLocations.constEnd())
        return std::nullopt;
    return location->workspaceID;
}

void KavloMockStore::requireProjectManagementRole(QUuid workspaceID) const
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    const WorkspaceMembership *const own = membership(workspaceID, m_currentUserID);
    if (own && isOwnerOrAdmin(own->role))
        return;
    throw MockTaskRepositoryError::projectManagementPermissionDenied();
}

const WorkspaceMembership *KavloMockStore::membership(QUuid workspaceID, QUuid userID) const
{
    const qsizetype index = detail::membershipIndex(m_memberships, workspaceID, userID);
    countRead(index < 0 ? m_memberships.size() : index + 1);
    return index < 0 ? nullptr : &m_memberships.at(index);
}

Conversation *KavloMockStore::storedConversation(QUuid conversationID)
{
    const auto location = m_conversationLocations.constFind(conversationID);
    if (location == m_conversationLocations.constEnd())
        return nullptr;
    return &m_conversationsByWorkspace[location->workspaceID][location->position];
}

const Conversation *KavloMockStore::storedConversation(QUuid conversationID) const
{
    const auto location = m_conversationLocations.constFind(conversationID);
    if (location == m_conversationLocations.constEnd())
        return nullptr;
    return &m_conversationsByWorkspace.constFind(location->workspaceID)->at(location->position);
}

const Conversation *KavloMockStore::readableConversation(QUuid conversationID) const
{
    const Conversation *const stored = storedConversation(conversationID);
    if (!stored || !canAccessWorkspace(stored->workspaceID()))
        return nullptr;
    if (stored->isPrivate && !stored->participantIDs.contains(m_currentUserID))
        return nullptr;
    return stored;
}

void KavloMockStore::appendConversation(Conversation conversation)
{
    const QUuid id = conversation.id();
    const QUuid workspaceID = conversation.workspaceID();
    QList<Conversation> &list = m_conversationsByWorkspace[workspaceID];
    // Ids are unique across all workspaces; a lookup by id answers the first one stored.
    if (!m_conversationLocations.contains(id))
        m_conversationLocations.insert(id, ConversationLocation { workspaceID, list.size() });
    list.append(std::move(conversation));
}

QList<QUuid> KavloMockStore::memberIDs(QUuid workspaceID) const
{
    countRead(m_memberships.size());
    return detail::memberIDs(m_memberships, workspaceID);
}

// --- Change streams ---------------------------------------------------------------------------------

AsyncStream<ConversationEvent> KavloMockStore::conversationEvents(QUuid workspaceID)
{
    if (!canAccessWorkspace(workspaceID))
        return m_conversationEvents.denied(std::make_exception_ptr(MockAccessError::workspaceAccessDenied()));
    return m_conversationEvents.open(workspaceID);
}

AsyncStream<TaskEvent> KavloMockStore::taskEvents(QUuid workspaceID)
{
    if (!canAccessWorkspace(workspaceID))
        return m_taskEvents.denied(std::make_exception_ptr(MockTaskRepositoryError::workspaceAccessDenied()));
    return m_taskEvents.open(workspaceID);
}

AsyncStream<NotificationEvent> KavloMockStore::notificationEvents(QUuid workspaceID)
{
    if (!canAccessWorkspace(workspaceID))
        return m_notificationEvents.denied(std::make_exception_ptr(MockAccessError::workspaceAccessDenied()));
    return m_notificationEvents.open(workspaceID);
}

int KavloMockStore::conversationEventSubscriberCount(QUuid workspaceID) const
{
    return m_conversationEvents.count(workspaceID);
}

int KavloMockStore::taskEventSubscriberCount(QUuid workspaceID) const
{
    return m_taskEvents.count(workspaceID);
}

int KavloMockStore::notificationEventSubscriberCount(QUuid workspaceID) const
{
    return m_notificationEvents.count(workspaceID);
}

void KavloMockStore::emitConversationEvent(const ConversationEvent &event, QUuid workspaceID)
{
    m_conversationEvents.publish(event, workspaceID);
}

void KavloMockStore::emitTaskEvent(const TaskEvent &event, QUuid workspaceID)
{
    m_taskEvents.publish(event, workspaceID);
}

} // namespace kavlo
