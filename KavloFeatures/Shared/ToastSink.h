#pragma once
//! Where a screen or sheet shows a toast: the one place the window's toast is set from.

#include "KavloFeatures/Shared/ToastState.h"

#include <QObject>

#include <optional>

namespace kavlo {

// The window's toast presenter implements it; a screen, a sheet or a screen context that only
// shows toasts takes this instead of the object that owns the toast. Tests record what they get.
class ToastSink : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    //! Shows `toast` in place of the one shown; none removes the one shown.
    virtual void setToast(std::optional<ToastState> toast) = 0;
    //! Whether the card shown holds the keys or the pointer: its time stands still while it does, so
    //! a toast being read or worked does not go under the user. A sink that times nothing ignores it.
    virtual void setToastHeld(bool held) { (void)held; }
};

} // namespace kavlo
