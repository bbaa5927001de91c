// The scaffold store's channels and direct messages. Channel management (create, edit, archive,
// restore) looks only at the user's membership and role, not at whether the workspace is archived.
// Conversations are never deleted; every order is applied to the copies handed out.

#include "KavloData/LiveScaffold/LiveScaffoldError.h"
#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/MockText.h"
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

// Both listings give this refusal, while creating or editing a channel and opening a direct
// message report a non-member with WorkspaceSetupRepositoryError instead.
const QString workspaceNotAvailable = QStringLiteral("This workspace is not available in the scaffold.");
const QString channelNameRequired = QStringLiteral("Enter a channel name to continue.");
const QString channelExists = QStringLiteral("A channel with that name already exists.");

} // namespace

// --- Visibility and lookups -----------------------------------------------------------------------

bool LiveScaffoldWorkspaceStore::canAccess(const Conversation &conversation, QUuid userID) const
{
    // Direct messages are private, so only their participants see them.
    return !conversation.archivedAt && isWorkspaceMember(userID, conversation.workspaceID())
        && (!conversation.isPrivate || conversation.participantIDs.contains(userID));
}

// Returns copies in stored order with participants and unread counts as stored; conversations()
// fills in the per-user values afterwards. A workspace without an entry gives an empty list,
// because value() does not insert one.
QList<Conversation> LiveScaffoldWorkspaceStore::accessibleConversations(QUuid workspaceID, QUuid userID) const
{
    QList<Conversation> result;
    for (const Conversation &conversation : m_conversationsByWorkspace.value(workspaceID)) {
        if (canAccess(conversation, userID))
            result.append(conversation);
    }
    return result;
}

// The read time itself counts as read: with messages created at 10, 20 and 30 and a read time of
// 20, the search stops at 30 and the result is 1. A read time of 30 or later gives 0.
qint64 LiveScaffoldWorkspaceStore::unreadCount(QUuid conversationID, QUuid userID) const
{
    // For a conversation without messages this refers to a shared empty log, so both paths below
    // return 0 without a special case.
    const MessageLog &messages = storedMessages(conversationID);
    const auto readUpTo = m_readTimestamps.constFind({ conversationID, userID });
    if (readUpTo == m_readTimestamps.constEnd())
        return messages.size(); // the user's own messages and replies count too
    // Stored order is time order: everything after the first message newer than the read time.
    const auto firstUnread = std::upper_bound(messages.cbegin(), messages.cend(), *readUpTo,
        [](Timestamp time, const Message &message) { return time < message.createdAt; });
    return qint64(messages.cend() - firstUnread);
}

// Searches every workspace and checks neither access nor archiving, so callers must have done that
// themselves. sendMessage uses it after its own access check, to publish the record with its new
// activity time.
std::optional<Conversation> LiveScaffoldWorkspaceStore::conversation(QUuid conversationID) const
{
    for (const QList<Conversation> &list : m_conversationsByWorkspace) {
        for (const Conversation &conversation : list) {
            if (conversation.id() == conversationID)
                return conversation;
        }
    }
    return std::nullopt;
}

// The pointer leads into the stored list, so writes through it change the store. Use it at once:
// appending a conversation to the same workspace can move the elements and leave it dangling.
Conversation *LiveScaffoldWorkspaceStore::storedConversation(QUuid conversationID)
{
    for (QList<Conversation> &list : m_conversationsByWorkspace) {
        for (Conversation &conversation : list) {
            if (conversation.id() == conversationID)
                return &conversation;
        }
    }
    return nullptr;
}

// --- Listings -----------------------------------------------------------------------------------------

QList<Conversation> LiveScaffoldWorkspaceStore::conversations(QUuid workspaceID) const
{
    const QUuid userID = currentUser().id();
    if (!isWorkspaceMember(m_currentUserID, workspaceID))
        throw LiveScaffoldError::unavailable(workspaceNotAvailable);
    // Fetched once, since every public channel below gets the same list.
    const QList<QUuid> members = memberIDs(workspaceID);
    QList<Conversation> result = accessibleConversations(workspaceID, userID);
    for (Conversation &conversation : result) {
        // A public channel is open to everyone in the workspace, whoever joined after it was made.
        if (conversation.kind == ConversationKind::channel && !conversation.isPrivate)
            conversation.participantIDs = members;
        // Counted for this user on the copy only; the stored record keeps the 0 it was created
        // with.
        conversation.unreadCount = unreadCount(conversation.id(), userID);
    }
    sortConversationsByActivity(result);
    return result;
}

