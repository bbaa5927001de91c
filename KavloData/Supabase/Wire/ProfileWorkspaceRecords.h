#pragma once
//! The records of profiles, workspace memberships and workspaces: their table rows, the profile
//! update, and the bodies and answers of the workspace remote procedures.

#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Supabase/Wire/WireCoding.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>

namespace kavlo {

struct ProfileUpdateDraft;
struct WorkspaceSetupDraft;

//! A row of "profiles". Texts are held as sent; a blank one counts as absent when it is mapped.
struct ProfileRow {
    enum class CodingKeys {
        id,
        displayName,
        handle,
        email,
        roleTitle,
        avatarSymbol,
        avatarImageData,
        statusLine,
        profileCompletedAt,
    };
    friend constexpr std::array<std::string_view, 9> codingKeyStrings(CodingKeys)
    {
        return { "id", "display_name", "handle", "email", "role_title", "avatar_symbol", "avatar_image_data",
            "status_line", "profile_completed_at" };
    }

    QUuid id;
    std::optional<QString> displayName;
    std::optional<QString> handle;
    std::optional<QString> email;
    std::optional<QString> roleTitle;
    std::optional<QString> avatarSymbol;
    //! Base64 text; text that does not decode strictly gives no image, but never fails the row.
    std::optional<QString> avatarImageData;
    std::optional<QString> statusLine;
    //! Kept as text: the profile is complete exactly when this is not blank.
    std::optional<QString> profileCompletedAt;

    [[nodiscard]] static ProfileRow fromJson(const Json &json);
};

//! Body of the profile PATCH. Unlike every other body it writes null for its absent optional
//! fields, so an update clears the role title, status line and image the draft leaves out.
struct ProfileUpdateRequest {
    enum class CodingKeys { displayName, handle, roleTitle, statusLine, avatarImageData, profileCompletedAt };
    friend constexpr std::array<std::string_view, 6> codingKeyStrings(CodingKeys)
    {
        return { "display_name", "handle", "role_title", "status_line", "avatar_image_data", "profile_completed_at" };
    }

    QString displayName;
    QString handle;
    std::optional<QString> roleTitle;
    std::optional<QString> statusLine;
    //! Base64 text of the image (standard alphabet, padded, one line).
    std::optional<QString> avatarImageData;
    //! The request time in the body timestamp form: every update marks the profile complete.
    QString profileCompletedAt;

    //! The body of a draft: display name, role title and status line trimmed (a blank optional
    //! becomes null), the handle after the handle rules, the image as Base64, completed now.
    [[nodiscard]] static ProfileUpdateRequest make(const ProfileUpdateDraft &draft, Timestamp requestTime);

    //! Written in the order display name, handle, completion, role title, status line, image.
    [[nodiscard]] WireBody toJson() const;
};

//! A row of "workspace_memberships", and the answer rows of the member role change.
struct MembershipRow {
    enum class CodingKeys { id, workspaceID, userID, role };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "id", "workspace_id", "user_id", "role" };
    }

    //! When absent the client gives the membership a new random identifier.
    std::optional<QUuid> id;
    QUuid workspaceID;
    QUuid userID;
    std::optional<QString> role;

    //! The role text trimmed and lower-cased: "owner", "admin", and member for anything else,
    //! an absent role included. Never fails.
    [[nodiscard]] WorkspaceRole resolvedRole() const;

    [[nodiscard]] static MembershipRow fromJson(const Json &json);
};

//! A row of "workspaces", and each row of the workspace procedures' answers.
struct WorkspaceRow {
    enum class CodingKeys { id, name, slug, tagline, heroTitle, archivedAt };
    friend constexpr std::array<std::string_view, 6> codingKeyStrings(CodingKeys)
    {
        return { "id", "name", "slug", "tagline", "hero_title", "archived_at" };
    }

    QUuid id;
    std::optional<QString> name;
    std::optional<QString> slug;
    std::optional<QString> tagline;
    std::optional<QString> heroTitle;
    //! Absent for a workspace in use; an unreadable time fails the row.
    std::optional<Timestamp> archivedAt;

    [[nodiscard]] static WorkspaceRow fromJson(const Json &json);
};

//! Answer of "create_workspace" and "join_workspace_with_invite": an array of workspace rows, or
//! one workspace row object read as a list of one. It has no keys of its own.
struct WorkspaceRPCResponse {
    QList<WorkspaceRow> rows;

    //! An array fails at its first bad element. Anything that is not an array is read as one row,
    //! and that row's failure is the one reported.
    [[nodiscard]] static WorkspaceRPCResponse fromJson(const Json &json);
};

//! Body of "create_workspace".
struct CreateWorkspaceRequest {
    enum class CodingKeys { workspaceName, workspaceSlug, workspaceTagline, workspaceHeroTitle };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        return { "workspace_name", "workspace_slug", "workspace_tagline", "workspace_hero_title" };
    }

    QString workspaceName;
    QString workspaceSlug;
    std::optional<QString> workspaceTagline;
    std::optional<QString> workspaceHeroTitle;

    //! Every text trimmed. A tagline or hero title the draft has is written even when that leaves
    //! it empty; one the draft lacks is left out.
    [[nodiscard]] static CreateWorkspaceRequest make(const WorkspaceSetupDraft &draft);

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "join_workspace_with_invite".
struct JoinWorkspaceWithInviteRequest {
    enum class CodingKeys { inviteToken };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "invite_token" }; }

    //! Trimmed by the caller.
    QString inviteToken;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "workspace_invite_token".
struct WorkspaceInviteTokenRequest {
    enum class CodingKeys { targetWorkspaceID };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "target_workspace_id" }; }

    QUuid targetWorkspaceID;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "workspace_update_member_role".
struct WorkspaceMemberRoleUpdateRequest {
    enum class CodingKeys { workspaceID, targetUserID, targetRole };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "target_user_id", "target_role" };
    }

    QUuid workspaceID;
    QUuid targetUserID;
    //! "owner", "admin" or "member": the role's raw value is the backend's own text.
    QString targetRole;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "workspace_remove_member".
struct WorkspaceMemberRemovalRequest {
    enum class CodingKeys { workspaceID, targetUserID };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "target_user_id" };
    }

    QUuid workspaceID;
    QUuid targetUserID;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "workspace_leave".
struct WorkspaceLeaveRequest {
    enum class CodingKeys { workspaceID };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "workspace_id" }; }

    QUuid workspaceID;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of both "workspace_archive" and "workspace_restore"; the path says which.
struct WorkspaceLifecycleRequest {
    enum class CodingKeys { workspaceID };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "workspace_id" }; }

    QUuid workspaceID;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "workspace_chat_version".
struct WorkspaceChatVersionRequest {
    enum class CodingKeys { workspaceID };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "workspace_id" }; }

    QUuid workspaceID;

    [[nodiscard]] WireBody toJson() const;
};

} // namespace kavlo
