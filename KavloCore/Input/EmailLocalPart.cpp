/*
 * Gathers characters into a piece until an "@" ends it, and keeps the first piece that is not
 * empty.
 */
#include "KavloCore/Input/EmailLocalPart.h"

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Input/TextCharacters.h"

namespace kavlo {

std::optional<QString> emailLocalPart(const QString &email)
{
    std::optional<QString> first;
    QString piece;
    detail::forEachCharacter(email, [&](QStringView character) {
        // The walk cannot be stopped early, so later characters are passed over.
        if (first)
            return;
        if (character == u"@") {
            // In "@ann@x" the first "@" ends an empty piece, so "ann" is kept.
            if (!piece.isEmpty())
                first = piece;
            piece.clear();
        } else {
            piece.append(character);
        }
    });
    if (!first && !piece.isEmpty())
        first = piece;
    return nonEmpty(first);
}

} // namespace kavlo
