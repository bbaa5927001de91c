#pragma once
//! What an in-memory store holds beyond a stream consumer's baseline, as the events that tell it.

#include "KavloCore/Domain/ConversationEvent.h"
#include "KavloCore/Domain/ConversationStreamBaseline.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/NotificationEvent.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskEvent.h"

#include <QList>
#include <QUuid>

#include <functional>

namespace kavlo::detail {

//! The conversations that differ from the baseline's (gone, new, changed, or with another unread
//! count), then every message of `current` created since the baseline's floor, oldest first, then
//! the roots of those that are replies, as stored. `messagesOf` gives a conversation's messages.
[[nodiscard]] QList<ConversationEvent> conversationChangesSince(const ConversationStreamBaseline &baseline,
    const QList<Conversation> &current, const std::function<QList<Message>(const QUuid &)> &messagesOf);
//! The tasks gone from `known`, then those new or changed in `current`.
[[nodiscard]] QList<TaskEvent> taskChangesSince(const QList<Task> &known, const QList<Task> &current);
//! The notifications gone from `known`, then those new or changed in `current`.
[[nodiscard]] QList<NotificationEvent> notificationChangesSince(
    const QList<NotificationItem> &known, const QList<NotificationItem> &current);

} // namespace kavlo::detail
