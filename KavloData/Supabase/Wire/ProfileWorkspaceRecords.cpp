/*
 * Decodes profile, membership and workspace rows, and builds the bodies of the calls that change
 * them. Data from the user starts as a draft: make() cleans the text and fills a request, and
 * toJson() then writes that request without changing it further. Rows are read leniently, with
 * little more than their ids required, and a role text is turned into a role only when
 * resolvedRole() is asked. Requests that hold a single value share oneFieldBody instead of the
 * chained writer.
 */
#include "KavloData/Supabase/Wire/ProfileWorkspaceRecords.h"

#include "KavloCore/Domain/ProfileUpdateDraft.h"
#include "KavloCore/Domain/WorkspaceSetupDraft.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Input/UserProfileHandleFormatter.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"

namespace kavlo {

// The last enumerator of each CodingKeys is passed, so appending a key means changing the matching
// line here too.
static_assert(codingKeysMatch(ProfileRow::CodingKeys::profileCompletedAt));
static_assert(codingKeysMatch(ProfileUpdateRequest::CodingKeys::profileCompletedAt));
static_assert(codingKeysMatch(MembershipRow::CodingKeys::role));
static_assert(codingKeysMatch(WorkspaceRow::CodingKeys::archivedAt));
static_assert(codingKeysMatch(CreateWorkspaceRequest::CodingKeys::workspaceHeroTitle));
static_assert(codingKeysMatch(JoinWorkspaceWithInviteRequest::CodingKeys::inviteToken));
static_assert(codingKeysMatch(WorkspaceInviteTokenRequest::CodingKeys::targetWorkspaceID));
static_assert(codingKeysMatch(WorkspaceMemberRoleUpdateRequest::CodingKeys::targetRole));
static_assert(codingKeysMatch(WorkspaceMemberRemovalRequest::CodingKeys::targetUserID));
static_assert(codingKeysMatch(WorkspaceLeaveRequest::CodingKeys::workspaceID));
static_assert(codingKeysMatch(WorkspaceLifecycleRequest::CodingKeys::workspaceID));
static_assert(codingKeysMatch(WorkspaceChatVersionRequest::CodingKeys::workspaceID));

ProfileRow ProfileRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    ProfileRow row;
    row.id = reader.required<QUuid>(K::id);
    row.displayName = reader.optional<QString>(K::displayName);
    row.handle = reader.optional<QString>(K::handle);
    row.email = reader.optional<QString>(K::email);
    row.roleTitle = reader.optional<QString>(K::roleTitle);
    row.avatarSymbol = reader.optional<QString>(K::avatarSymbol);
    row.avatarImageData = reader.optional<QString>(K::avatarImageData);
    row.statusLine = reader.optional<QString>(K::statusLine);
    // Kept as the backend's text and not parsed, unlike a workspace's archivedAt, which is read as
    // a Timestamp.
    row.profileCompletedAt = reader.optional<QString>(K::profileCompletedAt);
    return row;
}

ProfileUpdateRequest ProfileUpdateRequest::make(const ProfileUpdateDraft &draft, Timestamp requestTime)
{
    ProfileUpdateRequest request;
    // Trimming can leave an empty name, and it is not refused here; a caller that needs a name has
    // to check the draft first.
    request.displayName = draft.displayName.trimmed();
    request.handle = UserProfileHandleFormatter::normalize(draft.handle);
    request.roleTitle = nonEmpty(draft.roleTitle);
    request.statusLine = nonEmpty(draft.statusLine);
    // Base64 is pure ASCII, so fromLatin1 loses nothing; 3 image bytes become 4 characters.
    // Without image data the field stays unset, while present but empty data gives an empty text.
    if (draft.avatarImageData)
        request.avatarImageData = QString::fromLatin1(draft.avatarImageData->toBase64());
    // Set on each request, also for a profile completed earlier, so an update moves the completion
    // time to requestTime.
    request.profileCompletedAt = iso8601Timestamp(requestTime);
    return request;
}

WireBody ProfileUpdateRequest::toJson() const
{
    using K = CodingKeys;
    // The last three go through nullable and not field, because field leaves an unset optional out
    // of the body and a cleared title or status would then go unmentioned.
    return WireObjectWriter()
        .field(K::displayName, displayName)
        .field(K::handle, handle)
        .field(K::profileCompletedAt, profileCompletedAt)
        .nullable(K::roleTitle, roleTitle)
        .nullable(K::statusLine, statusLine)
        .nullable(K::avatarImageData, avatarImageData)
        .take();
}

