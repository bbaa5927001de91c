/*
 * Maps each notification type to two fixed texts, its case name and its symbol name.
 */
#include "KavloCore/Domain/NotificationType.h"

namespace kavlo {

QString toRawValue(NotificationType type)
{
    // There is no default label, so a compiler can warn when a new case is left out. A value
    // outside the enum would reach Q_UNREACHABLE, which is undefined behaviour in release builds.
    switch (type) {
    case NotificationType::mention:
        return QStringLiteral("mention");
    case NotificationType::directMessage:
        return QStringLiteral("directMessage");
    case NotificationType::threadReply:
        return QStringLiteral("threadReply");
    case NotificationType::taskAssigned:
        return QStringLiteral("taskAssigned");
    case NotificationType::dueSoon:
        return QStringLiteral("dueSoon");
    }
    Q_UNREACHABLE();
    return {};
}

QString id(NotificationType type)
{
    // Changing a raw text therefore changes the identity too, and also the hash, which is computed
    // from toRawValue.
    return toRawValue(type);
}

QString symbol(NotificationType type)
{
    switch (type) {
    case NotificationType::mention:
        return QStringLiteral("at");
    case NotificationType::directMessage:
        return QStringLiteral("bubble.left.and.bubble.right");
    case NotificationType::threadReply:
        return QStringLiteral("text.bubble");
    case NotificationType::taskAssigned:
        return QStringLiteral("checklist");
    case NotificationType::dueSoon:
        return QStringLiteral("clock.badge.exclamationmark");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace kavlo
