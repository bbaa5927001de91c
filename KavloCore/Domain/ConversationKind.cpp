/*
 * Maps each conversation kind to its fixed texts: raw value, list heading and symbol name. The raw
 * value is also the identity and the input of the kind's hash, so changing it affects all three
 * uses, while the heading can change on its own.
 */
#include "KavloCore/Domain/ConversationKind.h"

namespace kavlo {

QString toRawValue(ConversationKind kind)
{
    switch (kind) {
    case ConversationKind::channel:
        return QStringLiteral("channel");
    case ConversationKind::directMessage:
        return QStringLiteral("directMessage");
    }
    // Reached only by a value outside the enumeration, which is undefined behaviour in release
    // builds.
    Q_UNREACHABLE();
    return {};
}

QString id(ConversationKind kind)
{
    return toRawValue(kind);
}

QString title(ConversationKind kind)
{
    switch (kind) {
    case ConversationKind::channel:
        return QStringLiteral("Channels");
    case ConversationKind::directMessage:
        return QStringLiteral("Direct Messages");
    }
    Q_UNREACHABLE();
    return {};
}

QString symbol(ConversationKind kind)
{
    switch (kind) {
    case ConversationKind::channel:
        return QStringLiteral("number");
    case ConversationKind::directMessage:
        return QStringLiteral("person.crop.circle");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace kavlo
