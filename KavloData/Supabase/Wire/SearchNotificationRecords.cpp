/*
 * Builds the request bodies for search, notification marking, push-device registration and storage
 * signing, and decodes the rows and answers that come back. Decoding runs in two stages: fromJson
 * keeps kind and type texts as sent, and the resolved methods interpret them later, so an unknown
 * word never fails the decoding itself. Search rows and notification rows share the same
 * destination helpers but differ in which id they offer as target and in what they do when the
 * kind is not recognised.
 */
#include "KavloData/Supabase/Wire/SearchNotificationRecords.h"

#include "KavloCore/Foundation/NonEmptyText.h"

namespace kavlo {

// Each check is given the last enumerator of its CodingKeys. A key appended to one of these enums
// must take that place here, and its text must be added to codingKeyStrings at the same position.
static_assert(codingKeysMatch(WorkspaceSearchRPCRequest::CodingKeys::resultLimit));
static_assert(codingKeysMatch(WorkspaceRecentSearchRPCRequest::CodingKeys::resultLimit));
static_assert(codingKeysMatch(WorkspaceSearchRow::CodingKeys::rank));
static_assert(codingKeysMatch(NotificationRow::CodingKeys::createdAt));
static_assert(codingKeysMatch(NotificationDeleteRow::CodingKeys::userID));
static_assert(codingKeysMatch(MarkAllNotificationsReadRPCRequest::CodingKeys::workspaceID));
static_assert(codingKeysMatch(MarkNotificationsReadForDestinationRPCRequest::CodingKeys::destinationID));
static_assert(codingKeysMatch(NotificationDeviceUpsertRPCRequest::CodingKeys::pushEnabled));
static_assert(codingKeysMatch(SignedStorageURLRequest::CodingKeys::expiresIn));
static_assert(codingKeysMatch(SignedStorageURLResponse::CodingKeys::signedUrl));

namespace {

// Absent and blank texts both become an empty string, which equals none of the words compared
// below, so callers need no separate test for a missing value.
QString folded(const std::optional<QString> &text)
{
    return text ? text->trimmed().toLower() : QString();
}

// The destination kinds that name their own target; nullopt for any other text.
enum class NamedDestination { dashboard, settings, conversation, task };

// None here means only that the text names no known destination; each caller then applies its own
// fallback. For example, " Task " gives task, while "profile" gives none.
std::optional<NamedDestination> namedDestination(const std::optional<QString> &kind)
{
    const QString text = folded(kind);
    if (text == u"dashboard")
        return NamedDestination::dashboard;
    if (text == u"settings")
        return NamedDestination::settings;
    if (text == u"conversation")
        return NamedDestination::conversation;
    if (text == u"task")
        return NamedDestination::task;
    return std::nullopt;
}

// Dashboard and settings ignore the target; a conversation or task cannot be opened without one.
// None from here therefore means a known kind with a missing id, which callers return as it is
// instead of trying their fallback.
std::optional<SearchResultDestination> destinationWithTarget(NamedDestination named, const std::optional<QUuid> &target)
{
    switch (named) {
    case NamedDestination::dashboard:
        return SearchResultDestination::dashboard();
    case NamedDestination::settings:
        return SearchResultDestination::settings();
    case NamedDestination::conversation:
        return target ? std::optional(SearchResultDestination::conversation(*target)) : std::nullopt;
    case NamedDestination::task:
        return target ? std::optional(SearchResultDestination::task(*target)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

WireBody WorkspaceSearchRPCRequest::toJson() const
{
    using K = CodingKeys;
    // The query and limit are written as held, so the caller must already have trimmed the query
    // and ruled out an empty one.
    return WireObjectWriter()
        .field(K::workspaceID, workspaceID)
        .field(K::searchQuery, searchQuery)
        .field(K::resultLimit, resultLimit)
        .take();
}

WireBody WorkspaceRecentSearchRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter().field(K::workspaceID, workspaceID).field(K::resultLimit, resultLimit).take();
}

std::optional<SearchResultKind> WorkspaceSearchRow::resolvedKind() const
{
    const QString text = folded(kind);
    if (text == u"conversation")
        return SearchResultKind::conversation;
    if (text == u"task")
        return SearchResultKind::task;
    // Three words lead to the same kind, so a row sent as "member" is treated exactly like one
    // sent as "person".
    if (text == u"person" || text == u"profile" || text == u"member")
        return SearchResultKind::person;
    if (text == u"workspace")
        return SearchResultKind::workspace;
    return std::nullopt;
}

std::optional<SearchResultDestination> WorkspaceSearchRow::resolvedDestination() const
{
    // The row's own kind is checked first: a row with an unknown kind has no destination even when
    // its "destination_kind" is valid.
    const auto resultKind = resolvedKind();
    if (!resultKind)
        return std::nullopt;
    // The source id stands in only when "destination_id" is absent, never when it is present but
    // unsuitable.
    const std::optional<QUuid> target = destinationID ? destinationID : sourceID;
    // A recognised destination is final. A person row with "destination_kind" set to "task" and
    // neither id gives none, not the dashboard that a person would otherwise open.
    if (const auto named = namedDestination(destinationKind))
        return destinationWithTarget(*named, target);
    // Reached when the destination kind is absent or unknown. A task row with only a source id
    // then opens that task.
    switch (*resultKind) {
    case SearchResultKind::person:
    case SearchResultKind::workspace:
        return SearchResultDestination::dashboard();
    case SearchResultKind::task:
        return destinationWithTarget(NamedDestination::task, target);
    case SearchResultKind::conversation:
        return destinationWithTarget(NamedDestination::conversation, target);
    }
    return std::nullopt;
}

WorkspaceSearchRow WorkspaceSearchRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    WorkspaceSearchRow row;
    row.id = reader.optional<QString>(K::id);
    row.sourceID = reader.optional<QUuid>(K::sourceID);
    row.workspaceID = reader.optional<QUuid>(K::workspaceID);
    row.kind = reader.optional<QString>(K::kind);
    row.title = reader.optional<QString>(K::title);
    row.subtitle = reader.optional<QString>(K::subtitle);
    row.destinationKind = reader.optional<QString>(K::destinationKind);
    row.destinationID = reader.optional<QUuid>(K::destinationID);
    row.rank = reader.optional<double>(K::rank);
    return row;
}

std::optional<NotificationType> NotificationRow::resolvedType() const
{
    const QString text = folded(type);
    if (text == u"mention")
        return NotificationType::mention;
    // The comparison follows folding, so "directMessage" arrives as "directmessage". Any new
    // spelling must be added here in lower case, or it can never match.
    if (text == u"direct_message" || text == u"directmessage" || text == u"dm")
        return NotificationType::directMessage;
    if (text == u"thread_reply" || text == u"threadreply")
        return NotificationType::threadReply;
    if (text == u"task_assigned" || text == u"taskassigned")
        return NotificationType::taskAssigned;
    if (text == u"due_soon" || text == u"duesoon")
        return NotificationType::dueSoon;
    return std::nullopt;
}

std::optional<SearchResultDestination> NotificationRow::resolvedDestination() const
{
    // Unlike a search row, a notification's target is "destination_id" alone.
    if (const auto named = namedDestination(destinationKind))
        return destinationWithTarget(*named, destinationID);
    // An unrecognised kind still leads somewhere, and any id is ignored. A "task" without an id
    // does not reach this line: it has already returned none above.
    return SearchResultDestination::dashboard();
}

NotificationRow NotificationRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    NotificationRow row;
    row.id = reader.required<QUuid>(K::id);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    row.userID = reader.required<QUuid>(K::userID);
    row.type = reader.optional<QString>(K::type);
    // The title is required while the type is optional, so a notification of an unknown or missing
    // type still decodes and resolvedType reports none for it.
    row.title = reader.required<QString>(K::title);
    row.body = reader.optional<QString>(K::body);
    row.destinationKind = reader.optional<QString>(K::destinationKind);
    row.destinationID = reader.optional<QUuid>(K::destinationID);
    row.isRead = reader.optional<bool>(K::isRead).value_or(false);
    row.createdAt = reader.required<Timestamp>(K::createdAt);
    return row;
}

NotificationDeleteRow NotificationDeleteRow::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    NotificationDeleteRow row;
    row.id = reader.required<QUuid>(K::id);
    row.workspaceID = reader.required<QUuid>(K::workspaceID);
    row.userID = reader.required<QUuid>(K::userID);
    return row;
}

WireBody MarkAllNotificationsReadRPCRequest::toJson() const
{
    return oneFieldBody(keyString(CodingKeys::workspaceID), workspaceID);
}

MarkNotificationsReadForDestinationRPCRequest MarkNotificationsReadForDestinationRPCRequest::make(
    const QUuid &workspaceID, const SearchResultDestination &destination)
{
    // These four words are the ones namedDestination accepts, so what is marked here corresponds
    // to what a notification row resolves to. Change both places together. The braces fill the
    // members in their declared order.
    switch (destination.kind()) {
    case SearchResultDestination::Kind::conversation:
        return { workspaceID, QStringLiteral("conversation"), destination.conversationID() };
    case SearchResultDestination::Kind::task:
        return { workspaceID, QStringLiteral("task"), destination.taskID() };
    case SearchResultDestination::Kind::dashboard:
        return { workspaceID, QStringLiteral("dashboard"), std::nullopt };
    case SearchResultDestination::Kind::settings:
        return { workspaceID, QStringLiteral("settings"), std::nullopt };
    }
    // Reaching this macro is undefined behaviour in a release build, so a new destination kind
    // needs its own case above; the return after it is no usable fallback.
    Q_UNREACHABLE();
    return { workspaceID, QStringLiteral("dashboard"), std::nullopt };
}

WireBody MarkNotificationsReadForDestinationRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::workspaceID, workspaceID)
        .field(K::destinationKind, destinationKind)
        .field(K::destinationID, destinationID)
        .take();
}

