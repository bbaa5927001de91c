#pragma once
//! The failures of the workspace and channel rules of both in-memory backends, each with its fixed message.

#include "KavloCore/Foundation/KavloError.h"

#include <QHashFunctions>

#include <array>

namespace kavlo {

// One error type for the workspace rules of the preview store and the live scaffold: the application
// model shows its description when a workspace setup or administration action fails. Values are
// equal when they are the same case.
class WorkspaceSetupRepositoryError final : public KavloError {
public:
    enum class Kind {
        slugTaken,
        inviteNotFound,
        inviteAccessDenied,
        membershipNotFound,
        unauthorizedRoleTransition,
        lastOwnerRequired,
        protectedArchiveAction,
        channelArchiveRestricted,
    };
    static constexpr std::array allKinds {
        Kind::slugTaken,
        Kind::inviteNotFound,
        Kind::inviteAccessDenied,
        Kind::membershipNotFound,
        Kind::unauthorizedRoleTransition,
        Kind::lastOwnerRequired,
        Kind::protectedArchiveAction,
        Kind::channelArchiveRestricted,
    };

    explicit WorkspaceSetupRepositoryError(Kind kind);

    [[nodiscard]] static WorkspaceSetupRepositoryError slugTaken()
    {
        return WorkspaceSetupRepositoryError(Kind::slugTaken);
    }
    [[nodiscard]] static WorkspaceSetupRepositoryError inviteNotFound()
    {
        return WorkspaceSetupRepositoryError(Kind::inviteNotFound);
    }
    [[nodiscard]] static WorkspaceSetupRepositoryError inviteAccessDenied()
    {
        return WorkspaceSetupRepositoryError(Kind::inviteAccessDenied);
    }
    [[nodiscard]] static WorkspaceSetupRepositoryError membershipNotFound()
    {
        return WorkspaceSetupRepositoryError(Kind::membershipNotFound);
    }
    [[nodiscard]] static WorkspaceSetupRepositoryError unauthorizedRoleTransition()
    {
        return WorkspaceSetupRepositoryError(Kind::unauthorizedRoleTransition);
    }
    [[nodiscard]] static WorkspaceSetupRepositoryError lastOwnerRequired()
    {
        return WorkspaceSetupRepositoryError(Kind::lastOwnerRequired);
    }
    [[nodiscard]] static WorkspaceSetupRepositoryError protectedArchiveAction()
    {
        return WorkspaceSetupRepositoryError(Kind::protectedArchiveAction);
    }
    [[nodiscard]] static WorkspaceSetupRepositoryError channelArchiveRestricted()
    {
        return WorkspaceSetupRepositoryError(Kind::channelArchiveRestricted);
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }

    friend bool operator==(const WorkspaceSetupRepositoryError &a, const WorkspaceSetupRepositoryError &b) noexcept
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

//! The case alone.
inline size_t qHash(const WorkspaceSetupRepositoryError &error, size_t seed = 0) noexcept
{
    return ::qHash(int(error.kind()), seed);
}

} // namespace kavlo
