#pragma once
//! The one toast on screen and its timed dismissal.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloFeatures/Shared/ToastSink.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QObject>

#include <chrono>
#include <optional>

namespace kavlo {

// Every assignment reschedules the dismissal, even of an equal toast (which notifies nobody but
// restarts its timer). A timer clears the toast only while it is still the toast it was started
// for, so an old timer never clears a newer toast. While the card holds the keys or the pointer
// (`setToastHeld`) its time stands still, whichever toast it shows, and runs on from where it stood
// once it is let go.
class ToastPresenter final : public ToastSink {
    Q_OBJECT

public:
    ToastPresenter(Clock &clock, std::chrono::microseconds defaultDelay, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<ToastState> &toast() const noexcept { return m_toast; }
    //! Stores the toast (telling observers only when it differs), then schedules its dismissal.
    void setToast(std::optional<ToastState> toast) override;
    //! Cancels the timer, then removes the toast.
    void dismissToast();
    void setToastHeld(bool held) override;
    [[nodiscard]] bool isToastHeld() const noexcept { return m_held; }

    [[nodiscard]] std::chrono::microseconds toastDismissDelay() const noexcept { return m_defaultDelay; }

signals:
    void toastChanged();

private:
    void scheduleToastDismissal();
    //! Starts the timer of the toast shown, due after `delay`, unless the card is held.
    void startToastTimer(std::chrono::microseconds delay);

    Clock &m_clock;
    std::chrono::microseconds m_defaultDelay;
    std::optional<ToastState> m_toast;
    bool m_held = false;
    //! When the running timer is due, on the steady clock.
    Clock::SteadyTime m_dueAt {};
    //! The time the toast shown had left as its timer last started or stood still (held), or none when
    //! it has no timer (persistent, or none shown).
    std::optional<std::chrono::microseconds> m_left;
    TaskHandle m_toastDismissTask;
    TaskScope m_tasks;
};

} // namespace kavlo
