/*
 * Draws each invite token from a fresh random UUID, storing nothing.
 */
#include "KavloData/StoreCore/WorkspaceStarterContent.h"

#include <QUuid>

namespace kavlo::detail {

QString newInviteToken()
{
    return QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128)).toLower();
}

} // namespace kavlo::detail
