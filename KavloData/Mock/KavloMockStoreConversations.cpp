// The preview store's channels and direct messages. Channel management (create, edit, archive,
// restore, the archived list) is for owners and admins; it does not ask whether the manager can see
// the channel or whether the workspace is archived. Conversations are never deleted.

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockConversationRepositoryError.h"
#include "KavloData/Mock/MockText.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace kavlo {

using detail::localizedCaseInsensitiveCompare;
using detail::localizedCaseInsensitiveEqual;

namespace {

const QString directMessageTopic = QStringLiteral("Direct messages");
const QString directMessageFallbackName = QStringLiteral("Direct message");

// Participant lists the store builds list each user once, by upper-case UUID text.
QList<QUuid> sortedParticipants(const QSet<QUuid> &ids)
{
    QList<QUuid> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end(),
        [](const QUuid &a, const QUuid &b) { return uppercaseUUIDString(a) < uppercaseUUIDString(b); });
    return sorted;
}

QSet<QUuid> toSet(const QList<QUuid> &ids)
{
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

// The position of the workspace's first stored conversation with this id (and kind, when given).
qsizetype indexOfConversation(
    const QList<Conversation> &list, QUuid conversationID, std::optional<ConversationKind> kind = std::nullopt)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id() == conversationID && (!kind || list[i].kind == *kind))
            return i;
    }
    return -1;
}

// Whether another channel of the workspace (archived and private ones included) has a name that
// compares as the same as `name`.
bool channelNameTaken(const QList<Conversation> &list, const QString &name, std::optional<QUuid> except = std::nullopt)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const Conversation &conversation) {
        return conversation.kind == ConversationKind::channel && (!except || conversation.id() != *except)
            && localizedCaseInsensitiveEqual(conversation.name, name);
    });
}

} // namespace

QList<Conversation> KavloMockStore::conversations(QUuid workspaceID) const
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    QList<Conversation> result;
    for (const Conversation &conversation : accessibleConversations(workspaceID)) {
        if (conversation.archivedAt)
            continue;
        result.append(listedConversation(conversation));
    }
    std::stable_sort(result.begin(), result.end(),
        [](const Conversation &a, const Conversation &b) { return a.lastActivityAt > b.lastActivityAt; });
    return result;
}

Conversation KavloMockStore::listedConversation(Conversation conversation) const
{
    // A public channel is open to everyone in the workspace, whoever joined after it was made.
    if (conversation.kind == ConversationKind::channel && !conversation.isPrivate)
        conversation.participantIDs = memberIDs(conversation.workspaceID());
    return conversation;
}

