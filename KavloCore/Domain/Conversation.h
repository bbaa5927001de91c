#pragma once
//! A channel or a direct message of one workspace.

#include "KavloCore/Domain/ConversationKind.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class Conversation final {
    // Fixed once the value is made.
    QUuid m_id;
    QUuid m_workspaceID;

public:
    Conversation(QUuid id, QUuid workspaceID, QString name, QString topic, ConversationKind kind, bool isPrivate,
        QList<QUuid> participantIDs, qint64 unreadCount, Timestamp lastActivityAt,
        std::optional<Timestamp> archivedAt = std::nullopt)
        : m_id(id)
        , m_workspaceID(workspaceID)
        , name(std::move(name))
        , topic(std::move(topic))
        , kind(kind)
        , isPrivate(isPrivate)
        , participantIDs(std::move(participantIDs))
        , unreadCount(unreadCount)
        , lastActivityAt(lastActivityAt)
        , archivedAt(archivedAt)
    {
    }

    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }
    [[nodiscard]] const QUuid &workspaceID() const noexcept { return m_workspaceID; }

    QString name;
    QString topic; // may be empty
    ConversationKind kind;
    bool isPrivate;
    QList<QUuid> participantIDs; // user ids; order is kept and compared
    qint64 unreadCount; // messages the current user has not read
    Timestamp lastActivityAt;
    std::optional<Timestamp> archivedAt;

    //! Whether the channel is archived: any archive date counts, a future one included.
    [[nodiscard]] bool isArchived() const { return archivedAt.has_value(); }

    friend bool operator==(const Conversation &a, const Conversation &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.m_workspaceID, b.m_workspaceID, a.name, b.name, a.topic, b.topic, a.kind,
            b.kind, a.isPrivate, b.isPrivate, a.participantIDs, b.participantIDs, a.unreadCount, b.unreadCount,
            a.lastActivityAt, b.lastActivityAt, a.archivedAt, b.archivedAt);
    }
};

inline size_t qHash(const Conversation &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.workspaceID(), v.name, v.topic, v.kind, v.isPrivate, v.participantIDs,
        v.unreadCount, v.lastActivityAt, v.archivedAt);
}

[[nodiscard]] Json toJson(const Conversation &conversation);
template <> Conversation fromJson<Conversation>(const Json &json);

} // namespace kavlo
