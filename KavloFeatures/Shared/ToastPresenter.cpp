#include "KavloFeatures/Shared/ToastPresenter.h"

#include <QPointer>

namespace kavlo {

ToastPresenter::ToastPresenter(Clock &clock, std::chrono::microseconds defaultDelay, QObject *parent)
    : ToastSink(parent)
    , m_clock(clock)
    , m_defaultDelay(defaultDelay)
{
}

void ToastPresenter::setToast(std::optional<ToastState> toast)
{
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

void ToastPresenter::scheduleToastDismissal()
{
    m_toastDismissTask.cancel();
    m_toastDismissTask = {};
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
    QPointer<ToastPresenter> self(this);
    ToastState shown = *m_toast;
    m_toastDismissTask = m_tasks.start([self, shown, delay](std::stop_token stop) -> QCoro::Task<void> {
        co_await self->m_clock.sleep(delay, stop); // a cancel ends here with CancellationError
        if (!self || stop.stop_requested() || self->m_toast != shown)
            co_return;
        self->m_toastDismissTask = {};
        self->setToast(std::nullopt);
    });
}

} // namespace kavlo
