#pragma once
//! The conversation rows of one sidebar group (channels or direct messages) as a list model.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

struct SidebarConversationRow {
    QUuid id;
    QString title;
    qint64 badge = -1; //!< the unread badge; -1 for none
    bool isSelected = false;

    friend bool operator==(const SidebarConversationRow &, const SidebarConversationRow &) = default;
};

// `replace` compares the new rows with the shown ones: when the same conversations stay in the same
// order, each changed row gets one dataChanged with the roles that changed, so a realtime event that
// bumps one unread count redraws one row; a list that gained, lost or reordered conversations is
// reset, which the sidebar's few dozen rows afford.
// Not final: QML derives its element wrapper from it.
class SidebarConversationRows : public QAbstractListModel {
    Q_OBJECT
    // Described to QML (never created there) so the sidebar's list views are type-checked.
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        ConversationIDRole = Qt::UserRole + 1,
        TitleRole,
        BadgeRole,
        IsSelectedRole,
    };
    Q_ENUM(Roles)

    explicit SidebarConversationRows(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const QList<SidebarConversationRow> &rows() const noexcept { return m_rows; }
    void replace(const QList<SidebarConversationRow> &rows);

signals:
    void countChanged();

private:
    QList<SidebarConversationRow> m_rows;
};

} // namespace kavlo
