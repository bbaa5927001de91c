/*
 * Ties a user to a workspace by identifier only, without holding either record. The three
 * identifiers have no setters, while the role can be changed in place. Equality and hash include
 * the role, so two copies of one membership with different roles are unequal.
 */
#pragma once
//! The record that one user belongs to one workspace with one role.

#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QUuid>

namespace kavlo {

class WorkspaceMembership final {
public:
    WorkspaceMembership(QUuid id, QUuid workspaceID, QUuid userID, WorkspaceRole role)
        : role(role)
        , m_id(id)
        , m_workspaceID(workspaceID)
        , m_userID(userID)
    {
    }

    //! The membership's own identifier, neither the workspace's nor the user's.
    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }
    [[nodiscard]] const QUuid &workspaceID() const noexcept { return m_workspaceID; }
    [[nodiscard]] const QUuid &userID() const noexcept { return m_userID; }

    // Changing the role also changes the hash of the value.
    WorkspaceRole role;

    friend bool operator==(const WorkspaceMembership &a, const WorkspaceMembership &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.m_workspaceID, b.m_workspaceID, a.m_userID, b.m_userID, a.role, b.role);
    }

private:
    QUuid m_id;
    QUuid m_workspaceID;
    QUuid m_userID;
};

// Takes the same fields as operator==, so equal memberships hash equally; a field added to one
// must be added to the other.
inline size_t qHash(const WorkspaceMembership &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.workspaceID(), v.userID(), v.role);
}

[[nodiscard]] Json toJson(const WorkspaceMembership &membership);
template <> WorkspaceMembership fromJson<WorkspaceMembership>(const Json &json);

} // namespace kavlo
