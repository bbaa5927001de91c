#pragma once
//! Waits on what a Qt Quick window draws, for tests: a frame drawn from now on, and an item standing
//! where it stood in the frame before. Both wait for a condition, never for a length of time, so they
//! hold on a loaded machine; the frame count bounds the wait instead of a clock.

#include "tests/support/EventWait.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace kavlo::test {

//! Asks `window` for a frame and waits until one has been drawn and shown: what changed before has
//! been laid out (polished) and has gone through the renderer, on the render thread where there is
//! one. False when no frame comes within `milliseconds` (a hidden window draws none).
[[nodiscard]] inline bool waitForFrame(QQuickWindow *window, int milliseconds = 20000)
{
    if (!window)
        return false;
    // The frame is counted on this thread: the signal, emitted on the render thread where there is
    // one, is queued here and wakes the wait as it arrives. The receiver goes at the return, and with
    // it the connection and any frame still queued for it.
    int swapped = 0;
    QObject receiver;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &receiver, [&swapped] { ++swapped; }, Qt::QueuedConnection);
    window->update();
    return ::kavlo::test::waitFor([&] { return swapped > 0; }, milliseconds);
}

//! Waits frame by frame until `condition` holds: a size or place that a layout, a positioner or a
//! list works out only when the window next draws (polishes) is read once it has been worked out,
//! and not after a fixed number of event-loop turns, which a loaded machine can finish before the
//! window's next frame is due. False when it still does not hold after `frames` frames; the frame
//! count bounds the wait, so a slow machine is given as many frames as a fast one.
template <typename Condition>
[[nodiscard]] bool waitUntilLaidOut(QQuickWindow *window, Condition condition, int frames = 120)
{
    for (int frame = 0; !condition(); ++frame) {
        if (frame == frames || !waitForFrame(window))
            return false;
    }
    return true;
}

//! Waits until `item` stands in its window where it stood in the frame before: a list fitted to its
//! rows on a later turn, a popup moved inside the window, a page scrolled. False when it is still
//! moving after `frames` frames or goes away.
[[nodiscard]] inline bool waitStill(QQuickItem *item, int frames = 120)
{
    QPointer<QQuickItem> guard(item);
    QRectF last;
    for (int frame = 0; frame < frames; ++frame) {
        if (!guard || !guard->window())
            return false;
        const QRectF now = guard->mapRectToScene(QRectF(0, 0, guard->width(), guard->height()));
        if (frame > 0 && now == last)
            return true;
        last = now;
        if (!waitForFrame(guard->window()))
            return false;
    }
    return false;
}

} // namespace kavlo::test
