#pragma once
//! One change on a workspace's notification stream.

#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QUuid>

#include <optional>
#include <variant>

namespace kavlo {

class NotificationEvent final {
public:
    //! The cases in declared order.
    enum class Kind { notificationUpserted, notificationRemoved };

    //! A notification was created or changed; carries its whole new value.
    [[nodiscard]] static NotificationEvent notificationUpserted(NotificationItem notification)
    {
        return NotificationEvent(std::move(notification));
    }
    //! A notification went away.
    [[nodiscard]] static NotificationEvent notificationRemoved(const QUuid &notificationID)
    {
        return NotificationEvent(notificationID);
    }

    [[nodiscard]] Kind kind() const noexcept
    {
        return std::holds_alternative<NotificationItem>(m_payload) ? Kind::notificationUpserted
                                                                   : Kind::notificationRemoved;
    }
    //! The new value of a `notificationUpserted` event; empty for a removal.
    [[nodiscard]] std::optional<NotificationItem> notification() const;
    //! The removed notification of a `notificationRemoved` event; empty for an upsert.
    [[nodiscard]] std::optional<QUuid> notificationID() const;

    friend bool operator==(const NotificationEvent &a, const NotificationEvent &b)
    {
        return a.m_payload == b.m_payload;
    }

private:
    explicit NotificationEvent(NotificationItem notification)
        : m_payload(std::move(notification))
    {
    }
    explicit NotificationEvent(const QUuid &notificationID)
        : m_payload(notificationID)
    {
    }

    // The alternative's index is the case index.
    std::variant<NotificationItem, QUuid> m_payload;
};

size_t qHash(const NotificationEvent &event, size_t seed = 0);

[[nodiscard]] Json toJson(const NotificationEvent &event);
template <> NotificationEvent fromJson<NotificationEvent>(const Json &json);

} // namespace kavlo
