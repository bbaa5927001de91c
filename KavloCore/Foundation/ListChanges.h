#pragma once
//! What turns one list of values with ids into another: the ids gone and the values new or changed.

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

namespace kavlo {

template <typename T> struct ListChanges {
    //! The ids of `known` that `current` lacks, in `known`'s order.
    QList<QUuid> removed;
    //! The values of `current` that `known` lacks or holds otherwise, in `current`'s order (an id
    //! that repeats counts at its first place).
    QList<T> upserted;
};

//! The changes from `known` to `current`, values told apart by `id()`.
template <typename T> [[nodiscard]] ListChanges<T> listChanges(const QList<T> &known, const QList<T> &current)
{
    QHash<QUuid, const T *> held;
    for (const T &value : known)
        held.insert(value.id(), &value);
    ListChanges<T> changes;
    QSet<QUuid> seen;
    for (const T &value : current) {
        if (seen.contains(value.id()))
            continue;
        seen.insert(value.id());
        const auto found = held.constFind(value.id());
        if (found == held.cend() || !(**found == value))
            changes.upserted.append(value);
    }
    for (const T &value : known) {
        if (!seen.contains(value.id()))
            changes.removed.append(value.id());
    }
    return changes;
}

} // namespace kavlo
