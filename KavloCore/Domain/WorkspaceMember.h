#pragma once
//! A person with their role in the workspace at hand, as member lists show them.

#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QUuid>

namespace kavlo {

class WorkspaceMember;
template <> WorkspaceMember fromJson<WorkspaceMember>(const Json &json);

class WorkspaceMember final {
public:
    //! The member's `id` is the profile's `id` as it is now; replacing `profile` later keeps it.
    WorkspaceMember(UserProfile profile, WorkspaceRole role)
        : profile(std::move(profile))
        , role(role)
        , m_id(this->profile.id())
    {
    }

    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }

    UserProfile profile;
    WorkspaceRole role;

    friend bool operator==(const WorkspaceMember &a, const WorkspaceMember &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.profile, b.profile, a.role, b.role);
    }

private:
    // Decoding takes "id" as written, even when it differs from the profile's.
    friend WorkspaceMember fromJson<WorkspaceMember>(const Json &json);
    WorkspaceMember(QUuid id, UserProfile profile, WorkspaceRole role)
        : profile(std::move(profile))
        , role(role)
        , m_id(id)
    {
    }

    QUuid m_id;
};

inline size_t qHash(const WorkspaceMember &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.profile, v.role);
}

[[nodiscard]] Json toJson(const WorkspaceMember &member);

} // namespace kavlo
