/*
 * Works out what a consumer's older snapshot lacks and phrases it as the events that would bring
 * it up to date. Removals come before upserts in all three comparisons, both taken from
 * listChanges. Conversations are compared by value, while messages are picked by creation time and
 * sent without checking whether the consumer holds them. Nothing is kept between calls.
 */
#include "KavloData/StoreCore/StoreStreamBaselines.h"

#include "KavloCore/Foundation/ListChanges.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kavlo::detail {

QList<ConversationEvent> conversationChangesSince(const ConversationStreamBaseline &baseline,
    const QList<Conversation> &current, const std::function<QList<Message>(const QUuid &)> &messagesOf)
{
    QList<ConversationEvent> events;
    const ListChanges<Conversation> changes = listChanges(baseline.conversations, current);
    for (const QUuid &id : changes.removed)
        events.append(ConversationEvent::conversationRemoved(id));
    for (const ListChanges<Conversation>::Upsert &change : changes.upserted) {
        const Conversation &conversation = change.current;
        if (!change.known) {
            events.append(ConversationEvent::conversationUpserted(conversation));
            continue;
        }
        // The old unread count is put into a copy, so a difference in the count alone is no
        // upsert. With 2 unread before and 5 now, all else equal, only readStateUpdated with 5
        // goes out; if the topic changed too, the upsert goes first.
        Conversation sameCount = conversation;
        sameCount.unreadCount = change.known->unreadCount;
        if (!(sameCount == *change.known))
            events.append(ConversationEvent::conversationUpserted(conversation));
        if (change.known->unreadCount != conversation.unreadCount)
            events.append(
                ConversationEvent::readStateUpdated(conversation.id(), conversation.unreadCount, std::nullopt));
    }

    const Timestamp floor = baseline.messagesFloor();
    QList<Message> created;
    QHash<QUuid, Message> byID;
    for (const Conversation &conversation : current) {
        for (const Message &message : messagesOf(conversation.id())) {
            // Older messages are indexed too, since a new reply may hang on a root created before
            // the floor.
            byID.insert(message.id(), message);
            // The floor itself counts, so a message sharing its exact time is not lost.
            if (message.createdAt >= floor)
                created.append(message);
        }
    }
    // Messages were gathered conversation by conversation; the sort merges them by time, and equal
    // times keep the gathered order.
    std::stable_sort(
        created.begin(), created.end(), [](const Message &a, const Message &b) { return a.createdAt < b.createdAt; });
    QList<QUuid> roots;
    for (const Message &message : std::as_const(created)) {
        events.append(ConversationEvent::messageCreated(message));
        // Two new replies to one root give a single update of it.
        if (message.parentMessageID && !roots.contains(*message.parentMessageID))
            roots.append(*message.parentMessageID);
    }
    // A root whose count covers a reply the consumer never held sets the count it shows.
    for (const QUuid &root : std::as_const(roots)) {
        // A root that no conversation in `current` holds is skipped without an event.
        if (const auto found = byID.constFind(root); found != byID.cend())
            events.append(ConversationEvent::messageUpdated(*found));
    }
    return events;
}

QList<TaskEvent> taskChangesSince(const QList<Task> &known, const QList<Task> &current)
{
    const ListChanges<Task> changes = listChanges(known, current);
    QList<TaskEvent> events;
    for (const QUuid &id : changes.removed)
        events.append(TaskEvent::taskRemoved(id));
    for (const ListChanges<Task>::Upsert &change : changes.upserted)
        events.append(TaskEvent::taskUpserted(change.current));
    return events;
}

QList<NotificationEvent> notificationChangesSince(
    const QList<NotificationItem> &known, const QList<NotificationItem> &current)
{
    const ListChanges<NotificationItem> changes = listChanges(known, current);
    QList<NotificationEvent> events;
    for (const QUuid &id : changes.removed)
        events.append(NotificationEvent::notificationRemoved(id));
    for (const ListChanges<NotificationItem>::Upsert &change : changes.upserted)
        events.append(NotificationEvent::notificationUpserted(change.current));
    return events;
}

} // namespace kavlo::detail