std::optional<QString> NotificationDeviceUpsertRPCRequest::normalizedDeviceToken(const QByteArray &bytes)
{
    // The bytes 0x0A 0xFF become "0aff". Empty input becomes empty text, which the text overload
    // turns into none.
    return normalizedDeviceToken(QString::fromLatin1(bytes.toHex()));
}

std::optional<QString> NotificationDeviceUpsertRPCRequest::normalizedDeviceToken(QStringView text)
{
    QString token = text.trimmed().toString().toLower();
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

WireBody NotificationDeviceUpsertRPCRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter()
        .field(K::deviceToken, deviceToken)
        .field(K::devicePlatform, devicePlatform)
        .field(K::appBundleID, appBundleID)
        .field(K::workspaceID, workspaceID)
        .field(K::pushEnabled, pushEnabled)
        .take();
}

SignedStorageURLRequest SignedStorageURLRequest::withLifetime(qint64 seconds)
{
    // For example, 10 and -5 both become 60, while 300 stays 300. Building the request directly
    // with another value bypasses this minimum.
    return { std::max<qint64>(seconds, 60) };
}

WireBody SignedStorageURLRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter().field(K::expiresIn, expiresIn).take();
}

std::optional<QString> SignedStorageURLResponse::resolvedSignedURL() const
{
    // A blank first link does not hide a usable second one, because blankness, not presence,
    // decides the fallback.
    if (auto link = nonEmpty(signedURL))
        return link;
    return nonEmpty(signedUrl);
}

SignedStorageURLResponse SignedStorageURLResponse::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    SignedStorageURLResponse response;
    // Neither key is required, so an answer with no link still decodes; the lack of one shows only
    // when resolvedSignedURL returns none.
    response.signedURL = reader.optional<QString>(K::signedURL);
    response.signedUrl = reader.optional<QString>(K::signedUrl);
    return response;
}

} // namespace kavlo
