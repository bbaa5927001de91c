/*
 * Holds a notification as a value whose content can be changed in place, while its two IDs are
 * private and have no setters. Equality and hashing cover the same eight fields, so items that
 * share an ID but differ in read state are unequal.
 */
#pragma once
//! One in-app notification.

#include "KavloCore/Domain/NotificationType.h"
#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QString>
#include <QUuid>

namespace kavlo {

class NotificationItem final {
public:
    NotificationItem(QUuid id, QUuid workspaceID, QString title, QString body, NotificationType type, bool isUnread,
        Timestamp createdAt, SearchResultDestination destination);

    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }
    //! The workspace the notification belongs to.
    [[nodiscard]] const QUuid &workspaceID() const noexcept { return m_workspaceID; }

    QString title;
    QString body;
    NotificationType type;
    // Counts towards the hash, like the other public fields, so changing it on an item stored as a
    // hash key would break lookup.
    bool isUnread;
    Timestamp createdAt;
    //! Where opening the notification leads.
    SearchResultDestination destination;

    friend bool operator==(const NotificationItem &a, const NotificationItem &b)
    {
        // Arguments go in pairs, a's field and then b's; a new field needs its pair here.
        return fieldsEqual(a.m_id, b.m_id, a.m_workspaceID, b.m_workspaceID, a.title, b.title, a.body, b.body, a.type,
            b.type, a.isUnread, b.isUnread, a.createdAt, b.createdAt, a.destination, b.destination);
    }

private:
    QUuid m_id;
    QUuid m_workspaceID;
};

inline size_t qHash(const NotificationItem &v, size_t seed = 0)
{
    // Must not include a field that operator== ignores, or equal items could hash differently.
    return fieldsHash(seed, v.id(), v.workspaceID(), v.title, v.body, v.type, v.isUnread, v.createdAt, v.destination);
}

[[nodiscard]] Json toJson(const NotificationItem &item);
template <> NotificationItem fromJson<NotificationItem>(const Json &json);

} // namespace kavlo
