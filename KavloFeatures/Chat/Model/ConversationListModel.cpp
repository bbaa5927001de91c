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
    : QAbstractListModel(parent)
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
    bool changed = false;

    // Removed rows, from the bottom up, one signal per contiguous run.
    for (qsizetype row = m_published.size() - 1; row >= 0;) {
        if (m_storeIndex.contains(m_published.at(row).id())) {
            --row;
            continue;
        }
        qsizetype first = row;
        while (first > 0 && !m_storeIndex.contains(m_published.at(first - 1).id()))
            --first;
        beginRemoveRows({}, int(first), int(row));
        m_published.remove(first, row - first + 1);
        endRemoveRows();
        changed = true;
        row = first - 1;
    }

    // New rows go in at the end, in one signal; the layout step below moves them into place.
    QHash<QUuid, qsizetype> publishedIndex;
    publishedIndex.reserve(m_published.size());
    for (qsizetype row = 0; row < m_published.size(); ++row)
        publishedIndex.insert(m_published.at(row).id(), row);
    QList<Conversation> added;
    for (const Conversation &conversation : std::as_const(m_store)) {
        if (!publishedIndex.contains(conversation.id()))
            added.append(conversation);
    }
    if (!added.isEmpty()) {
        const auto first = m_published.size();
        beginInsertRows({}, int(first), int(first + added.size() - 1));
        for (Conversation &conversation : added) {
            publishedIndex.insert(conversation.id(), m_published.size());
            m_published.append(std::move(conversation));
        }
        endInsertRows();
        changed = true;
    }

    // Values that differ, noted before the layout step replaces the published list.
    QList<QUuid> edited;
    bool orderMoved = false;
    for (qsizetype row = 0; row < m_store.size(); ++row) {
        const Conversation &current = m_store.at(row);
        const qsizetype publishedRow = publishedIndex.value(current.id());
        if (publishedRow != row)
            orderMoved = true;
        if (!showsAlike(m_published.at(publishedRow), current))
            edited.append(current.id());
    }

    if (orderMoved) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList persistent = persistentIndexList();
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &index : persistent) {
            const QUuid id = m_published.at(index.row()).id();
            moved.append(createIndex(int(m_storeIndex.value(id)), index.column()));
        }
        m_published = m_store;
        changePersistentIndexList(persistent, moved);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        changed = true;
    } else {
        m_published = m_store;
    }

    for (const QUuid &id : std::as_const(edited)) {
        const QModelIndex at = index(int(m_storeIndex.value(id)));
        emit dataChanged(at, at);
        changed = true;
    }

    if (changed)
        emit conversationsChanged();
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_published.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Conversation &conversation = m_published.at(index.row());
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
