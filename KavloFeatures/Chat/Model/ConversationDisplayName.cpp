/*
 * Picks the label by falling through candidates: the stored name for anything but a direct
 * message, then the participants in list order, then the trimmed stored name, then a fixed text.
 */
#include "KavloFeatures/Chat/Model/ConversationDisplayName.h"

namespace kavlo {

QString conversationDisplayName(const Conversation &conversation, const std::optional<QUuid> &currentUserID,
    const QHash<QUuid, UserProfile> &members)
{
    if (conversation.kind != ConversationKind::directMessage)
        return conversation.name;
    for (const QUuid &participant : conversation.participantIDs) {
        // Without a current user nobody is skipped, so the viewer's own name can win.
        if (currentUserID && participant == *currentUserID)
            continue;
        const auto member = members.constFind(participant);
        if (member == members.cend())
            continue;
        const QString name = member->displayName.trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QString name = conversation.name.trimmed();
    return name.isEmpty() ? QStringLiteral("Direct message") : name;
}

} // namespace kavlo
