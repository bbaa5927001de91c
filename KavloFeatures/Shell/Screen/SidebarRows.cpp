#include "KavloFeatures/Shell/Screen/SidebarRows.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace kavlo {

namespace {

using Kind = SidebarListRow::Kind;

// A row's identity while two lists are compared: no text is made for it.
struct RowKey {
    Kind kind;
    QUuid conversationID;

    friend bool operator==(const RowKey &, const RowKey &) = default;
};

size_t qHash(const RowKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.kind), key.conversationID);
}

RowKey keyOf(const SidebarListRow &row)
{
    return { row.kind, row.conversationID };
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::dashboard:
        return QStringLiteral("dashboard");
    case Kind::tasks:
        return QStringLiteral("tasks");
    case Kind::newChannel:
        return QStringLiteral("newChannel");
    case Kind::channel:
        return QStringLiteral("channel");
    case Kind::newDirectMessage:
        return QStringLiteral("newDirectMessage");
    case Kind::directMessage:
        return QStringLiteral("directMessage");
    case Kind::settings:
        return QStringLiteral("settings");
    }
    return {};
}

bool isConversation(Kind kind)
{
    return kind == Kind::channel || kind == Kind::directMessage;
}

// The positions in `values` of one longest strictly increasing run of them (not necessarily
// adjacent), in O(n log n): the rows whose relative order already is the wanted one.
QList<qsizetype> longestIncreasingRun(const QList<qsizetype> &values)
{
    // ends[k]: the position of the smallest value that ends a run of length k + 1 so far;
    // before[i]: the position before i in the run that ends at i.
    QList<qsizetype> ends;
    QList<qsizetype> before(values.size(), -1);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(ends.cbegin(), ends.cend(), values.at(i),
            [&](qsizetype position, qsizetype value) { return values.at(position) < value; });
        const qsizetype length = at - ends.cbegin();
        if (length > 0)
            before[i] = ends.at(length - 1);
        if (at == ends.cend())
            ends.append(i);
        else
            ends[length] = i;
    }
    QList<qsizetype> run(ends.size());
    for (qsizetype i = ends.isEmpty() ? -1 : ends.constLast(), k = run.size() - 1; i >= 0; i = before.at(i), --k)
        run[k] = i;
    return run;
}

} // namespace

SidebarListRow SidebarListRow::fixed(Kind kind, QString title, QString subtitle)
{
    SidebarListRow row;
    row.kind = kind;
    row.title = std::move(title);
    row.subtitle = std::move(subtitle);
    row.hasSubtitle = true;
    return row;
}

SidebarListRow SidebarListRow::conversation(Kind kind, const QUuid &conversationID, QString title)
{
    SidebarListRow row;
    row.kind = kind;
    row.conversationID = conversationID;
    row.title = std::move(title);
    return row;
}

QString SidebarListRow::section() const
{
    switch (kind) {
    case Kind::dashboard:
    case Kind::tasks:
        return QStringLiteral("Overview");
    case Kind::newChannel:
    case Kind::channel:
        return QStringLiteral("Channels");
    case Kind::newDirectMessage:
    case Kind::directMessage:
    case Kind::settings:
        return QStringLiteral("Direct Messages");
    }
    return {};
}

