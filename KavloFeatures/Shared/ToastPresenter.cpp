/*
 * Holds the current toast and runs one dismissal timer for it. Each assignment goes through
 * setToast, which drops the old timer and starts one suited to the new toast. Holding the card
 * cancels the timer but keeps the remaining time in m_left, from which letting go starts a fresh
 * one.
 */
#include "KavloFeatures/Shared/ToastPresenter.h"

#include <QPointer>

#include <algorithm>

namespace kavlo {

ToastPresenter::ToastPresenter(Clock &clock, std::chrono::microseconds defaultDelay, QObject *parent)
    : ToastSink(parent)
    , m_clock(clock)
    , m_defaultDelay(defaultDelay)
{
}

void ToastPresenter::setToast(std::optional<ToastState> toast)
{
    // Compared before the move below, which overwrites the old toast.
    const bool changed = m_toast != toast;
    m_toast = std::move(toast);
    if (changed)
        emit toastChanged();
    scheduleToastDismissal();
}

void ToastPresenter::dismissToast()
{
    m_toastDismissTask.cancel();
    m_toastDismissTask = {};
    setToast(std::nullopt);
}

void ToastPresenter::setToastHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    if (held) {
        // The timer stops where it stands; the time it had left waits for the card to be let go.
        if (m_left) {
            // A 6 second toast held after 4 seconds keeps 2; one already overdue keeps zero, not a
            // negative wait.
            m_left = std::max(std::chrono::microseconds(0),
                std::chrono::duration_cast<std::chrono::microseconds>(m_dueAt - m_clock.steadyNow()));
            m_toastDismissTask.cancel();
            m_toastDismissTask = {};
        }
        return;
    }
    // A persistent toast has no m_left, so letting go starts nothing.
    if (m_toast && m_left)
        startToastTimer(*m_left);
}

void ToastPresenter::scheduleToastDismissal()
{
    m_toastDismissTask.cancel();
    m_toastDismissTask = {};
    m_left.reset();
    if (!m_toast)
        return;
    std::chrono::microseconds delay {};
    switch (m_toast->dismissBehavior.kind()) {
    case ToastDismissBehavior::Kind::after:
        delay = m_toast->dismissBehavior.duration();
        break;
    case ToastDismissBehavior::Kind::appDefault:
        delay = m_defaultDelay;
        break;
    case ToastDismissBehavior::Kind::persistent:
        return;
    }
    startToastTimer(delay);
}

void ToastPresenter::startToastTimer(std::chrono::microseconds delay)
{
    // Recorded before the held check, so a toast that arrives while the card is held gets its full
    // delay on release.
    m_left = delay;
    if (m_held)
        return;
    m_dueAt = m_clock.steadyNow() + delay;
    QPointer<ToastPresenter> self(this);
    ToastState shown = *m_toast;
    m_toastDismissTask = m_tasks.start([self, shown, delay](std::stop_token stop) -> QCoro::Task<void> {
        co_await self->m_clock.sleep(delay, stop); // a cancel ends here with CancellationError
        // The presenter may be gone after the wait, so the pointer is tested before any member is
        // read.
        if (!self || stop.stop_requested() || self->m_toast != shown)
            co_return;
        // The handle is cleared first because setToast cancels whatever it holds, which would be
        // this running task.
        self->m_toastDismissTask = {};
        self->m_left.reset();
        self->setToast(std::nullopt);
    });
}

} // namespace kavlo
