#pragma once
//! A list model over a vector of values identified by a key: replacing the list changes rows in
//! place where the keys stay, and inserts, removes or moves rows where they differ.

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <set>
#include <utility>

namespace kavlo {

// Subclasses name their roles, read one role of one value and give each value its key. Every change
// goes through `replaceAll`, `upsert`-style helpers or `removeID`, which report the smallest change
// they can: rows whose value changed get one dataChanged (with the roles that changed, when the
// subclass tells them), rows that left one removal per run of neighbours, rows that arrived one
// insertion per run, and rows out of place one move each, the longest run of rows already in the
// wanted order staying where they are. The comparison is linear in the lists' length but for that
// run (n log n); a moved row costs the move itself. Nothing here resets the model except
// `resetValues` (a snapshot installed) and a replacement the subclass's `resetsFor` calls another
// list (by default one with no key in common with the rows shown).
template <typename T, typename Key = QUuid> class ValueListModel : public QAbstractListModel {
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
    [[nodiscard]] qsizetype indexOfID(const Key &id) const
    {
        for (qsizetype row = 0; row < m_values.size(); ++row) {
            if (rowID(m_values.at(row)) == id)
                return row;
        }
        return -1;
    }

    //! Makes the list equal to `values`: removals, moves and insertions, then one dataChanged per row
    //! whose value changed. A key listed n times keeps the first n rows that have it. The list is
    //! kept as given, shared with the caller's until either changes. Returns whether the views were
    //! told of any change.
    bool replaceAll(QList<T> values)
    {
        if (values.isSharedWith(m_values))
            return false;
        // The common case: the same rows in the same order, some of them edited.
        const bool sameRows = values.size() == m_values.size()
            && std::equal(values.cbegin(), values.cend(), m_values.cbegin(),
                [this](const T &a, const T &b) { return rowID(a) == rowID(b); });
        if (sameRows)
            return announceChanges(std::move(values));
        if (!reorder(values))
            return true; // told as one reset
        announceChanges(std::move(values));
        return true;
    }
    //! Replaces the whole list in one reset: a new snapshot rather than an edit of the rows shown.
    void resetValues(QList<T> values)
    {
        beginResetModel();
        m_values = std::move(values);
        endResetModel();
    }

    //! Removes every row with `id`; returns whether one was removed.
    bool removeID(const Key &id)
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
    //! How much a replacement changes the rows shown, as `resetsFor` weighs it.
    struct ListChange {
        qsizetype before = 0; //!< rows shown
        qsizetype after = 0; //!< rows wanted
        qsizetype kept = 0; //!< rows shown that stay
        qsizetype runs = 0; //!< separate runs of neighbouring rows that go or come
        qsizetype moves = 0; //!< rows that stay but stand out of the wanted order
    };

    [[nodiscard]] virtual Key rowID(const T &value) const = 0;
    [[nodiscard]] virtual QVariant value(const T &value, int role) const = 0;
    //! Whether a replacement so large is told as one reset rather than row by row: by default a
    //! list with nothing in common with the one shown (neither of them empty).
    [[nodiscard]] virtual bool resetsFor(const ListChange &change) const
    {
        return change.kept == 0 && change.before > 0 && change.after > 0;
    }
    //! More rows out of place than this are put in order in one layout change (the delegates stay,
    //! each showing its row's new value) rather than one move each, which shifts every row between.
    [[nodiscard]] virtual qsizetype mostRowsMovedOneByOne() const { return std::numeric_limits<qsizetype>::max(); }
    //! The roles whose value differs between a row showing `shown` and one showing `next`; none
    //! when the row shows the same, an empty list for every role.
    [[nodiscard]] virtual std::optional<QList<int>> changedRoles(const T &shown, const T &next) const
    {
        if (shown == next)
            return std::nullopt;
        return QList<int>();
    }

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
    // A row's identity while two lists are compared: its key, and which of the rows with that key.
    using Slot = std::pair<Key, qsizetype>;

    [[nodiscard]] QList<Slot> slotsOf(const QList<T> &list) const
    {
        QHash<Key, qsizetype> seen;
        seen.reserve(list.size());
        QList<Slot> keys;
        keys.reserve(list.size());
        for (const T &item : list) {
            Key key = rowID(item);
            qsizetype &count = seen[key];
            keys.append({ std::move(key), count++ });
        }
        return keys;
    }

    // The positions in `ranks` of one longest strictly increasing run of them (not necessarily
    // adjacent), in O(n log n): the rows whose relative order already is the wanted one.
    [[nodiscard]] static QList<bool> longestIncreasingRun(const QList<qsizetype> &ranks)
    {
        // Patience sorting: `tails[k]` is the position of the smallest last value of a run of k + 1.
        QList<qsizetype> tails;
        QList<qsizetype> before(ranks.size(), -1);
        for (qsizetype i = 0; i < ranks.size(); ++i) {
            const auto place = std::lower_bound(tails.begin(), tails.end(), ranks.at(i),
                [&](qsizetype position, qsizetype rank) { return ranks.at(position) < rank; });
            if (place != tails.begin())
                before[i] = *(place - 1);
            if (place == tails.end())
                tails.append(i);
            else
                *place = i;
        }
        QList<bool> inRun(ranks.size(), false);
        for (qsizetype i = tails.isEmpty() ? -1 : tails.constLast(); i >= 0; i = before.at(i))
            inRun[i] = true;
        return inRun;
    }

    // Makes the rows those of `next` in its order (their count or order differ), its values not yet
    // in place; false when the change was told as a reset, which installed `next` whole.
    bool reorder(const QList<T> &next)
    {
        const QList<Slot> shownSlots = slotsOf(m_values);
        const QList<Slot> nextSlots = slotsOf(next);
        QHash<Slot, qsizetype> nextAt;
        nextAt.reserve(nextSlots.size());
        for (qsizetype row = 0; row < nextSlots.size(); ++row)
            nextAt.insert(nextSlots.at(row), row);
        QHash<Slot, qsizetype> shownAt;
        shownAt.reserve(shownSlots.size());
        for (qsizetype row = 0; row < shownSlots.size(); ++row)
            shownAt.insert(shownSlots.at(row), row);

        // Each row shown: its place in the new list, -1 when it goes.
        ListChange change { m_values.size(), next.size() };
        QList<qsizetype> ranks(shownSlots.size(), -1);
        QList<qsizetype> staying;
        staying.reserve(shownSlots.size());
        for (qsizetype row = 0; row < shownSlots.size(); ++row) {
            const auto at = nextAt.constFind(shownSlots.at(row));
            if (at != nextAt.cend()) {
                ranks[row] = *at;
                staying.append(*at);
            } else if (row == 0 || ranks.at(row - 1) >= 0) {
                ++change.runs;
            }
        }
        QList<bool> arrives(nextSlots.size(), false);
        for (qsizetype row = 0; row < nextSlots.size(); ++row) {
            arrives[row] = !shownAt.contains(nextSlots.at(row));
            if (arrives.at(row) && (row == 0 || !arrives.at(row - 1)))
                ++change.runs;
        }
        change.kept = staying.size();
        const QList<bool> inPlace = longestIncreasingRun(staying);
        change.moves = change.kept - std::count(inPlace.cbegin(), inPlace.cend(), true);
        if (resetsFor(change)) {
            resetValues(next);
            return false;
        }

        // The rows that go, from the bottom up so the rows above keep their numbers.
        for (qsizetype last = m_values.size() - 1; last >= 0; --last) {
            if (ranks.at(last) >= 0)
                continue;
            qsizetype first = last;
            while (first > 0 && ranks.at(first - 1) < 0)
                --first;
            beginRemoveRows({}, int(first), int(last));
            m_values.remove(first, last - first + 1);
            ranks.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }

        if (change.moves > mostRowsMovedOneByOne()) {
            // The rows that come, at the end in one insertion, then every row put in order at once.
            QList<qsizetype> arriving;
            for (qsizetype row = 0; row < next.size(); ++row) {
                if (arrives.at(row))
                    arriving.append(row);
            }
            if (!arriving.isEmpty()) {
                const qsizetype first = m_values.size();
                beginInsertRows({}, int(first), int(first + arriving.size() - 1));
                for (const qsizetype row : std::as_const(arriving)) {
                    m_values.append(next.at(row));
                    ranks.append(row);
                }
                endInsertRows();
            }
            emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            // The rows are now those of `next`, each rank once.
            QList<qsizetype> rowOfRank(m_values.size());
            QList<int> newRowOf(m_values.size());
            for (qsizetype row = 0; row < m_values.size(); ++row) {
                rowOfRank[ranks.at(row)] = row;
                newRowOf[row] = int(ranks.at(row));
            }
            QList<T> ordered;
            ordered.reserve(m_values.size());
            for (const qsizetype row : std::as_const(rowOfRank))
                ordered.append(std::move(m_values[row]));
            m_values = std::move(ordered);
            const QModelIndexList before = persistentIndexList();
            QModelIndexList after;
            after.reserve(before.size());
            for (const QModelIndex &old : before)
                after.append(index(newRowOf.at(old.row()), old.column()));
            changePersistentIndexList(before, after);
            emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
            return true;
        }

        // Each row out of place, in the new order, goes right after the row ranked just before it
        // among those already in place; the rows in place keep their order through it.
        if (change.moves > 0) {
            // The rows left are those of `staying`, in its order.
            QList<qsizetype> moving;
            std::set<qsizetype> placed;
            for (qsizetype row = 0; row < ranks.size(); ++row) {
                if (inPlace.at(row))
                    placed.insert(ranks.at(row));
                else
                    moving.append(ranks.at(row));
            }
            std::sort(moving.begin(), moving.end());
            for (const qsizetype rank : std::as_const(moving)) {
                const qsizetype from = ranks.indexOf(rank);
                const auto after = placed.lower_bound(rank);
                qsizetype to = 0;
                if (after != placed.begin()) {
                    const qsizetype predecessor = ranks.indexOf(*std::prev(after));
                    to = from > predecessor ? predecessor + 1 : predecessor;
                }
                moveRow(from, to);
                ranks.move(from, to);
                placed.insert(rank);
            }
        }

        // The rows that come, a run of neighbours at a time: what stands before each run is already
        // the new list's rows before it.
        for (qsizetype row = 0; row < next.size(); ++row) {
            if (!arrives.at(row))
                continue;
            qsizetype end = row + 1;
            while (end < next.size() && arrives.at(end))
                ++end;
            beginInsertRows({}, int(row), int(end - 1));
            m_values.insert(row, end - row, next.at(row)); // room for the run, then its values
            for (qsizetype i = row; i < end; ++i)
                m_values[i] = next.at(i);
            endInsertRows();
            row = end - 1;
        }
        return true;
    }

    // With the rows those of `next`, row for row: takes its values, then tells the rows whose value
    // changed; returns whether there were any.
    bool announceChanges(QList<T> next)
    {
        QList<std::pair<int, QList<int>>> changed;
        for (qsizetype row = 0; row < next.size(); ++row) {
            if (std::optional<QList<int>> roles = changedRoles(m_values.at(row), next.at(row)))
                changed.append({ int(row), std::move(*roles) });
        }
        m_values = std::move(next);
        for (const auto &[row, roles] : std::as_const(changed))
            emit dataChanged(index(row), index(row), roles);
        return !changed.isEmpty();
    }

    QList<T> m_values;
};

} // namespace kavlo
