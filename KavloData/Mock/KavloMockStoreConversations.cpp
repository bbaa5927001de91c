// The preview store's channels and direct messages. Channel management (create, edit, archive,
// restore, the archived list) is for owners and admins; it does not ask whether the manager can see
// the channel or whether the workspace is archived. Conversations are never deleted.

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockConversationRepositoryError.h"
#include "KavloData/StoreCore/StoreConversationRules.h"
#include "KavloData/StoreCore/WorkspaceMembershipRules.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace kavlo {

using detail::channelNameTaken;
using detail::indexOfConversation;

namespace {

const QString directMessageTopic = QStringLiteral("Direct messages");
const QString directMessageFallbackName = QStringLiteral("Direct message");

// A public channel is open to everyone in the workspace, whoever joined after it was made.
bool isOpenToTheWorkspace(const Conversation &conversation)
{
    return conversation.kind == ConversationKind::channel && !conversation.isPrivate;
}

} // namespace

QList<Conversation> KavloMockStore::conversations(QUuid workspaceID) const
{
    if (!canAccessWorkspace(workspaceID))
        throw MockAccessError::workspaceAccessDenied();
    QList<Conversation> result = accessibleConversations(workspaceID);
    result.removeIf([](const Conversation &conversation) { return conversation.archivedAt.has_value(); });
    // A public channel lists every member: the one list of them, read once and shared by all.
    std::optional<QList<QUuid>> members;
    for (Conversation &conversation : result) {
        if (!isOpenToTheWorkspace(conversation))
            continue;
        if (!members)
            members = memberIDs(workspaceID);
        conversation.participantIDs = *members;
    }
    std::stable_sort(result.begin(), result.end(),
        [](const Conversation &a, const Conversation &b) { return a.lastActivityAt > b.lastActivityAt; });
    return result;
}

Conversation KavloMockStore::listedConversation(Conversation conversation) const
{
    if (isOpenToTheWorkspace(conversation))
        conversation.participantIDs = memberIDs(conversation.workspaceID());
    return conversation;
}

QList<Conversation> KavloMockStore::archivedChannels(QUuid workspaceID) const
{
    detail::requireChannelArchiveAccess(m_memberships, workspaceID, m_currentUserID);
    QList<Conversation> result;
    for (const Conversation &conversation : m_conversationsByWorkspace.value(workspaceID)) {
        if (conversation.kind == ConversationKind::channel && conversation.archivedAt)
            result.append(conversation);
    }
    sortArchivedChannels(result);
    return result;
}

Conversation KavloMockStore::createChannel(QUuid workspaceID, const ChannelDraft &draft)
{
    const WorkspaceMembership *const own = membership(workspaceID, m_currentUserID);
    if (!own)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    if (own->role == WorkspaceRole::member)
        throw MockConversationRepositoryError::channelCreatePermissionDenied();
    const std::optional<QString> name = nonEmpty(draft.name);
    if (!name)
        throw MockConversationRepositoryError::channelNameRequired();
    if (channelNameTaken(m_conversationsByWorkspace.value(workspaceID), *name))
        throw MockConversationRepositoryError::channelExists();

    Conversation channel(QUuid::createUuid(), workspaceID, *name, draft.topic.trimmed(), ConversationKind::channel,
        draft.isPrivate, detail::channelParticipants(memberIDs(workspaceID), draft, m_currentUserID), 0, now());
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
    const std::optional<QString> name = nonEmpty(draft.name);
    if (!name)
        throw MockConversationRepositoryError::channelNameRequired();
    // The channel's own name does not count, so a change of letter case alone is accepted.
    if (channelNameTaken(*list, *name, channelID))
        throw MockConversationRepositoryError::channelExists();

    const Conversation &stored = (*list)[position];
    // Editing also makes an archived channel active again.
    const Conversation edited(stored.id(), stored.workspaceID(), *name, draft.topic.trimmed(),
        ConversationKind::channel, draft.isPrivate,
        detail::channelParticipants(memberIDs(workspaceID), draft, m_currentUserID), stored.unreadCount,
        stored.lastActivityAt, std::nullopt);
    (*list)[position] = edited;
    emitConversationEvent(ConversationEvent::conversationUpserted(edited), workspaceID);
    return edited;
}

Conversation KavloMockStore::archiveChannel(QUuid channelID, QUuid workspaceID)
{
    detail::requireChannelArchiveAccess(m_memberships, workspaceID, m_currentUserID);
    // Looked up without inserting: a refused operation leaves the store as it was.
    const qsizetype position
        = detail::requireArchivableChannel(m_conversationsByWorkspace.value(workspaceID), channelID);

    Conversation &archived = m_conversationsByWorkspace[workspaceID][position];
    archived.archivedAt = now();
    const Conversation result = archived;
    // Subscribers see an archived channel leave the list, not an upsert of the archived record.
    emitConversationEvent(ConversationEvent::conversationRemoved(result.id()), workspaceID);
    return result;
}

Conversation KavloMockStore::restoreChannel(QUuid channelID, QUuid workspaceID)
{
    detail::requireChannelArchiveAccess(m_memberships, workspaceID, m_currentUserID);
    // Looked up without inserting: a refused operation leaves the store as it was.
    const qsizetype position
        = detail::requireRestorableChannel(m_conversationsByWorkspace.value(workspaceID), channelID);

    Conversation &restored = m_conversationsByWorkspace[workspaceID][position];
    restored.archivedAt.reset(); // activity, unread count and participants stay as stored
    const Conversation result = restored;
    emitConversationEvent(ConversationEvent::conversationUpserted(listedConversation(result)), workspaceID);
    return result;
}

Conversation KavloMockStore::openDirectMessage(QUuid workspaceID, const QList<QUuid> &participantIDs)
{
    if (!membership(workspaceID, m_currentUserID))
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    const QSet<QUuid> participants
        = detail::directMessageParticipants(participantIDs, memberIDs(workspaceID), m_currentUserID);
    if (participants.size() != 2)
        throw MockConversationRepositoryError::directMessageRequiresExactlyOneParticipant();
    if (std::optional<Conversation> existing
        = detail::storedDirectMessage(m_conversationsByWorkspace.value(workspaceID), participants))
        return *existing;

    const QUuid other = detail::otherParticipant(participants, m_currentUserID);
    const auto profile = m_users.constFind(other);
    const QString name = profile != m_users.constEnd() ? profile->displayName : directMessageFallbackName;
    Conversation direct(QUuid::createUuid(), workspaceID, name, directMessageTopic, ConversationKind::directMessage,
        true, detail::sortedByIDText(participants), 0, now());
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
    const QList<Conversation> listed = conversations(workspaceID);
    countRead(listed.size());
    return detail::storedDirectMessage(listed, { m_currentUserID, memberID });
}

} // namespace kavlo