// Archived channels fail canAccess, so this reads the workspace's list directly and applies a role
// check in its place. Private channels are listed too, whether or not the user is a participant.
QList<Conversation> LiveScaffoldWorkspaceStore::archivedChannels(QUuid workspaceID) const
{
    if (!isWorkspaceMember(m_currentUserID, workspaceID))
        throw LiveScaffoldError::unavailable(workspaceNotAvailable);
    // The role sits in the membership record, so its position is needed as well as the yes or no
    // answer above. A negative index must not reach m_memberships.
    const qsizetype own = membershipIndex(workspaceID, m_currentUserID);
    if (own < 0)
        throw LiveScaffoldError::unavailable(workspaceNotAvailable);
    // Only the plain member role is turned away; every other role passes.
    if (m_memberships[own].role == WorkspaceRole::member)
        throw WorkspaceSetupRepositoryError::unauthorizedRoleTransition();
    QList<Conversation> result;
    for (const Conversation &conversation : m_conversationsByWorkspace.value(workspaceID)) {
        if (conversation.kind == ConversationKind::channel && conversation.archivedAt)
            result.append(conversation);
    }
    sortArchivedChannels(result);
    return result;
}

// --- Channel management ---------------------------------------------------------------------------------

Conversation LiveScaffoldWorkspaceStore::archiveChannel(QUuid channelID, QUuid workspaceID)
{
    // Rights are checked before the channel is looked up, so a user without them gets the same
    // answer whether or not the channel exists.
    detail::requireChannelArchiveAccess(m_memberships, workspaceID, currentUser().id());
    // Looked up without inserting: a refused operation leaves the store as it was.
    const qsizetype position
        = detail::requireArchivableChannel(m_conversationsByWorkspace.value(workspaceID), channelID);

    // The position was found in a copy of the list, and it fits the stored list because nothing
    // changes that list in between.
    Conversation &archived = m_conversationsByWorkspace[workspaceID][position];
    // This one field hides the channel: canAccess refuses it from now on, so it drops out of
    // conversations() and its messages can no longer be read or sent. The messages themselves stay
    // stored for a later restore.
    archived.archivedAt = now();
    // Copied so that the event and the return value do not depend on a reference into the stored
    // list.
    const Conversation result = archived;
    // Subscribers see the channel leave the list, not an upsert of the archived record.
    emitConversationEvent(ConversationEvent::conversationRemoved(result.id()), workspaceID);
    return result;
}

Conversation LiveScaffoldWorkspaceStore::restoreChannel(QUuid channelID, QUuid workspaceID)
{
    detail::requireChannelArchiveAccess(m_memberships, workspaceID, currentUser().id());
    const qsizetype position
        = detail::requireRestorableChannel(m_conversationsByWorkspace.value(workspaceID), channelID);

    Conversation &restored = m_conversationsByWorkspace[workspaceID][position];
    restored.archivedAt.reset(); // its last activity stays as it was
    const Conversation result = restored;
    // The upsert carries the stored record, without the member list and unread count that
    // conversations() works out for each reader.
    emitConversationEvent(ConversationEvent::conversationUpserted(result), workspaceID);
    return result;
}

Conversation LiveScaffoldWorkspaceStore::createChannel(QUuid workspaceID, const ChannelDraft &draft)
{
    const UserProfile user = currentUser();
    const qsizetype own = membershipIndex(workspaceID, user.id());
    if (own < 0)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    // Needs a valid index, so the membership test has to come first.
    if (m_memberships[own].role == WorkspaceRole::member)
        throw LiveScaffoldError::unavailable(QStringLiteral("Only workspace owners and admins can create channels."));
    // Trimmed before both checks, so " general " is compared and stored as "general", and a name
    // made only of spaces is refused as empty.
    const QString name = draft.name.trimmed();
    if (name.isEmpty())
        throw LiveScaffoldError::unavailable(channelNameRequired);
    // The check receives the workspace's whole list, archived channels included.
    if (channelNameTaken(m_conversationsByWorkspace.value(workspaceID), name))
        throw LiveScaffoldError::unavailable(channelExists);

    // Every refusal lies above this point, so a rejected draft stores nothing and sends no event.
    // The channel starts with 0 unread messages and its creation time as last activity.
    const Conversation channel(QUuid::createUuid(), workspaceID, name, draft.topic.trimmed(), ConversationKind::channel,
        draft.isPrivate, detail::channelParticipants(memberIDs(workspaceID), draft, user.id()), 0, now());
    // Here inserting is wanted: operator[] creates the list for a workspace's first conversation.
    // Storing comes before the event, so a subscriber that reads back finds the channel.
    m_conversationsByWorkspace[workspaceID].append(channel);
    emitConversationEvent(ConversationEvent::conversationUpserted(channel), workspaceID);
    return channel;
}

