#pragma once
//! The name the app shows for a conversation.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/UserProfile.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

//! A channel's stored name; for a direct message the first other participant in `members` with a
//! name, else its trimmed stored name, else "Direct message".
[[nodiscard]] QString conversationDisplayName(const Conversation &conversation,
    const std::optional<QUuid> &currentUserID, const QHash<QUuid, UserProfile> &members);

} // namespace kavlo
