/*
 * Trims an optional text, using the fallback when it is absent or only white space.
 */
#include "KavloData/Supabase/Support/RepositoryText.h"

namespace kavlo::detail {

QString trimmedOr(const std::optional<QString> &text, const QString &fallback)
{
    if (!text)
        return fallback;
    QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace kavlo::detail
