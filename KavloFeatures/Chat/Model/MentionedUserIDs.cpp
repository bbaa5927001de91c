/*
 * Builds a lookup from normalized handle to user id, then scans the body for mention tokens and
 * collects the ids they resolve to.
 */
#include "KavloFeatures/Chat/Model/MentionedUserIDs.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace kavlo {

QList<QUuid> parseMentionedUserIDs(const QString &body, const QList<UserProfile> &members)
{
    QHash<QString, QUuid> idByHandle;
    for (const UserProfile &member : members) {
        QString handle = member.handle.trimmed().toLower();
        // Only one leading "@" goes: " @Ana " is stored as "ana", the form a captured token takes
        // once lower-cased.
        if (handle.startsWith(QLatin1Char('@')))
            handle.remove(0, 1);
        if (!handle.isEmpty() && !idByHandle.contains(handle))
            idByHandle.insert(handle, member.id());
    }
    static const QRegularExpression token(mentionTokenPattern.toString());
    if (idByHandle.isEmpty() || !token.isValid())
        return {};
    QList<QUuid> ids;
    QSet<QUuid> seen;
    for (auto matches = token.globalMatch(body); matches.hasNext();) {
        const auto found = idByHandle.constFind(matches.next().captured(1).toLower());
        if (found != idByHandle.cend() && !seen.contains(*found)) {
            // The set only filters repeats; the list keeps the order, so "@bo @ana @bo" gives bo,
            // ana.
            seen.insert(*found);
            ids.append(*found);
        }
    }
    return ids;
}

} // namespace kavlo
