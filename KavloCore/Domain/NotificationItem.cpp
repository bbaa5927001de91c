/*
 * Builds a notification from its parts and converts it to and from JSON. Decoding requires all
 * eight keys and goes through the same constructor as other callers.
 */
#include "KavloCore/Domain/NotificationItem.h"

namespace kavlo {

// The public fields come before the IDs because members are initialised in declaration order,
// whatever order the parameters have.
NotificationItem::NotificationItem(QUuid id, QUuid workspaceID, QString title, QString body, NotificationType type,
    bool isUnread, Timestamp createdAt, SearchResultDestination destination)
    : title(std::move(title))
    , body(std::move(body))
    , type(type)
    , isUnread(isUnread)
    , createdAt(createdAt)
    , destination(std::move(destination))
    , m_id(id)
    , m_workspaceID(workspaceID)
{
}

Json toJson(const NotificationItem &item)
{
    return JsonObjectWriter()
        .field("id", item.id())
        .field("workspaceID", item.workspaceID())
        .field("title", item.title)
        .field("body", item.body)
        .field("type", item.type)
        .field("isUnread", item.isUnread)
        .field("createdAt", item.createdAt)
        .field("destination", item.destination)
        .take();
}

template <> NotificationItem fromJson<NotificationItem>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Separate statements fix the order of the reads: a bad id is reported before a bad title. As
    // arguments in parentheses they would run in an unspecified order.
    const auto id = reader.required<QUuid>("id");
    const auto workspaceID = reader.required<QUuid>("workspaceID");
    // Left non-const, as are body and destination, because a const local would be copied by the
    // std::move below.
    auto title = reader.required<QString>("title");
    auto body = reader.required<QString>("body");
    const auto type = reader.required<NotificationType>("type");
    const auto isUnread = reader.required<bool>("isUnread");
    const auto createdAt = reader.required<Timestamp>("createdAt");
    auto destination = reader.required<SearchResultDestination>("destination");
    return NotificationItem(
        id, workspaceID, std::move(title), std::move(body), type, isUnread, createdAt, std::move(destination));
}

} // namespace kavlo
