/*
 * Renders id lists as filter text and cuts long ones into pieces; the text functions set no limit
 * themselves, so cutting has to come first.
 */
#include "KavloData/Supabase/Client/DataCallConventions.h"

#include "KavloCore/Foundation/Uuid.h"

#include <QStringList>

#include <algorithm>

namespace kavlo {

QString csvUUIDs(const QList<QUuid> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (const QUuid &id : ids)
        texts.append(lowercaseUUIDString(id));
    return texts.join(u',');
}

QString inFilter(const QList<QUuid> &ids)
{
    return QStringLiteral("in.(") + csvUUIDs(ids) + u')';
}

QList<QList<QUuid>> chunkedIDs(const QList<QUuid> &ids, qsizetype size)
{
    QList<QList<QUuid>> chunks;
    // A step of zero would keep the loop from ever ending.
    const qsizetype step = std::max<qsizetype>(size, 1);
    for (qsizetype start = 0; start < ids.size(); start += step)
        chunks.append(ids.mid(start, step));
    return chunks;
}

} // namespace kavlo
