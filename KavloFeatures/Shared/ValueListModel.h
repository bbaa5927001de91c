#pragma once
//! A list model over a vector of values identified by id: replacing the list changes rows in place
//! where the ids stay, and inserts, removes or moves single rows where they differ.

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

namespace kavlo {

// Subclasses name their roles and read one role of one value. Every change goes through
// `replaceAll`, `upsert`-style helpers or `removeID`, which report the smallest change they can:
// rows whose value changed get one dataChanged, rows that arrived one insert, rows that left one
// removal, and a row that moved one move. Nothing here resets the model except `resetValues` (a
// snapshot installed) and `replaceAll` when the new list shares no id with the old one.
template <typename T> class ValueListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] const QList<T> &values() const noexcept { return m_values; }
    [[nodiscard]] qsizetype size() const noexcept { return m_values.size(); }
    [[nodiscard]] const T &at(qsizetype row) const { return m_values.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_values.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return value(m_values.at(index.row()), role);
    }

    //! The row of the first value with `id`; -1 when none has it.
    [[nodiscard]] qsizetype indexOfID(const QUuid &id) const
    {
        for (qsizetype row = 0; row < m_values.size(); ++row) {
            if (rowID(m_values.at(row)) == id)
                return row;
        }
        return -1;
    }

    //! Makes the list equal to `values` with row operations: removals, moves and inserts, then one
    //! dataChanged per row whose value changed. With no id in common it resets instead.
    void replaceAll(QList<T> values)
    {
        bool anyShared = m_values.isEmpty() || values.isEmpty();
        for (qsizetype row = 0; !anyShared && row < values.size(); ++row)
            anyShared = indexOfID(rowID(values.at(row))) >= 0;
        if (!anyShared) {
            beginResetModel();
            m_values = std::move(values);
            endResetModel();
            return;
        }
        // Rows that left, from the end so indexes stay valid. An id listed n times keeps its first
        // n rows.
        QHash<QUuid, int> wanted;
        for (const T &value : std::as_const(values))
            ++wanted[rowID(value)];
        QList<bool> keep(m_values.size(), false);
        QHash<QUuid, int> kept;
        for (qsizetype row = 0; row < m_values.size(); ++row) {
            const QUuid id = rowID(m_values.at(row));
            keep[row] = kept.value(id) < wanted.value(id);
            if (keep[row])
                ++kept[id];
        }
        for (qsizetype row = m_values.size() - 1; row >= 0; --row) {
            if (!keep.at(row))
                removeRowAt(row);
        }
        // Then walk the wanted order: move rows into place, insert the new ones.
        for (qsizetype target = 0; target < values.size(); ++target) {
            const QUuid id = rowID(values.at(target));
            qsizetype current = -1;
            for (qsizetype row = target; row < m_values.size(); ++row) {
                if (rowID(m_values.at(row)) == id) {
                    current = row;
                    break;
                }
            }
            if (current < 0) {
                insertRowAt(target, values.at(target));
                continue;
            }
            if (current != target)
                moveRow(current, target);
            setRow(target, values.at(target));
        }
    }

    //! Replaces the whole list in one reset: a new snapshot rather than an edit of the rows shown.
    void resetValues(QList<T> values)
    {
        beginResetModel();
        m_values = std::move(values);
        endResetModel();
    }

    //! Removes every row with `id`; returns whether one was removed.
    bool removeID(const QUuid &id)
    {
        bool removed = false;
        for (qsizetype row = m_values.size() - 1; row >= 0; --row) {
            if (rowID(m_values.at(row)) == id) {
                removeRowAt(row);
                removed = true;
            }
        }
        return removed;
    }

protected:
    [[nodiscard]] virtual QUuid rowID(const T &value) const = 0;
    [[nodiscard]] virtual QVariant value(const T &value, int role) const = 0;

    void insertRowAt(qsizetype row, T value)
    {
        beginInsertRows({}, int(row), int(row));
        m_values.insert(row, std::move(value));
        endInsertRows();
    }

    void removeRowAt(qsizetype row)
    {
        beginRemoveRows({}, int(row), int(row));
        m_values.removeAt(row);
        endRemoveRows();
    }

    //! Moves the row at `from` so that it ends up at `to`.
    void moveRow(qsizetype from, qsizetype to)
    {
        if (from == to)
            return;
        // Qt names the destination as the row before which the moved row lands, in the old numbering.
        const int destination = int(to > from ? to + 1 : to);
        beginMoveRows({}, int(from), int(from), {}, destination);
        m_values.move(from, to);
        endMoveRows();
    }

    //! Replaces the value at `row`, reporting a change only when it differs.
    void setRow(qsizetype row, T value)
    {
        if (m_values.at(row) == value)
            return;
        m_values[row] = std::move(value);
        const QModelIndex changed = index(int(row));
        emit dataChanged(changed, changed);
    }

private:
    QList<T> m_values;
};

} // namespace kavlo
