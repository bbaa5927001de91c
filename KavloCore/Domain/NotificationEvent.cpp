/*
 * Reads, hashes and JSON-codes an event that holds either a whole notification or the ID of a
 * removed one. The variant's active alternative decides the case. The hash and the encoder ask for
 * the notification first and take the ID once that proves absent.
 */
#include "KavloCore/Domain/NotificationEvent.h"

namespace kavlo {

std::optional<NotificationItem> NotificationEvent::notification() const
{
    if (const auto *item = std::get_if<NotificationItem>(&m_payload))
        return *item;
    return std::nullopt;
}

std::optional<QUuid> NotificationEvent::notificationID() const
{
    if (const auto *id = std::get_if<QUuid>(&m_payload))
        return *id;
    return std::nullopt;
}

size_t qHash(const NotificationEvent &event, size_t seed)
{
    // The kind goes into the seed first, so the hash depends on the case as well as on the
    // payload.
    seed = ::qHash(int(event.kind()), seed);
    if (const auto item = event.notification())
        return qHash(*item, seed);
    return qHash(*event.notificationID(), seed);
}

Json toJson(const NotificationEvent &event)
{
    if (const auto item = event.notification())
        return makeTaggedObject("notificationUpserted", JsonObjectWriter().field("_0", *item).take());
    // Reached only without a notification, which is what lets the ID be dereferenced unchecked.
    return makeTaggedObject(
        "notificationRemoved", JsonObjectWriter().field("notificationID", *event.notificationID()).take());
}

template <> NotificationEvent fromJson<NotificationEvent>(const Json &json)
{
    const TaggedObject tagged = readTaggedObject(json, { "notificationUpserted", "notificationRemoved" });
    // The try block spans both cases, so an error in either payload is rethrown with its case
    // name.
    try {
        const JsonObjectReader payload(tagged.payload);
        if (tagged.caseName == u"notificationUpserted")
            return NotificationEvent::notificationUpserted(payload.required<NotificationItem>("_0"));
        return NotificationEvent::notificationRemoved(payload.required<QUuid>("notificationID"));
    } catch (const DecodingError &error) {
        throw error.prefixed(tagged.caseName);
    }
}

} // namespace kavlo
