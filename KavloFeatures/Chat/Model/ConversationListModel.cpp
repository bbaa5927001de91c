#include "KavloFeatures/Chat/Model/ConversationListModel.h"

#include "KavloCore/Domain/ConversationKind.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <QDateTime>

#include <utility>

namespace kavlo {

namespace {

// Whether the list shows `a` as it showed `b`: what its roles give, and, for a direct message, who
// takes part in it, which its title names. A channel's members show in no row, and a public channel
// lists every member of the workspace: a batch compares what its rows show, not thousands of ids per
// conversation.
bool showsAlike(const Conversation &a, const Conversation &b)
{
    if (a.name != b.name || a.topic != b.topic || a.kind != b.kind || a.isPrivate != b.isPrivate
        || a.unreadCount != b.unreadCount || a.lastActivityAt != b.lastActivityAt || a.archivedAt != b.archivedAt)
        return false;
    if (a.kind != ConversationKind::directMessage)
        return true;
    // A copy shares its list of participants with the value it was copied from.
    return a.participantIDs.constData() == b.participantIDs.constData() || a.participantIDs == b.participantIDs;
}

} // namespace

ConversationListModel::ConversationListModel(QObject *parent)
    : ValueListModel(parent)
{
}

const Conversation *ConversationListModel::find(const QUuid &id) const
{
    const auto row = m_storeIndex.constFind(id);
    return row == m_storeIndex.cend() ? nullptr : &m_store.at(*row);
}

Conversation *ConversationListModel::find(const QUuid &id)
{
    const auto row = m_storeIndex.constFind(id);
    return row == m_storeIndex.cend() ? nullptr : &m_store[*row];
}

void ConversationListModel::append(Conversation conversation)
{
    Q_ASSERT(!m_storeIndex.contains(conversation.id()));
    m_storeIndex.insert(conversation.id(), m_store.size());
    m_store.append(std::move(conversation));
}

void ConversationListModel::remove(const QUuid &id)
{
    const auto row = m_storeIndex.constFind(id);
    if (row == m_storeIndex.cend())
        return;
    m_store.removeAt(*row);
    rebuildIndex();
}

void ConversationListModel::replaceAll(QList<Conversation> conversations)
{
    m_store = std::move(conversations);
    rebuildIndex();
}

void ConversationListModel::sortByActivity()
{
    // The live backend lists conversations in this same order.
    sortConversationsByActivity(m_store);
    rebuildIndex();
}

void ConversationListModel::rebuildIndex()
{
    m_storeIndex.clear();
    m_storeIndex.reserve(m_store.size());
    for (qsizetype row = 0; row < m_store.size(); ++row)
        m_storeIndex.insert(m_store.at(row).id(), row);
}

void ConversationListModel::publish()
{
    if (ValueListModel::replaceAll(m_store))
        emit conversationsChanged();
}

std::optional<QList<int>> ConversationListModel::changedRoles(const Conversation &shown, const Conversation &next) const
{
    if (showsAlike(shown, next))
        return std::nullopt;
    return QList<int>();
}

QVariant ConversationListModel::value(const Conversation &conversation, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return conversation.name;
    case IdRole:
        return conversation.id();
    case TopicRole:
        return conversation.topic;
    case KindRole:
        return toRawValue(conversation.kind);
    case IsPrivateRole:
        return conversation.isPrivate;
    case UnreadCountRole:
        return conversation.unreadCount;
    case LastActivityAtRole:
        return conversation.lastActivityAt.toDateTime();
    case IsArchivedRole:
        return conversation.isArchived();
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {
        { IdRole, "conversationID" },
        { NameRole, "name" },
        { TopicRole, "topic" },
        { KindRole, "kind" },
        { IsPrivateRole, "isPrivate" },
        { UnreadCountRole, "unreadCount" },
        { LastActivityAtRole, "lastActivityAt" },
        { IsArchivedRole, "isArchived" },
    };
}

} // namespace kavlo
