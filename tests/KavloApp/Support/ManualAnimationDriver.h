#pragma once
//! Animation time a test drives, so that what an animation shows part way through is checked at an
//! exact moment however fast or loaded the machine is.

#include <QAnimationDriver>

namespace kavlo::test {

//! Stands for the display's frame clock on the GUI thread: every Qt Quick animation there (Behavior,
//! NumberAnimation, property animations) advances only when the test calls `advanceBy`, and by
//! exactly that much. Install it before the first window of the process exists: a window's render
//! loop installs its own driver then, and Qt keeps the first one installed.
class ManualAnimationDriver final : public QAnimationDriver {
public:
    //! Time since the animations started running, as Qt asks a driver for it.
    [[nodiscard]] qint64 elapsed() const override { return m_now - m_startedAt; }

    void start() override
    {
        m_startedAt = m_now;
        QAnimationDriver::start();
    }

    //! Moves animation time on by `milliseconds` and lets every running animation take its step.
    void advanceBy(qint64 milliseconds)
    {
        m_now += milliseconds;
        advanceAnimation();
    }

private:
    qint64 m_now = 0;
    qint64 m_startedAt = 0;
};

} // namespace kavlo::test
