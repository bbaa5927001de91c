#pragma once
//! The channel, direct-message and message rules both in-memory stores apply alike.

#include "KavloCore/Domain/ChannelDraft.h"
#include "KavloCore/Domain/Conversation.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace kavlo::detail {

//! How long a typing indication lasts without a new call; ending it then is up to whoever
//! receives the event.
inline constexpr std::chrono::seconds typingIndicationLifetime { 6 };

//! Each id once, in plain code-point order of the upper-case UUID texts: the order of every
//! participant list the stores build.
[[nodiscard]] QList<QUuid> sortedByIDText(const QSet<QUuid> &ids);

[[nodiscard]] QSet<QUuid> idSet(const QList<QUuid> &ids);

//! Each id once, in the order first named (a message's mentions).
[[nodiscard]] QList<QUuid> distinctIDs(const QList<QUuid> &ids);

//! The position of the list's first conversation with this id (and kind, when given), or -1.
[[nodiscard]] qsizetype indexOfConversation(const QList<Conversation> &conversations, QUuid conversationID,
    std::optional<ConversationKind> kind = std::nullopt);

//! Whether another channel of the list, archived and private ones included, has a name that
//! compares as the same as `name` (the current locale's collation, letter case ignored). The
//! channel `except` does not count, so renaming a channel to a change of letter case is accepted.
[[nodiscard]] bool channelNameTaken(
    const QList<Conversation> &conversations, const QString &name, std::optional<QUuid> except = std::nullopt);

//! A channel's participants: a public channel is the workspace's members; a private one the
//! members the draft names, plus the user making it.
[[nodiscard]] QList<QUuid> channelParticipants(
    const QList<QUuid> &memberIDs, const ChannelDraft &draft, QUuid currentUserID);

//! The people of a direct message: those named who are members of the workspace, plus the current
//! user. Non-members and repeats drop out; naming oneself is harmless. A one-to-one conversation
//! needs exactly two.
[[nodiscard]] QSet<QUuid> directMessageParticipants(
    const QList<QUuid> &participantIDs, const QList<QUuid> &memberIDs, QUuid currentUserID);

//! The list's first direct message between exactly these people.
[[nodiscard]] std::optional<Conversation> storedDirectMessage(
    const QList<Conversation> &conversations, const QSet<QUuid> &participants);

//! The one participant who is not the current user.
[[nodiscard]] QUuid otherParticipant(const QSet<QUuid> &participants, QUuid currentUserID);

//! The position of the channel to archive: a channel of the list, active, and not the last active
//! channel (a workspace keeps at least one). Anything else fails with
//! WorkspaceSetupRepositoryError::channelArchiveRestricted.
[[nodiscard]] qsizetype requireArchivableChannel(const QList<Conversation> &conversations, QUuid channelID);

//! The position of the channel to restore: an archived channel of the list, else
//! WorkspaceSetupRepositoryError::channelArchiveRestricted.
[[nodiscard]] qsizetype requireRestorableChannel(const QList<Conversation> &conversations, QUuid channelID);

} // namespace kavlo::detail
