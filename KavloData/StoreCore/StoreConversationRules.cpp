/*
 * Decides who takes part in a conversation, which one a request means and whether a channel may
 * change state. The functions keep no state and leave the lists they are given untouched; the
 * caller applies the result. A returned position holds only until the list changes.
 */
#include "KavloData/StoreCore/StoreConversationRules.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/MockText.h"

#include <algorithm>

namespace kavlo::detail {

QList<QUuid> sortedByIDText(const QSet<QUuid> &ids)
{
    QList<QUuid> sorted(ids.cbegin(), ids.cend());
    // Set iteration order is unspecified, so sorting is what makes the result repeatable. Plain
    // string comparison keeps it independent of the locale.
    std::sort(sorted.begin(), sorted.end(),
        [](const QUuid &a, const QUuid &b) { return uppercaseUUIDString(a) < uppercaseUUIDString(b); });
    return sorted;
}

QSet<QUuid> idSet(const QList<QUuid> &ids)
{
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

QList<QUuid> distinctIDs(const QList<QUuid> &ids)
{
    QList<QUuid> distinct;
    QSet<QUuid> seen;
    for (const QUuid &id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct.append(id);
        }
    }
    return distinct;
}

qsizetype indexOfConversation(
    const QList<Conversation> &conversations, QUuid conversationID, std::optional<ConversationKind> kind)
{
    for (qsizetype i = 0; i < conversations.size(); ++i) {
        if (conversations[i].id() == conversationID && (!kind || conversations[i].kind == *kind))
            return i;
    }
    return -1;
}

bool channelNameTaken(const QList<Conversation> &conversations, const QString &name, std::optional<QUuid> except)
{
    return std::any_of(conversations.cbegin(), conversations.cend(), [&](const Conversation &conversation) {
        // The collation runs last, after the cheaper tests. With "General" stored, "general" is
        // taken unless that channel is the exception.
        return conversation.kind == ConversationKind::channel && (!except || conversation.id() != *except)
            && localizedCaseInsensitiveEqual(conversation.name, name);
    });
}

QList<QUuid> channelParticipants(const QList<QUuid> &memberIDs, const ChannelDraft &draft, QUuid currentUserID)
{
    QSet<QUuid> participants = idSet(memberIDs);
    // Intersect first, then insert, so the maker stays even when not named: members A, B, C, a
    // draft naming B and X, and maker A give A and B. A public channel ignores the draft's list.
    if (draft.isPrivate) {
        participants.intersect(idSet(draft.memberIDs));
        participants.insert(currentUserID);
    }
    return sortedByIDText(participants);
}

QSet<QUuid> directMessageParticipants(
    const QList<QUuid> &participantIDs, const QList<QUuid> &memberIDs, QUuid currentUserID)
{
    // If nobody named is a member, only the current user is left, so callers must check the size.
    QSet<QUuid> participants = idSet(participantIDs).intersect(idSet(memberIDs));
    participants.insert(currentUserID);
    return participants;
}

std::optional<Conversation> storedDirectMessage(
    const QList<Conversation> &conversations, const QSet<QUuid> &participants)
{
    for (const Conversation &conversation : conversations) {
        // Comparing sets ignores order, and a group of A, B, C does not match A, B.
        if (conversation.kind == ConversationKind::directMessage && idSet(conversation.participantIDs) == participants)
            return conversation;
    }
    return std::nullopt;
}

QUuid otherParticipant(const QSet<QUuid> &participants, QUuid currentUserID)
{
    // Stays the null id when the current user is alone; with several others, iteration order
    // decides which is returned.
    QUuid other;
    for (const QUuid &id : participants) {
        if (id != currentUserID)
            other = id;
    }
    return other;
}

namespace {

bool isActiveChannel(const Conversation &conversation)
{
    return conversation.kind == ConversationKind::channel && !conversation.archivedAt;
}

} // namespace

qsizetype requireArchivableChannel(const QList<Conversation> &conversations, QUuid channelID)
{
    const qsizetype position = indexOfConversation(conversations, channelID);
    // The position is tested first, since -1 must not index the list.
    if (position < 0 || !isActiveChannel(conversations[position]))
        throw WorkspaceSetupRepositoryError::channelArchiveRestricted();
    // The count includes the channel itself: with two active one remains, with one the call is
    // refused.
    if (std::count_if(conversations.cbegin(), conversations.cend(), isActiveChannel) < 2)
        throw WorkspaceSetupRepositoryError::channelArchiveRestricted();
    return position;
}

qsizetype requireRestorableChannel(const QList<Conversation> &conversations, QUuid channelID)
{
    const qsizetype position = indexOfConversation(conversations, channelID);
    if (position < 0 || conversations[position].kind != ConversationKind::channel
        || !conversations[position].archivedAt)
        throw WorkspaceSetupRepositoryError::channelArchiveRestricted();
    return position;
}

} // namespace kavlo::detail