Conversation LiveScaffoldWorkspaceStore::updateChannel(QUuid channelID, QUuid workspaceID, const ChannelDraft &draft)
{
    const UserProfile user = currentUser();
    const qsizetype own = membershipIndex(workspaceID, user.id());
    if (own < 0)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    if (m_memberships[own].role == WorkspaceRole::member)
        throw LiveScaffoldError::unavailable(QStringLiteral("Only workspace owners and admins can edit channels."));
    // find() inserts nothing for an unknown workspace, and its iterator serves for the lookup, the
    // name check and the final write.
    const auto list = m_conversationsByWorkspace.find(workspaceID);
    // A workspace without a list counts as -1, so it ends in the same error as an unknown channel.
    // The kind is passed along to keep a direct message from being edited as a channel.
    const qsizetype position = list == m_conversationsByWorkspace.end()
        ? -1
        : indexOfConversation(*list, channelID, ConversationKind::channel);
    if (position < 0)
        throw LiveScaffoldError::unavailable(QStringLiteral("Select a channel to continue."));
    const QString name = draft.name.trimmed();
    if (name.isEmpty())
        throw LiveScaffoldError::unavailable(channelNameRequired);
    // The channel's own name does not count, so a change of letter case alone is accepted.
    if (channelNameTaken(*list, name, channelID))
        throw LiveScaffoldError::unavailable(channelExists);

    // Read only while the replacement is built, then overwritten by it. The IDs, unread count and
    // last activity carry over, so an edit does not count as activity; participants are worked out
    // again from the draft and the current members.
    const Conversation &stored = list->at(position);
    // Editing also makes an archived channel active again.
    const Conversation edited(stored.id(), stored.workspaceID(), name, draft.topic.trimmed(), ConversationKind::channel,
        draft.isPrivate, detail::channelParticipants(memberIDs(workspaceID), draft, user.id()), stored.unreadCount,
        stored.lastActivityAt, std::nullopt);
    (*list)[position] = edited;
    emitConversationEvent(ConversationEvent::conversationUpserted(edited), workspaceID);
    return edited;
}

// Opening is repeatable: the same pair gets its stored conversation back, and a new one is created
// only when none is found.
Conversation LiveScaffoldWorkspaceStore::openDirectMessage(QUuid workspaceID, const QList<QUuid> &participantIDs)
{
    const UserProfile user = currentUser();
    if (!isWorkspaceMember(user.id(), workspaceID))
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    // The result is a set, so a person named twice in the request counts once.
    const QSet<QUuid> participants
        = detail::directMessageParticipants(participantIDs, memberIDs(workspaceID), user.id());
    // A set of one or of three people is refused here, which also guarantees that there is exactly
    // one other participant below.
    if (participants.size() != 2)
        throw LiveScaffoldError::unavailable(
            QStringLiteral("Direct messages in this phase are limited to 1:1 conversations."));
    // Nothing changed in this case, so no event is sent.
    if (std::optional<Conversation> existing
        = detail::storedDirectMessage(m_conversationsByWorkspace.value(workspaceID), participants))
        return *existing;

    // The conversation is named after the other person, by their display name at this moment; an
    // ID without a stored profile gets the general title.
    const QUuid other = detail::otherParticipant(participants, user.id());
    const auto profile = m_usersByID.constFind(other);
    const QString name = profile != m_usersByID.constEnd() ? profile->displayName : QStringLiteral("Direct message");
    // The private flag is what makes canAccess limit the conversation to its two participants. A
    // QSet has no fixed order, so the IDs are sorted to give the stored list a stable one.
    const Conversation direct(QUuid::createUuid(), workspaceID, name, QStringLiteral("Direct messages"),
        ConversationKind::directMessage, true, detail::sortedByIDText(participants), 0, now());
    m_conversationsByWorkspace[workspaceID].append(direct);
    emitConversationEvent(ConversationEvent::conversationUpserted(direct), workspaceID);
    return direct;
}

} // namespace kavlo
