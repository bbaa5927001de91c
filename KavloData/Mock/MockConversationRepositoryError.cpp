/*
 * Maps a channel or direct-message failure to its fixed text at construction, where the KavloError
 * base receives the message and m_kind keeps the case for later comparison.
 */
#include "KavloData/Mock/MockConversationRepositoryError.h"

#include <QString>

namespace kavlo {

namespace {

QString message(MockConversationRepositoryError::Kind kind)
{
    // Every declared case returns its own text, and there is no default label, so a compiler
    // warning for unhandled enum values can reveal a case added without one.
    switch (kind) {
    case MockConversationRepositoryError::Kind::channelNameRequired:
        return QStringLiteral("Enter a channel name to continue.");
    case MockConversationRepositoryError::Kind::channelExists:
        return QStringLiteral("A channel with that name already exists.");
    case MockConversationRepositoryError::Kind::channelNotFound:
        return QStringLiteral("Select a channel to continue.");
    case MockConversationRepositoryError::Kind::channelCreatePermissionDenied:
        return QStringLiteral("Only workspace owners and admins can create channels.");
    case MockConversationRepositoryError::Kind::channelEditPermissionDenied:
        return QStringLiteral("Only workspace owners and admins can edit channels.");
    case MockConversationRepositoryError::Kind::directMessageRequiresExactlyOneParticipant:
        return QStringLiteral("Direct messages in this phase are limited to 1:1 conversations.");
    case MockConversationRepositoryError::Kind::directMessageParticipantNotFound:
        return QStringLiteral("Select a workspace member to open a direct message.");
    }
    // Only a value outside the declared cases, such as one cast from an integer, could get this
    // far.
    Q_UNREACHABLE();
    return {};
}

} // namespace

MockConversationRepositoryError::MockConversationRepositoryError(Kind kind)
    : KavloError(message(kind))
    , m_kind(kind)
{
}

} // namespace kavlo
