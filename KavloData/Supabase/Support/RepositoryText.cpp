#include "KavloData/Supabase/Support/RepositoryText.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo::detail {

QString shortID(const QUuid &id)
{
    return uppercaseUUIDString(id).left(8);
}

QString trimmedOr(const std::optional<QString> &text, const QString &fallback)
{
    if (!text)
        return fallback;
    QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace kavlo::detail
