#pragma once
//! The members a message body mentions, resolved by handle when the message is sent.

#include "KavloCore/Domain/UserProfile.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace kavlo {

//! The pattern of one mention token: an "@" that does not follow a letter, digit, ".", "_" or "-",
//! then 1 to 30 of those characters, captured as group 1.
inline constexpr QStringView mentionTokenPattern = u"(?<![A-Za-z0-9._-])@([A-Za-z0-9._-]{1,30})";

// Handles are matched exactly, lower-cased and without their "@": an e-mail address mentions
// nobody, and a full stop right after a handle becomes part of the token, so it does not resolve.
// When two members share a handle the first in `members` keeps it. Ids come in the order of their
// first mention, each once.
[[nodiscard]] QList<QUuid> parseMentionedUserIDs(const QString &body, const QList<UserProfile> &members);

} // namespace kavlo
