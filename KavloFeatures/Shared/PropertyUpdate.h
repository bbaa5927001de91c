#pragma once
//! The setter of a notifying property: store the value, and announce it only when it changed.

#include <QObject>

#include <optional>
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

//! Stores a new value of a form's input (`field`) whose refusal the form may show (`error`): once the
//! value changes, the refusal goes with the value it refused, whatever refused it (the form's own
//! check or the service's answer). Every sheet and form writes its inputs through this, so no error
//! line or field in error outlasts the input that caused it. Returns whether the input changed.
template <typename T, typename U, typename E> bool storeInput(T &field, U &&value, std::optional<E> &error)
{
    if (!storeIfChanged(field, std::forward<U>(value)))
        return false;
    error.reset();
    return true;
}

} // namespace kavlo
