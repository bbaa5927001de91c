#pragma once
//! The fixed people and workspace the live scaffold starts with.

#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"

#include <QUuid>

namespace kavlo {

// The signed-in scaffold user (profile not yet complete), the owner of the one invited pilot
// workspace, and that workspace. The user is not a member of it at start. Each value is built on
// first use and never changes.
class ScaffoldWorkspaceSeed final {
public:
    ScaffoldWorkspaceSeed() = delete;

    //! EFEFEFEF-EFEF-EFEF-EFEF-EFEFEFEFEFEF
    [[nodiscard]] static const QUuid &currentUserID();
    //! DADADADA-DADA-DADA-DADA-DADADADADADA
    [[nodiscard]] static const QUuid &invitedWorkspaceID();
    //! ABCDABCD-ABCD-ABCD-ABCD-ABCDABCDABCD
    [[nodiscard]] static const QUuid &ownerID();
    //! "Phase One User", "@phase1".
    [[nodiscard]] static const UserProfile &currentUser();
    //! "Launch Admin", "@launch-admin".
    [[nodiscard]] static const UserProfile &invitedWorkspaceOwner();
    //! "Pilot Workspace", slug "pilot-workspace".
    [[nodiscard]] static const Workspace &invitedWorkspace();
};

} // namespace kavlo