WorkspaceRole MembershipRow::resolvedRole() const
{
    // A missing role becomes empty text and ends as member. " Owner " is trimmed and lower-cased
    // to "owner" and matches; an unknown text such as "guest" also ends as member, so an odd role
    // never grants more than the lowest one.
    const QString text = role.value_or(QString()).trimmed().toLower();
    if (text == u"owner")
        return WorkspaceRole::owner;
    if (text == u"admin")
        return WorkspaceRole::admin;
    return WorkspaceRole::member;
}

MembershipRow MembershipRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    MembershipRow row;
    row.id = reader.optional<QUuid>(K::id);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    row.userID = reader.required<QUuid>(K::userID);
    // Stored as written; spelling and absence are dealt with in resolvedRole(), so an unknown role
    // does not fail the row.
    row.role = reader.optional<QString>(K::role);
    return row;
}

WorkspaceRow WorkspaceRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    WorkspaceRow row;
    row.id = reader.required<QUuid>(K::id);
    row.name = reader.optional<QString>(K::name);
    row.slug = reader.optional<QString>(K::slug);
    row.tagline = reader.optional<QString>(K::tagline);
    row.heroTitle = reader.optional<QString>(K::heroTitle);
    row.archivedAt = reader.optional<Timestamp>(K::archivedAt);
    return row;
}

WorkspaceRPCResponse WorkspaceRPCResponse::fromJson(const Json &json)
{
    // An empty array gives an empty list, so callers must be ready for an answer without a
    // workspace.
    if (json.is_array())
        return { decodeWireValue<QList<WorkspaceRow>>(json) };
    // Some backend versions answer with the row object itself.
    return { { WorkspaceRow::fromJson(json) } };
}

CreateWorkspaceRequest CreateWorkspaceRequest::make(const WorkspaceSetupDraft &draft)
{
    CreateWorkspaceRequest request;
    request.workspaceName = draft.name.trimmed();
    request.workspaceSlug = draft.slug.trimmed();
    // An unset tagline or hero title is skipped, but one of only spaces is trimmed to empty text
    // and still assigned; nonEmpty is not used here as it is for profiles.
    if (draft.tagline)
        request.workspaceTagline = draft.tagline->trimmed();
    if (draft.heroTitle)
        request.workspaceHeroTitle = draft.heroTitle->trimmed();
    return request;
}

WireBody CreateWorkspaceRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::workspaceName, workspaceName)
        .field(K::workspaceSlug, workspaceSlug)
        .field(K::workspaceTagline, workspaceTagline)
        .field(K::workspaceHeroTitle, workspaceHeroTitle)
        .take();
}

WireBody JoinWorkspaceWithInviteRequest::toJson() const
{
    // The token is written as held, so any trimming has to happen before the request is filled.
    return oneFieldBody(keyString(CodingKeys::inviteToken), inviteToken);
}

WireBody WorkspaceInviteTokenRequest::toJson() const
{
    // The key is targetWorkspaceID, not the workspaceID of the bodies below, so they are not
    // interchangeable.
    return oneFieldBody(keyString(CodingKeys::targetWorkspaceID), targetWorkspaceID);
}

WireBody WorkspaceMemberRoleUpdateRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::workspaceID, workspaceID)
        .field(K::targetUserID, targetUserID)
        .field(K::targetRole, targetRole)
        .take();
}

WireBody WorkspaceMemberRemovalRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter().field(K::workspaceID, workspaceID).field(K::targetUserID, targetUserID).take();
}

WireBody WorkspaceLeaveRequest::toJson() const
{
    // Names no user, in contrast to the removal body, which must say whom it removes.
    return oneFieldBody(keyString(CodingKeys::workspaceID), workspaceID);
}

WireBody WorkspaceLifecycleRequest::toJson() const
{
    // Nothing in the body tells which lifecycle change is meant; that rests on the call it is sent
    // with.
    return oneFieldBody(keyString(CodingKeys::workspaceID), workspaceID);
}

WireBody WorkspaceChatVersionRequest::toJson() const
{
    return oneFieldBody(keyString(CodingKeys::workspaceID), workspaceID);
}

} // namespace kavlo
