#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"

#include <QString>

namespace kavlo {

namespace {

QString message(WorkspaceSetupRepositoryError::Kind kind)
{
    switch (kind) {
    case WorkspaceSetupRepositoryError::Kind::slugTaken:
        return QStringLiteral("That workspace URL is already taken.");
    case WorkspaceSetupRepositoryError::Kind::inviteNotFound:
        return QStringLiteral("We couldn't find a workspace for that invite token.");
    case WorkspaceSetupRepositoryError::Kind::inviteAccessDenied:
        return QStringLiteral("Only workspace owners and admins can manage invite access.");
    case WorkspaceSetupRepositoryError::Kind::membershipNotFound:
        return QStringLiteral("This workspace member could not be found.");
    case WorkspaceSetupRepositoryError::Kind::unauthorizedRoleTransition:
        return QStringLiteral("You don't have permission to apply that role change.");
    case WorkspaceSetupRepositoryError::Kind::lastOwnerRequired:
        return QStringLiteral("At least one workspace owner must remain.");
    case WorkspaceSetupRepositoryError::Kind::protectedArchiveAction:
        return QStringLiteral("Only workspace owners can archive or restore this workspace.");
    case WorkspaceSetupRepositoryError::Kind::channelArchiveRestricted:
        return QStringLiteral("Archive actions are blocked for this channel.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

WorkspaceSetupRepositoryError::WorkspaceSetupRepositoryError(Kind kind)
    : KavloError(message(kind))
    , m_kind(kind)
{
}

} // namespace kavlo