QList<Conversation> KavloMockStore::archivedChannels(QUuid workspaceID) const
{
    const WorkspaceMembership *const own = membership(workspaceID, m_currentUserID);
    if (!own)
        throw WorkspaceSetupRepositoryError::membershipNotFound();
    if (own->role == WorkspaceRole::member)
        throw WorkspaceSetupRepositoryError::unauthorizedRoleTransition();
    QList<Conversation> result;
    for (const Conversation &conversation : m_conversationsByWorkspace.value(workspaceID)) {
        if (conversation.kind == ConversationKind::channel && conversation.archivedAt)
            result.append(conversation);
    }
    std::stable_sort(result.begin(), result.end(), [](const Conversation &a, const Conversation &b) {
        if (*a.archivedAt != *b.archivedAt)
            return *a.archivedAt > *b.archivedAt;
        return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return result;
}

Conversation KavloMockStore::createChannel(QUuid workspaceID, const ChannelDraft &draft)
{
    const WorkspaceMembership *const own = membership(workspaceID, m_currentUserID);
    if (!own)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    if (own->role == WorkspaceRole::member)
        throw MockConversationRepositoryError::channelCreatePermissionDenied();
    const std::optional<QString> name = detail::nonEmpty(draft.name);
    if (!name)
        throw MockConversationRepositoryError::channelNameRequired();
    if (channelNameTaken(m_conversationsByWorkspace.value(workspaceID), *name))
        throw MockConversationRepositoryError::channelExists();

    const QList<QUuid> members = memberIDs(workspaceID);
    QSet<QUuid> participants = toSet(members);
    if (draft.isPrivate) {
        participants = toSet(draft.memberIDs).intersect(participants);
        participants.insert(m_currentUserID);
    }
    Conversation channel(QUuid::createUuid(), workspaceID, *name, draft.topic.trimmed(), ConversationKind::channel,
        draft.isPrivate, sortedParticipants(participants), 0, now());
    appendConversation(channel);
    emitConversationEvent(ConversationEvent::conversationUpserted(channel), workspaceID);
    return channel;
}

Conversation KavloMockStore::updateChannel(QUuid channelID, QUuid workspaceID, const ChannelDraft &draft)
{
    const WorkspaceMembership *const own = membership(workspaceID, m_currentUserID);
    if (!own)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    if (own->role == WorkspaceRole::member)
        throw MockConversationRepositoryError::channelEditPermissionDenied();
    const auto list = m_conversationsByWorkspace.find(workspaceID);
    const qsizetype position = list == m_conversationsByWorkspace.end()
        ? -1
        : indexOfConversation(*list, channelID, ConversationKind::channel);
    if (position < 0)
        throw MockConversationRepositoryError::channelNotFound();
    const std::optional<QString> name = detail::nonEmpty(draft.name);
    if (!name)
        throw MockConversationRepositoryError::channelNameRequired();
    // The channel's own name does not count, so a change of letter case alone is accepted.
    if (channelNameTaken(*list, *name, channelID))
        throw MockConversationRepositoryError::channelExists();

    QSet<QUuid> participants = toSet(memberIDs(workspaceID));
    if (draft.isPrivate) {
        participants = toSet(draft.memberIDs).intersect(participants);
        participants.insert(m_currentUserID);
    }
    const Conversation &stored = (*list)[position];
    // Editing also makes an archived channel active again.
    const Conversation edited(stored.id(), stored.workspaceID(), *name, draft.topic.trimmed(),
        ConversationKind::channel, draft.isPrivate, sortedParticipants(participants), stored.unreadCount,
        stored.lastActivityAt, std::nullopt);
    (*list)[position] = edited;
    emitConversationEvent(ConversationEvent::conversationUpserted(edited), workspaceID);
    return edited;
}

Conversation KavloMockStore::archiveChannel(QUuid channelID, QUuid workspaceID)
{
    const WorkspaceMembership *const own = membership(workspaceID, m_currentUserID);
    if (!own)
        throw WorkspaceSetupRepositoryError::membershipNotFound();
    if (own->role == WorkspaceRole::member)
        throw WorkspaceSetupRepositoryError::unauthorizedRoleTransition();
    const auto list = m_conversationsByWorkspace.find(workspaceID);
    const qsizetype position = list == m_conversationsByWorkspace.end() ? -1 : indexOfConversation(*list, channelID);
    if (position < 0)
        throw WorkspaceSetupRepositoryError::channelArchiveRestricted();
    const Conversation &stored = (*list)[position];
    if (stored.kind == ConversationKind::directMessage || stored.archivedAt)
        throw WorkspaceSetupRepositoryError::channelArchiveRestricted();
    // A workspace keeps at least one active channel.
    const auto activeChannels = std::count_if(list->cbegin(), list->cend(), [](const Conversation &conversation) {
        return conversation.kind == ConversationKind::channel && !conversation.archivedAt;
    });
    if (activeChannels < 2)
        throw WorkspaceSetupRepositoryError::channelArchiveRestricted();

    Conversation &archived = (*list)[position];
    archived.archivedAt = now();
    const Conversation result = archived;
    // Subscribers see an archived channel leave the list, not an upsert of the archived record.
    emitConversationEvent(ConversationEvent::conversationRemoved(result.id()), workspaceID);
    return result;
}

Conversation KavloMockStore::restoreChannel(QUuid channelID, QUuid workspaceID)
{
    const WorkspaceMembership *const own = membership(workspaceID, m_currentUserID);
    if (!own)
        throw WorkspaceSetupRepositoryError::membershipNotFound();
    if (own->role == WorkspaceRole::member)
        throw WorkspaceSetupRepositoryError::unauthorizedRoleTransition();
    const auto list = m_conversationsByWorkspace.find(workspaceID);
    const qsizetype position = list == m_conversationsByWorkspace.end() ? -1 : indexOfConversation(*list, channelID);
    if (position < 0)
        throw WorkspaceSetupRepositoryError::channelArchiveRestricted();
    const Conversation &stored = (*list)[position];
    if (stored.kind == ConversationKind::directMessage || !stored.archivedAt)
        throw WorkspaceSetupRepositoryError::channelArchiveRestricted();

    Conversation &restored = (*list)[position];
    restored.archivedAt.reset(); // activity, unread count and participants stay as stored
    const Conversation result = restored;
    emitConversationEvent(ConversationEvent::conversationUpserted(listedConversation(result)), workspaceID);
    return result;
}

Conversation KavloMockStore::openDirectMessage(QUuid workspaceID, const QList<QUuid> &participantIDs)
{
    if (!membership(workspaceID, m_currentUserID))
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    // Non-members and repeats drop out; naming the current user is harmless.
    QSet<QUuid> participants = toSet(participantIDs).intersect(toSet(memberIDs(workspaceID)));
    participants.insert(m_currentUserID);
    if (participants.size() != 2)
        throw MockConversationRepositoryError::directMessageRequiresExactlyOneParticipant();

    for (const Conversation &conversation : m_conversationsByWorkspace.value(workspaceID)) {
        if (conversation.kind == ConversationKind::directMessage && toSet(conversation.participantIDs) == participants)
            return conversation;
    }

    QUuid other;
    for (const QUuid &id : participants) {
        if (id != m_currentUserID)
            other = id;
    }
    const auto profile = m_users.constFind(other);
    const QString name = profile != m_users.constEnd() ? profile->displayName : directMessageFallbackName;
    Conversation direct(QUuid::createUuid(), workspaceID, name, directMessageTopic, ConversationKind::directMessage,
        true, sortedParticipants(participants), 0, now());
    appendConversation(direct);
    emitConversationEvent(ConversationEvent::conversationUpserted(direct), workspaceID);
    return direct;
}

std::optional<Conversation> KavloMockStore::directMessageConversation(QUuid memberID, QUuid workspaceID) const
{
    if (!canAccessWorkspace(workspaceID))
        return std::nullopt; // conversations() would refuse the workspace
    // Nobody has a direct message with themselves: any conversation holding the current user would
    // match, so the current user's own entry leads nowhere.
    if (memberID == m_currentUserID)
        return std::nullopt;
    const QSet<QUuid> pair { m_currentUserID, memberID };
    for (const Conversation &conversation : conversations(workspaceID)) {
        if (conversation.kind == ConversationKind::directMessage && toSet(conversation.participantIDs) == pair)
            return conversation;
    }
    return std::nullopt;
}

} // namespace kavlo
