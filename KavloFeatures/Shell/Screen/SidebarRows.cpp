/*
 * Describes the sidebar's rows and keeps the shown list in step with the rows handed in. A
 * replacement goes through the base model's keyed comparison, for which this class supplies each
 * row's identity and the roles that differ, and then settles which row is current. Views read the
 * values by role, while keyboard stepping walks the same list and skips disabled rows. Section,
 * symbol, name and key are derived from a row's kind and conversation when asked for, not stored.
 */
#include "KavloFeatures/Shell/Screen/SidebarRows.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace kavlo {

namespace {

using Kind = SidebarListRow::Kind;

// These strings also form the keys and object names of the fixed rows, so changing one changes the
// row's identity in QML. The switch has no default, which lets a compiler warn about a kind that
// was added but not handled.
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

} // namespace

SidebarListRow SidebarListRow::fixed(Kind kind, QString title, QString subtitle)
{
    SidebarListRow row;
    row.kind = kind;
    row.title = std::move(title);
    row.subtitle = std::move(subtitle);
    // Set even when the subtitle is empty, so a fixed row is always marked as having one. Badge,
    // selection and enabled state keep their defaults for the caller to set.
    row.hasSubtitle = true;
    return row;
}

// The kind should be channel or directMessage; for the others, key and objectName ignore the
// conversation id.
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
    // Settings has no group of its own. The group follows from the kind alone, while the order of
    // the rows is whatever the caller passes.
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
    // A channel and a direct message with the same id would share this text, whereas rowID keeps
    // them apart by kind.
    return isConversation(kind) ? conversationID.toString(QUuid::WithoutBraces) : kindName(kind);
}

SidebarRows::SidebarRows(QObject *parent)
    : ValueListModel(parent)
{
}

SidebarRowKey SidebarRows::rowID(const SidebarListRow &row) const
{
    // Title, badge and state are left out, so a renamed or newly selected row still counts as the
    // same row. A fixed row has a null id and is told apart by its kind.
    return { row.kind, row.conversationID };
}

QVariant SidebarRows::value(const SidebarListRow &row, int role) const
{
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
        // A null id would print as a string of zeros, so fixed rows answer with an empty string
        // instead.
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

// Kind and conversation are not compared, because they form the identity by which the two rows
// were matched, and the roles derived from them cannot differ either. A new field that views show
// needs a comparison here, or its changes go unannounced.
std::optional<QList<int>> SidebarRows::changedRoles(const SidebarListRow &old, const SidebarListRow &next) const
{
    // The values that changed, with the roles that show them.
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
    // An empty optional says that nothing differs. An empty list would be ambiguous, since Qt
    // reads empty roles in dataChanged as a change of all roles.
    if (roles.isEmpty())
        return std::nullopt;
    return roles;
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
    // Taken before replaceAll, which changes the size that the comparison below reads.
    const qsizetype countBefore = size();
    replaceAll(rows);
    if (countBefore != size())
        emit countChanged();
    const QList<SidebarListRow> &shown = values();
    // Searched after the replacement, so the position belongs to the new list. A selected but
    // disabled row is passed over.
    const auto selected = std::find_if(
        shown.cbegin(), shown.cend(), [](const SidebarListRow &row) { return row.isSelected && row.isEnabled; });
    // Starting from -1, one step down lands on the first enabled row; with none, the result stays
    // -1.
    const int current = selected != shown.cend() ? int(selected - shown.cbegin()) : rowAfter(-1, 1);
    // The new value is stored before the signal, so a handler reads the right row. Only the index
    // is compared: a selected row that moves does signal, while another row taking over the same
    // index does not.
    if (std::exchange(m_currentRow, current) != current)
        emit currentRowChanged();
}

int SidebarRows::rowAfter(int row, int delta) const
{
    const int step = delta < 0 ? -1 : 1;
    const QList<SidebarListRow> &rows = values();
    // A start outside the list falls back to -1, which is returned if no enabled row is met. A
    // start inside it is returned as it is in that case, even if disabled, and so is it for a
    // delta of 0.
    int found = row >= 0 && row < rows.size() ? row : -1;
    int remaining = std::abs(delta);
    // Disabled rows use up no step. With row 1 of four disabled, rowAfter(0, 2) skips 1, counts 2
    // and ends on 3; a delta of 5 also ends on 3, because the walk stops at the list's edge and
    // keeps the last row found.
    for (int at = row + step; remaining > 0 && at >= 0 && at < rows.size(); at += step) {
        if (!rows.at(at).isEnabled)
            continue;
        found = at;
        --remaining;
    }
    return found;
}

} // namespace kavlo
