/*
 * Holds a flat list of conversation rows and tells attached views what changed when a new list
 * replaces it. The replacement either resets the model, when the ids differ in number or position,
 * or compares row by row and announces the roles whose values differ. A value added to the rows
 * therefore needs a role in the lookup, a name for QML and a comparison in the replacement.
 */
#include "KavloFeatures/Shell/Screen/SidebarConversationRows.h"

namespace kavlo {

SidebarConversationRows::SidebarConversationRows(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SidebarConversationRows::rowCount(const QModelIndex &parent) const
{
    // List items have no children, so a valid parent reports 0 rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarConversationRows::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes before at() below, which requires a row within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SidebarConversationRow &row = m_rows.at(index.row());
    switch (role) {
    case ConversationIDRole:
        return row.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case BadgeRole:
        return row.badge;
    case IsSelectedRole:
        return row.isSelected;
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarConversationRows::roleNames() const
{
    return {
        { ConversationIDRole, "conversationID" },
        { TitleRole, "title" },
        { BadgeRole, "badge" },
        { IsSelectedRole, "isSelected" },
    };
}

void SidebarConversationRows::replace(const QList<SidebarConversationRow> &rows)
{
    // The sizes must be compared first: this form of std::equal reads as many elements from m_rows
    // as rows has, and would run past the end of a shorter list.
    const bool sameConversations = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
            [](const SidebarConversationRow &a, const SidebarConversationRow &b) { return a.id == b.id; });
    if (!sameConversations) {
        const qsizetype before = m_rows.size();
        beginResetModel();
        m_rows = rows;
        endResetModel();
        // A pure reorder resets the model but leaves the count alone, so it sends no countChanged.
        if (before != m_rows.size())
            emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const SidebarConversationRow &old = m_rows.at(i);
        const SidebarConversationRow &next = rows.at(i);
        QList<int> roles;
        if (old.title != next.title)
            roles.append({ Qt::DisplayRole, TitleRole });
        if (old.badge != next.badge)
            roles.append(BadgeRole);
        if (old.isSelected != next.isSelected)
            roles.append(IsSelectedRole);
        if (roles.isEmpty())
            continue;
        // Stored before the signal, because views answer dataChanged by reading the new values
        // through data. The reference old points into m_rows, so it must not be read for old
        // values from here on.
        m_rows[i] = next;
        const QModelIndex changed = index(int(i));
        emit dataChanged(changed, changed, roles);
    }
}

} // namespace kavlo
