#pragma once
//! The setter of a notifying property: store the value, and announce it only when it changed.

#include <QObject>

#include <utility>

namespace kavlo {

//! Stores `value` in `field` unless `field` already holds an equal value. Returns whether it
//! changed: a model that refreshes several fields at once sums these and notifies once.
template <typename T, typename U> bool storeIfChanged(T &field, U &&value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

//! Stores `value` in `field` and emits `changed` on `owner`, unless `field` already holds an
//! equal value. Returns whether it changed.
template <typename Owner, typename T, typename U>
bool updateProperty(Owner &owner, T &field, U &&value, void (Owner::*changed)())
{
    if (!storeIfChanged(field, std::forward<U>(value)))
        return false;
    emit(owner.*changed)();
    return true;
}

} // namespace kavlo
