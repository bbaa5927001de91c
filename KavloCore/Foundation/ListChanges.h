#pragma once
//! What turns one list of values with ids into another: the ids gone and the values new or changed.
//! The one comparison a stream uses to tell its consumer what differs from what it was told.

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace kavlo {

template <typename T> struct ListChanges {
    //! A value of the current list that the known ones lack or hold otherwise, with the value known
    //! for its id (none for a new one).
    struct Upsert {
        std::optional<T> known;
        T current;
    };
    //! The ids known that the current list lacks: in the known list's order, or, compared with
    //! values known by id, in no order of their own (a caller that needs one sorts them).
    QList<QUuid> removed;
    //! In the current list's order (an id that repeats counts at its first place).
    QList<Upsert> upserted;

    [[nodiscard]] bool isEmpty() const { return removed.isEmpty() && upserted.isEmpty(); }
};

namespace detail {

template <typename T, typename Find>
QList<typename ListChanges<T>::Upsert> upsertsAgainst(const QList<T> &current, Find findKnown, QSet<QUuid> &seen)
{
    QList<typename ListChanges<T>::Upsert> upserted;
    for (const T &value : current) {
        if (seen.contains(value.id()))
            continue;
        seen.insert(value.id());
        const T *known = findKnown(value.id());
        if (!known)
            upserted.append({ std::nullopt, value });
        else if (!(*known == value))
            upserted.append({ *known, value });
    }
    return upserted;
}

} // namespace detail

//! The changes from `known` to `current`, values told apart by `id()` and compared with `==`.
template <typename T> [[nodiscard]] ListChanges<T> listChanges(const QList<T> &known, const QList<T> &current)
{
    QHash<QUuid, const T *> held;
    for (const T &value : known)
        held.insert(value.id(), &value);
    ListChanges<T> changes;
    QSet<QUuid> seen;
    changes.upserted = detail::upsertsAgainst(
        current, [&](const QUuid &id) { return held.value(id); }, seen);
    for (const T &value : known) {
        if (!seen.contains(value.id()))
            changes.removed.append(value.id());
    }
    return changes;
}

//! The same, against values known by id.
template <typename T> [[nodiscard]] ListChanges<T> listChanges(const QHash<QUuid, T> &known, const QList<T> &current)
{
    ListChanges<T> changes;
    QSet<QUuid> seen;
    changes.upserted = detail::upsertsAgainst(
        current,
        [&](const QUuid &id) {
            const auto found = known.constFind(id);
            return found == known.cend() ? nullptr : &*found;
        },
        seen);
    for (auto value = known.cbegin(); value != known.cend(); ++value) {
        if (!seen.contains(value.key()))
            changes.removed.append(value.key());
    }
    return changes;
}

} // namespace kavlo
