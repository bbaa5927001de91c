/*
 * Maps each search result kind to its fixed text, which also serves as its id and, through the
 * header's qHash, as the input to its hash.
 */
#include "KavloCore/Domain/SearchResultKind.h"

namespace kavlo {

QString toRawValue(SearchResultKind kind)
{
    switch (kind) {
    case SearchResultKind::conversation:
        return QStringLiteral("conversation");
    case SearchResultKind::task:
        return QStringLiteral("task");
    case SearchResultKind::person:
        return QStringLiteral("person");
    case SearchResultKind::workspace:
        return QStringLiteral("workspace");
    }
    Q_UNREACHABLE();
    return {};
}

QString id(SearchResultKind kind)
{
    return toRawValue(kind);
}

} // namespace kavlo
