// Workspace, membership and profile calls of the live client, and the save of the signed-in
// user's profile.

#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Input/UserProfileHandleFormatter.h"
#include "KavloCore/Input/WorkspaceSlugFormatter.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Support/SupabaseCurrentUser.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace kavlo {

namespace {

// Table paths of the REST interface. The profiles path serves both the member lists and the save
// of the user's own profile.
const QString membershipsPath = QStringLiteral("rest/v1/workspace_memberships");
const QString workspacesPath = QStringLiteral("rest/v1/workspaces");
const QString profilesPath = QStringLiteral("rest/v1/profiles");

// Plain range checks keep the locale out of the answer. "=" is left out on purpose: the caller has
// already set the padding aside, so one found here is misplaced.
bool isStandardBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

//! Standard Base64 read strictly, exactly as stored: whole groups of four, "=" only as padding at
//! the end, nothing outside the alphabet (no blanks, no line breaks). Anything else gives none.
std::optional<QByteArray> strictBase64Decoded(const QString &text)
{
    // An empty text passes this check and decodes to zero bytes, which is a value and not none.
    if (text.size() % 4 != 0)
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    // At most two "=" count as padding. "QUI=" has one and "QQ==" two; "Q===" also stops at two,
    // which leaves "Q=" to the loop below, where the "=" is refused.
    qsizetype padding = 0;
    while (padding < 2 && padding < bytes.size() && bytes.at(bytes.size() - 1 - padding) == '=')
        ++padding;
    for (qsizetype i = 0; i < bytes.size() - padding; ++i) {
        // A character outside Latin-1 became '?', which is outside the alphabet too.
        if (!isStandardBase64Character(bytes.at(i)))
            return std::nullopt;
    }
    // Without the abort flag Qt skips characters it does not know instead of reporting an error.
    auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

// Turns an answer into a lookup table, so that the composite reads can join rows to memberships by
// id, whatever order the rows came in.
template <typename Row> QHash<QUuid, Row> indexedByID(const QList<Row> &rows)
{
    // Ids are primary keys; should an answer repeat one anyway, its first row is kept.
    QHash<QUuid, Row> index;
    index.reserve(rows.size());
    // The key is looked up first because QHash::insert replaces an existing value, which would
    // keep the last of two equal ids.
    for (const Row &row : rows)
        if (!index.contains(row.id))
            index.insert(row.id, row);
    return index;
}

// The distinct workspaces behind a list of memberships, so that the id filter of the next request
// names each one once.
QList<QUuid> workspaceIDs(const QList<MembershipRow> &rows)
{
    QList<QUuid> ids;
    ids.reserve(rows.size());
    for (const MembershipRow &row : rows)
        ids.append(row.workspaceID);
    return uniqued(ids);
}

} // namespace

// Instances have to be owned by a shared_ptr: the composite reads call shared_from_this(), which
// throws std::bad_weak_ptr on an object without such an owner.
std::shared_ptr<SupabaseWorkspaceClient> SupabaseWorkspaceClient::create(std::shared_ptr<SupabaseLiveClient> core)
{
    return std::shared_ptr<SupabaseWorkspaceClient>(new SupabaseWorkspaceClient(std::move(core)));
}

SupabaseWorkspaceClient::SupabaseWorkspaceClient(std::shared_ptr<SupabaseLiveClient> core)
    : m_core(std::move(core))
{
}

// --- Row reads ------------------------------------------------------------------------------------------

QCoro::Task<QList<MembershipRow>> SupabaseWorkspaceClient::membershipRowsForUserID(
    QUuid userID, std::stop_token stopToken)
{
    // The rows are filtered by user only, so memberships of archived workspaces come back as well;
    // workspaces() and memberships() drop them after the join.
    SupabaseDataCall call;
    call.path = membershipsPath;
    call.queryItems = { { QStringLiteral("select"), QStringLiteral("*") },
        { QStringLiteral("user_id"), QStringLiteral("eq.") + lowercaseUUIDString(userID) } };
    co_return co_await SupabaseDataCall::decoded<QList<MembershipRow>>(m_core, std::move(call), stopToken);
}

// The counterpart of membershipRowsForUserID for one workspace: same table and same row type,
// filtered by the other column. Both member lists start here.
QCoro::Task<QList<MembershipRow>> SupabaseWorkspaceClient::membershipRows(QUuid workspaceID, std::stop_token stopToken)
{
    SupabaseDataCall call;
    call.path = membershipsPath;
    call.queryItems = { { QStringLiteral("select"), QStringLiteral("*") },
        { QStringLiteral("workspace_id"), QStringLiteral("eq.") + lowercaseUUIDString(workspaceID) } };
    co_return co_await SupabaseDataCall::decoded<QList<MembershipRow>>(m_core, std::move(call), stopToken);
}

// The ids are taken by value because a coroutine may outlive its caller's argument; the copy lives
// in the coroutine frame. Archived workspaces are returned too, and filtering them is up to the
// caller.
QCoro::Task<QList<WorkspaceRow>> SupabaseWorkspaceClient::workspaceRows(QList<QUuid> ids, std::stop_token stopToken)
{
    const QList<QUuid> wanted = uniqued(ids);
    // With nothing to ask for, the answer is known without a request, and no id filter with an
    // empty list is ever built.
    if (wanted.isEmpty())
        co_return QList<WorkspaceRow> {};
    SupabaseDataCall call;
    call.path = workspacesPath;
    call.queryItems = { { QStringLiteral("select"), QStringLiteral("*") }, { QStringLiteral("id"), inFilter(wanted) } };
    co_return co_await SupabaseDataCall::decoded<QList<WorkspaceRow>>(m_core, std::move(call), stopToken);
}

// Unlike the other row reads, this one turns a failed request into an empty list. The caller
// cannot tell that from profiles that do not exist, so it suits only reads that can do without
// them.
QCoro::Task<QList<ProfileRow>> SupabaseWorkspaceClient::bestEffortProfiles(QList<QUuid> ids, std::stop_token stopToken)
{
    const QList<QUuid> wanted = uniqued(ids);
    if (wanted.isEmpty())
        co_return QList<ProfileRow> {};
    SupabaseDataCall call;
    call.path = profilesPath;
    call.queryItems = { { QStringLiteral("select"), QStringLiteral("*") }, { QStringLiteral("id"), inFilter(wanted) } };
    // The request has to be awaited inside the try block: its exception is rethrown at the
    // co_await, and a task handed back unawaited would carry it past the handlers.
    try {
        co_return co_await SupabaseDataCall::decoded<QList<ProfileRow>>(m_core, std::move(call), stopToken);
    } catch (const CancellationError &) {
        // The caller gave up on the whole read.
        throw;
    } catch (...) {
        // Profiles only decorate members, who are then shown from their defaults. Every failure
        // counts, the session's included.
    }
    co_return QList<ProfileRow> {};
}

// --- Composite reads --------------------------------------------------------------------------------

QCoro::Task<QList<Workspace>> SupabaseWorkspaceClient::workspaces(QUuid userID, std::stop_token stopToken)
{
    // Both pointers live in the coroutine frame and keep the client and its core alive while a
    // request is pending, even if the caller lets go of its own reference meanwhile.
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const std::shared_ptr<SupabaseWorkspaceClient> area = shared_from_this();
    // The two reads run one after the other, since the second one needs the workspace ids found by
    // the first.
    const QList<MembershipRow> memberships = co_await area->membershipRowsForUserID(userID, stopToken);
    const QList<QUuid> ids = workspaceIDs(memberships);
    // No membership, no second request.
    QList<WorkspaceRow> rows;
    if (!ids.isEmpty())
        rows = co_await area->workspaceRows(ids, stopToken);
    const QHash<QUuid, WorkspaceRow> byID = indexedByID(rows);

    QList<Workspace> result;
    result.reserve(memberships.size());
    for (const MembershipRow &membership : memberships) {
        // A workspace named by two memberships is listed twice, as the memberships are.
        const auto row = byID.constFind(membership.workspaceID);
        // A membership whose workspace is missing from the answer is dropped silently, like an
        // archived one. With memberships in A, B and C, where B is archived and C has no row, only
        // A is listed.
        if (row == byID.cend() || row->archivedAt)
            continue;
        result.append(makeWorkspace(*row));
    }
    sortWorkspacesByName(result);
    co_return result;
}

// Makes the same two reads as workspaces() and applies the same archive rule, so a membership is
// listed here only if its workspace would be listed there. Change the rule in both places.
QCoro::Task<QList<WorkspaceMembership>> SupabaseWorkspaceClient::memberships(QUuid userID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const std::shared_ptr<SupabaseWorkspaceClient> area = shared_from_this();
    const QList<MembershipRow> rows = co_await area->membershipRowsForUserID(userID, stopToken);
    const QList<QUuid> ids = workspaceIDs(rows);
    QList<WorkspaceRow> workspaceRows;
    if (!ids.isEmpty())
        workspaceRows = co_await area->workspaceRows(ids, stopToken);
    QSet<QUuid> activeIDs;
    // Going through the index lets the first row of a repeated id decide, as in workspaces().
    // Called on a temporary, asKeyValueRange takes the hash over and keeps it for the whole loop.
    for (const auto &[id, row] : indexedByID(workspaceRows).asKeyValueRange()) {
        if (!row.archivedAt)
            activeIDs.insert(id);
    }

    QList<WorkspaceMembership> result;
    result.reserve(rows.size());
    for (const MembershipRow &row : rows) {
        if (!activeIDs.contains(row.workspaceID))
            continue;
        // A row without its own id gets a fresh one on every read.
        result.append(
            WorkspaceMembership(row.id.value_or(QUuid::createUuid()), row.workspaceID, row.userID, row.resolvedRole()));
    }
    sortMembershipsByWorkspaceID(result);
    co_return result;
}

namespace {

//! The members of one workspace as (role, profile) pairs, in member-list order.
QList<std::pair<WorkspaceRole, UserProfile>> memberProfiles(
    const QList<MembershipRow> &memberships, const QList<ProfileRow> &profiles)
{
    // The memberships lead and the profiles are only looked up, so a member without a profile row
    // still appears, and a profile without a membership is ignored.
    const QHash<QUuid, ProfileRow> byID = indexedByID(profiles);
    QList<std::pair<WorkspaceRole, UserProfile>> members;
    members.reserve(memberships.size());
    for (const MembershipRow &membership : memberships) {
        const auto found = byID.constFind(membership.userID);
        const std::optional<ProfileRow> profile
            = found == byID.cend() ? std::nullopt : std::optional<ProfileRow>(*found);
        // The role travels beside the profile because the profile itself receives only the role's
        // title as text.
        members.append({ membership.resolvedRole(), SupabaseWorkspaceClient::makeMemberProfile(profile, membership) });
    }
    sortMemberProfiles(members);
    return members;
}

QList<QUuid> userIDs(const QList<MembershipRow> &rows)
{
    QList<QUuid> ids;
    ids.reserve(rows.size());
    for (const MembershipRow &row : rows)
        ids.append(row.userID);
    return uniqued(ids);
}

} // namespace

// A failed membership read fails the whole call, while a failed profile read still lists every
// member, built from defaults.
QCoro::Task<QList<UserProfile>> SupabaseWorkspaceClient::members(QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const std::shared_ptr<SupabaseWorkspaceClient> area = shared_from_this();
    const QList<MembershipRow> rows = co_await area->membershipRows(workspaceID, stopToken);
    const QList<ProfileRow> profiles = co_await area->bestEffortProfiles(userIDs(rows), stopToken);
    QList<UserProfile> result;
    // The loop keeps the temporary list alive until it ends, and nobody else uses it, so the
    // profiles can be moved out.
    for (auto &member : memberProfiles(rows, profiles))
        result.append(std::move(member.second));
    co_return result;
}

// Takes the same path as members() but keeps the role of each member.
QCoro::Task<QList<WorkspaceMember>> SupabaseWorkspaceClient::workspaceMembers(
    QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const std::shared_ptr<SupabaseWorkspaceClient> area = shared_from_this();
    const QList<MembershipRow> rows = co_await area->membershipRows(workspaceID, stopToken);
    const QList<ProfileRow> profiles = co_await area->bestEffortProfiles(userIDs(rows), stopToken);
    QList<WorkspaceMember> result;
    // Moving the profile out leaves the role untouched, so the order in which the two arguments
    // are evaluated does not matter.
    for (auto &member : memberProfiles(rows, profiles))
        result.append(WorkspaceMember(std::move(member.second), member.first));
    co_return result;
}

// --- Mappers --------------------------------------------------------------------------------------

Workspace SupabaseWorkspaceClient::makeWorkspace(const WorkspaceRow &row)
{
    // The name is settled first because the slug and the hero title fall back on it. A row named
    // "Design" with no hero title gets "Design overview".
    const QString name = nonEmpty(row.name).value_or(QStringLiteral("Workspace ") + shortUUIDString(row.id));
    // The stored slug is the workspace's address as it was made and is shown as stored (only
    // trimmed): the formatter only makes one up from the name for a row that has none.
    const QString slug = nonEmpty(row.slug).value_or(WorkspaceSlugFormatter::normalize(name));
    const QString tagline
        = nonEmpty(row.tagline).value_or(QStringLiteral("Stay aligned across chat, tasks, and workspace updates."));
    const QString heroTitle = nonEmpty(row.heroTitle).value_or(name + QStringLiteral(" overview"));
    return Workspace(row.id, name, slug, tagline, heroTitle, row.archivedAt);
}

// Works with no profile at all: the user id and the role come from the membership, and every other
// field has a default or may stay empty.
UserProfile SupabaseWorkspaceClient::makeMemberProfile(
    const std::optional<ProfileRow> &profile, const MembershipRow &membership)
{
    // Treats a missing profile row and an empty column alike, so each field below needs just one
    // fallback.
    const auto column = [&](std::optional<QString> ProfileRow::*field) -> std::optional<QString> {
        return profile ? nonEmpty((*profile).*field) : std::nullopt;
    };
    const QUuid &userID = membership.userID;
    const QString email = column(&ProfileRow::email).value_or(QString());
    // The name is tried in three steps: the stored one, one derived from the email, and finally
    // "Member " with the short user id, which is added where the profile is built.
    std::optional<QString> displayName = column(&ProfileRow::displayName);
    if (!displayName)
        displayName = displayNameFallback(email);
    const QString handle = UserProfileHandleFormatter::suggested(column(&ProfileRow::handle), email, userID);
    // Member lists show the workspace role; the profile's free-text title is not used here.
    const QString roleTitle = title(membership.resolvedRole());
    const QString avatarSymbol = column(&ProfileRow::avatarSymbol).value_or(QStringLiteral("person.crop.circle"));
    // Read without column(), so the decoder gets the text exactly as stored. Text that does not
    // decode costs the member the picture, not the whole profile.
    const std::optional<QByteArray> avatarImageData
        = profile && profile->avatarImageData ? strictBase64Decoded(*profile->avatarImageData) : std::nullopt;
    const QString statusLine = column(&ProfileRow::statusLine).value_or(QStringLiteral("Workspace member"));
    // Only the presence of text counts; it is not parsed as a date here.
    const bool isProfileComplete = column(&ProfileRow::profileCompletedAt).has_value();
    return UserProfile(userID, displayName.value_or(QStringLiteral("Member ") + shortUUIDString(userID)), handle, email,
        roleTitle, avatarSymbol, avatarImageData, statusLine, isProfileComplete);
}

// --- Profile save ---------------------------------------------------------------------------------

QCoro::Task<UserProfile> SupabaseWorkspaceClient::updateCurrentUserProfile(
    ProfileUpdateDraft draft, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // The row to change is chosen by the signed-in user's id, never by anything in the draft, so
    // this has to finish before the request is built.
    const SupabaseAuthUser user = co_await self->currentAuthUser(stopToken);

    SupabaseDataCall call;
    call.path = profilesPath;
    call.method = QStringLiteral("PATCH");
    // This filter confines the PATCH to one row; without it the update would apply to every row
    // the user may write.
    call.queryItems = { { QStringLiteral("id"), QStringLiteral("eq.") + lowercaseUUIDString(user.id) } };
    // Every save marks the profile complete as of now, also when it was complete before.
    call.body = encodeWireBody(ProfileUpdateRequest::make(draft, self->clock()->now()));
    // PostgREST answers a PATCH without a body unless asked for the changed rows, and the decoding
    // below needs them.
    call.headers = { { "Prefer", "return=representation" } };
    const QList<ProfileRow> rows
        = co_await SupabaseDataCall::decoded<QList<ProfileRow>>(self, std::move(call), stopToken);
    // A PATCH that matches no row is answered with an empty list, not an error, hence the explicit
    // demand for a first row.
    co_return makeCurrentUser(user, firstRowRequired(rows));
}

} // namespace kavlo
