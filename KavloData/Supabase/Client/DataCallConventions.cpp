#include "KavloData/Supabase/Client/DataCallConventions.h"

#include "KavloCore/Foundation/Uuid.h"

#include <QStringList>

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

} // namespace kavlo
