/*
 * Formats UUIDs through Qt, and parses them only after a strict shape check of its own, before Qt
 * sees the text.
 */
#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

QString uppercaseUUIDString(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString lowercaseUUIDString(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

QString shortUUIDString(const QUuid &uuid)
{
    return uppercaseUUIDString(uuid).first(8);
}

std::optional<QUuid> parseUUID(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The 8-4-4-4-12 layout puts hyphens at these four indexes; a hyphen anywhere else fails
        // the hexadecimal test below.
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPosition) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

} // namespace kavlo
