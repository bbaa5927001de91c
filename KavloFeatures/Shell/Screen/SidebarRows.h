#pragma once
//! The navigation rows of the sidebar, its three groups in one list model: the fixed rows and one
//! row per conversation, with what each row shows.

#include "KavloFeatures/Shared/ValueListModel.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kavlo {

//! One row of the sidebar's list.
struct SidebarListRow {
    //! In the order the groups show them: "Overview" (dashboard, tasks), "Channels" (new channel,
    //! the channels) and "Direct Messages" (new direct message, the direct messages, settings).
    enum class Kind { dashboard, tasks, newChannel, channel, newDirectMessage, directMessage, settings };

    Kind kind = Kind::dashboard;
    //! The conversation of a channel or direct-message row; null for the fixed rows.
    QUuid conversationID;
    QString title;
    //! Empty and without `hasSubtitle` on a conversation row.
    QString subtitle;
    bool hasSubtitle = false;
    qint64 badge = -1; //!< the count at the trailing edge; -1 for none
    bool isSelected = false;
    bool isEnabled = true;

    [[nodiscard]] static SidebarListRow fixed(Kind kind, QString title, QString subtitle);
    [[nodiscard]] static SidebarListRow conversation(Kind kind, const QUuid &conversationID, QString title);

    //! The title of the group the row belongs to.
    [[nodiscard]] QString section() const;
    [[nodiscard]] QString symbol() const;
    //! The name the window's tests and tools know the row by: "dashboardRow", "conversationRow-<id>".
    [[nodiscard]] QString objectName() const;
    //! The row's identity across changes: its kind, and its conversation for a conversation row.
    [[nodiscard]] QString key() const;

    friend bool operator==(const SidebarListRow &, const SidebarListRow &) = default;
};

//! A row's identity while two lists are compared: its kind, and its conversation for a conversation
//! row. No text is made for it.
struct SidebarRowKey {
    SidebarListRow::Kind kind = SidebarListRow::Kind::dashboard;
    QUuid conversationID;

    friend bool operator==(const SidebarRowKey &, const SidebarRowKey &) = default;
};

inline size_t qHash(const SidebarRowKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.kind), key.conversationID);
}

// The shell gives `replace` the rows as they are now; the model tells views the smallest change that
// makes the shown rows those (the list model's keyed comparison): one removal per run of rows that
// went, one insertion per run of rows that came, one move per row that changed its place, and one
// `dataChanged` with the roles that changed per row whose values changed; never a reset or a layout
// change. A conversation that moves to the top of its group is one move; a batch that touched k
// conversations of n is at most k moves and k changes. A view that reuses its delegates therefore
// redraws the rows that changed and keeps every other row, and the row that holds the keys keeps
// them through a move.
// Not final: QML derives its element wrapper from it.
#ifdef Q_MOC_RUN
// The list model template adds no meta-object of its own: QML and its linter are told the Qt model
// class the rows are, which they know.
class SidebarRows : public QAbstractListModel {
#else
class SidebarRows : public ValueListModel<SidebarListRow, SidebarRowKey> {
#endif
    Q_OBJECT
    // Described to QML (never created there) so the sidebar's list view is type-checked.
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    //! The row of the page shown (the dashboard, tasks, settings or the conversation), where Tab
    //! enters the list; the first row that acts when no row is selected.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)

public:
    enum Roles {
        RowKeyRole = Qt::UserRole + 1,
        RowNameRole,
        KindRole,
        SectionRole,
        ConversationIDRole,
        TitleRole,
        SubtitleRole,
        HasSubtitleRole,
        SymbolRole,
        BadgeRole,
        IsSelectedRole,
        IsEnabledRole,
    };
    Q_ENUM(Roles)

    explicit SidebarRows(QObject *parent = nullptr);

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const
    {
        return int(size());
    }
    [[nodiscard]] int currentRow() const
    {
        return m_currentRow;
    }
    [[nodiscard]] const QList<SidebarListRow> &rows() const noexcept
    {
        return values();
    }
    void replace(const QList<SidebarListRow> &rows);

    //! The row that acts `delta` rows on from `row` (negative: up), at most as far as the first or
    //! last row that acts; `row` itself when none lies that way. The keys step through the rows so.
    Q_INVOKABLE int rowAfter(int row, int delta) const;

signals:
    void countChanged();
    void currentRowChanged();

protected:
    [[nodiscard]] SidebarRowKey rowID(const SidebarListRow &row) const override;
    [[nodiscard]] QVariant value(const SidebarListRow &row, int role) const override;
    [[nodiscard]] bool resetsFor(const ListChange &) const override
    {
        return false;
    }
    [[nodiscard]] std::optional<QList<int>> changedRoles(
        const SidebarListRow &shown, const SidebarListRow &next) const override;

private:
    int m_currentRow = -1;
};

} // namespace kavlo
