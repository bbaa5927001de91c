#include "KavloData/LiveScaffold/ScaffoldWorkspaceSeed.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

namespace {

// The scaffold's people have addresses on the product's own mail domain, named after their handle.
const QString productMailDomain = QStringLiteral("kavlo.app");

QUuid fixedID(QStringView text)
{
    // The texts below are fixed and well formed.
    return *parseUUID(text);
}

QString emailFor(const QString &handle)
{
    return handle.mid(1) + u'@' + productMailDomain;
}

} // namespace

const QUuid &ScaffoldWorkspaceSeed::currentUserID()
{
    static const QUuid id = fixedID(u"EFEFEFEF-EFEF-EFEF-EFEF-EFEFEFEFEFEF");
    return id;
}

const QUuid &ScaffoldWorkspaceSeed::invitedWorkspaceID()
{
    static const QUuid id = fixedID(u"DADADADA-DADA-DADA-DADA-DADADADADADA");
    return id;
}

const QUuid &ScaffoldWorkspaceSeed::ownerID()
{
    static const QUuid id = fixedID(u"ABCDABCD-ABCD-ABCD-ABCD-ABCDABCDABCD");
    return id;
}

const UserProfile &ScaffoldWorkspaceSeed::currentUser()
{
    static const UserProfile user = [] {
        const QString handle = QStringLiteral("@phase1");
        return UserProfile(currentUserID(), QStringLiteral("Phase One User"), handle, emailFor(handle),
            QStringLiteral("Workspace Owner"), QStringLiteral("person.crop.circle.badge.plus"), std::nullopt,
            QStringLiteral("Preparing the real backend path"), false);
    }();
    return user;
}

const UserProfile &ScaffoldWorkspaceSeed::invitedWorkspaceOwner()
{
    static const UserProfile owner = [] {
        const QString handle = QStringLiteral("@launch-admin");
        return UserProfile(ownerID(), QStringLiteral("Launch Admin"), handle, emailFor(handle), QStringLiteral("Owner"),
            QStringLiteral("person.crop.circle.badge.checkmark"), std::nullopt,
            QStringLiteral("Holding the shared pilot workspace"), true);
    }();
    return owner;
}

const Workspace &ScaffoldWorkspaceSeed::invitedWorkspace()
{
    static const Workspace workspace(invitedWorkspaceID(), QStringLiteral("Pilot Workspace"),
        QStringLiteral("pilot-workspace"), QStringLiteral("Shared launch room for the first invited team."),
        QStringLiteral("Coordinate the pilot rollout"));
    return workspace;
}

} // namespace kavlo
