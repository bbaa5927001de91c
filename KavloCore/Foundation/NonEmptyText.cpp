#include "KavloCore/Foundation/NonEmptyText.h"

namespace kavlo {

std::optional<QString> nonEmpty(const QString &text)
{
    // QString::trimmed removes what QChar::isSpace accepts: the Unicode space separators and the
    // line and paragraph breaks, ASCII controls \t \n \v \f \r and U+0085 included.
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    return text ? nonEmpty(*text) : std::nullopt;
}

} // namespace kavlo