QString SidebarListRow::symbol() const
{
    switch (kind) {
    case Kind::dashboard:
        return QStringLiteral("rectangle.grid.2x2");
    case Kind::tasks:
        return QStringLiteral("checklist");
    case Kind::newChannel:
        return QStringLiteral("plus.circle");
    case Kind::channel:
        return QStringLiteral("number");
    case Kind::newDirectMessage:
        return QStringLiteral("plus.bubble");
    case Kind::directMessage:
        return QStringLiteral("person.crop.circle");
    case Kind::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

QString SidebarListRow::objectName() const
{
    if (isConversation(kind))
        return QStringLiteral("conversationRow-") + conversationID.toString(QUuid::WithoutBraces);
    return kindName(kind) + QStringLiteral("Row");
}

QString SidebarListRow::key() const
{
    return isConversation(kind) ? conversationID.toString(QUuid::WithoutBraces) : kindName(kind);
}

SidebarRows::SidebarRows(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SidebarRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SidebarListRow &row = m_rows.at(index.row());
    switch (role) {
    case RowKeyRole:
        return row.key();
    case RowNameRole:
        return row.objectName();
    case KindRole:
        return kindName(row.kind);
    case SectionRole:
        return row.section();
    case ConversationIDRole:
        return isConversation(row.kind) ? row.conversationID.toString(QUuid::WithoutBraces) : QString();
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case HasSubtitleRole:
        return row.hasSubtitle;
    case SymbolRole:
        return row.symbol();
    case BadgeRole:
        return row.badge;
    case IsSelectedRole:
        return row.isSelected;
    case IsEnabledRole:
        return row.isEnabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarRows::roleNames() const
{
    return {
        { RowKeyRole, "rowKey" },
        { RowNameRole, "rowName" },
        { KindRole, "kind" },
        { SectionRole, "section" },
        { ConversationIDRole, "conversationID" },
        { TitleRole, "title" },
        { SubtitleRole, "subtitle" },
        { HasSubtitleRole, "hasSubtitle" },
        { SymbolRole, "symbol" },
        { BadgeRole, "badge" },
        { IsSelectedRole, "isSelected" },
        { IsEnabledRole, "isEnabled" },
    };
}

void SidebarRows::replace(const QList<SidebarListRow> &rows)
{
    const qsizetype countBefore = m_rows.size();
    QHash<RowKey, qsizetype> wantedAt;
    wantedAt.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        wantedAt.insert(keyOf(rows.at(i)), i);

    // The rows that went, from the bottom up, one removal per run.
    for (qsizetype row = m_rows.size() - 1; row >= 0;) {
        if (wantedAt.contains(keyOf(m_rows.at(row)))) {
            --row;
            continue;
        }
        qsizetype first = row;
        while (first > 0 && !wantedAt.contains(keyOf(m_rows.at(first - 1))))
            --first;
        beginRemoveRows({}, int(first), int(row));
        m_rows.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // The rows that stay where they are: the most rows already in the wanted order. Every other row
    // moves, or comes, to stand right after the row the wanted order puts before it, in that order;
    // the rows that stay keep their order through it, so the list ends as wanted.
    QList<qsizetype> wantedIndexOfShown(m_rows.size());
    QList<bool> shown(rows.size(), false);
    QList<bool> stays(rows.size(), false);
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        wantedIndexOfShown[row] = wantedAt.value(keyOf(m_rows.at(row)));
        shown[wantedIndexOfShown.at(row)] = true;
    }
    for (const qsizetype row : longestIncreasingRun(wantedIndexOfShown))
        stays[wantedIndexOfShown.at(row)] = true;
    const auto rowOf = [this](const RowKey &key) -> qsizetype {
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            if (keyOf(m_rows.at(row)) == key)
                return row;
        }
        return -1;
    };
    for (qsizetype wanted = 0; wanted < rows.size(); ++wanted) {
        if (stays.at(wanted))
            continue;
        const qsizetype at = wanted == 0 ? 0 : rowOf(keyOf(rows.at(wanted - 1))) + 1;
        if (!shown.at(wanted)) {
            qsizetype last = wanted;
            while (last + 1 < rows.size() && !shown.at(last + 1))
                ++last;
            beginInsertRows({}, int(at), int(at + last - wanted));
            for (qsizetype i = wanted; i <= last; ++i)
                m_rows.insert(at + i - wanted, rows.at(i));
            endInsertRows();
            wanted = last;
            continue;
        }
        const qsizetype from = rowOf(keyOf(rows.at(wanted)));
        if (from == at)
            continue;
        // Qt names the destination as the row before which the moved row lands, in the old numbering.
        beginMoveRows({}, int(from), int(from), {}, int(at));
        m_rows.move(from, at > from ? at - 1 : at);
        endMoveRows();
    }

    // The values that changed, with the roles that show them.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const SidebarListRow &old = m_rows.at(row);
        const SidebarListRow &next = rows.at(row);
        QList<int> roles;
        if (old.title != next.title)
            roles.append({ Qt::DisplayRole, TitleRole });
        if (old.subtitle != next.subtitle)
            roles.append(SubtitleRole);
        if (old.hasSubtitle != next.hasSubtitle)
            roles.append(HasSubtitleRole);
        if (old.badge != next.badge)
            roles.append(BadgeRole);
        if (old.isSelected != next.isSelected)
            roles.append(IsSelectedRole);
        if (old.isEnabled != next.isEnabled)
            roles.append(IsEnabledRole);
        if (roles.isEmpty())
            continue;
        m_rows[row] = next;
        const QModelIndex changed = index(int(row));
        emit dataChanged(changed, changed, roles);
    }

    if (countBefore != m_rows.size())
        emit countChanged();
    const auto selected = std::find_if(
        m_rows.cbegin(), m_rows.cend(), [](const SidebarListRow &row) { return row.isSelected && row.isEnabled; });
    const int current = selected != m_rows.cend() ? int(selected - m_rows.cbegin()) : rowAfter(-1, 1);
    if (std::exchange(m_currentRow, current) != current)
        emit currentRowChanged();
}

int SidebarRows::rowAfter(int row, int delta) const
{
    const int step = delta < 0 ? -1 : 1;
    int found = row >= 0 && row < m_rows.size() ? row : -1;
    int remaining = std::abs(delta);
    for (int at = row + step; remaining > 0 && at >= 0 && at < m_rows.size(); at += step) {
        if (!m_rows.at(at).isEnabled)
            continue;
        found = at;
        --remaining;
    }
    return found;
}

} // namespace kavlo
