#pragma once
//! The program's window as a user's desktop shows it, for the `window` tests: an X window drawn
//! with OpenGL on Qt's render thread, driven by real X input. Run through
//! tests/support/run-in-window.sh (CTest does).

#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "tests/KavloApp/Support/ReadyWindow.h"
#include "tests/KavloApp/Support/RealInput.h"
#include "tests/support/KavloTest.h"

#include <QAtomicPointer>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

//! Registers a test class that needs a real window: CTest runs it through
//! `tests/support/run-in-window.sh` (Xvfb, Mesa's OpenGL, the threaded render loop) with the label
//! `window` (see tests/CMakeLists.txt).
#define KAVLO_WINDOW_TEST(Class) KAVLO_TEST(Class)

namespace kavlo::test {

//! The sizes the real-window tests run at, as the rows of a `size` column: the roomy window and the
//! least the window allows.
inline void addWindowSizeRows()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1400x900") << QSize(1400, 900);
    QTest::newRow("1180x760") << QSize(1180, 760);
}

//! The set-up of the real-window test classes: the shared one, and a class that is not run in a real
//! window failing at once.
class RealWindowTestCase : public WindowTestCase {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("needs a real X window: run it through tests/support/run-in-window.sh (CTest does)");
    }
};

struct RealWindow {
    ReadyWindow ready;
    std::unique_ptr<RealInput> input;
    QAtomicPointer<QThread> renderThread;

    bool load(QSize size)
    {
        if (!ready.load())
            return false;
        QQuickWindow *w = ready.window;
        QObject::connect(
            w, &QQuickWindow::beforeRendering, w, [this] { renderThread.storeRelaxed(QThread::currentThread()); },
            Qt::DirectConnection);
        input = std::make_unique<RealInput>(w);
        return input->isConnected() && resize(size);
    }

    //! Like `load`, over a model `make` builds from the harness (its services prepared for a gate)
    //! and bootstraps, whatever phase it reaches.
    bool loadWith(const std::function<KavloAppModel &(ModelHarness &)> &make, QSize size)
    {
        ready.model = &make(ready.harness);
        ready.harness.bootstrap();
        if (!ready.open(*ready.model, size))
            return false;
        input = std::make_unique<RealInput>(ready.window);
        return input->isConnected() && resize(size);
    }

    [[nodiscard]] QQuickWindow *window() const { return ready.window; }
    [[nodiscard]] KavloAppModel &model() const { return *ready.model; }

    //! Places the window at the screen's origin in `size` and waits for a frame of that size.
    bool resize(QSize size)
    {
        QQuickWindow *w = ready.window;
        w->setGeometry(QRect(QPoint(0, 0), size));
        const bool sized = waitUntil([&] { return w->size() == size && w->contentItem()->size() == QSizeF(size); });
        w->requestActivate();
        const bool active = waitUntil([&] { return w->isActive(); });
        settle();
        return sized && active && waitForFrame();
    }

    //! Asks for a frame and waits until it has been drawn and shown: whatever the last action changed
    //! has gone through the render thread.
    [[nodiscard]] bool waitForFrame() { return ready.waitForFrame(); }

    //! Drawn with OpenGL, on a thread of its own (Qt's threaded render loop), as on a desktop.
    [[nodiscard]] bool rendersWithOpenGLOnItsOwnThread() const
    {
        QThread *thread = renderThread.loadRelaxed();
        return ready.window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL && thread
            && thread != QThread::currentThread();
    }

    [[nodiscard]] QQuickItem *item(const QString &name) const { return ready.item(name); }
    [[nodiscard]] QQuickItem *itemWithText(const QString &text) const { return ready.itemWithText(text); }

    //! Lets posted work run and lets virtual time pass, so the preview backend answers.
    void settle(std::chrono::milliseconds time = std::chrono::milliseconds(0)) const
    {
        runPendingTurns();
        if (time.count() > 0) {
            ready.harness.clock->advance(time);
            runPendingTurns();
        }
    }

    //! Waits until `target` stands where it stood in the frame before (a page scrolled by the wheel,
    //! a popup placed inside the window).
    [[nodiscard]] bool waitStill(QQuickItem *target) const { return ready.waitStill(target); }

    //! Turns the wheel over the scrolling page around `target` until all of it is in view, as a
    //! person scrolls to a control below the fold.
    [[nodiscard]] bool scrollIntoView(QQuickItem *target) const
    {
        for (QQuickItem *view = target->parentItem(); view; view = view->parentItem()) {
            if (!view->inherits("QQuickFlickable"))
                continue;
            for (int turn = 0; turn < 40; ++turn) {
                const QRectF inView = target->mapRectToItem(view, QRectF(0, 0, target->width(), target->height()));
                const QRectF inWindow = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
                const bool below = inView.bottom() > view->height() || inWindow.bottom() > ready.window->height();
                const bool above = inView.top() < 0 || inWindow.top() < 0;
                if (!below && !above)
                    return true;
                const QPointF over
                    = view->mapToScene(QPointF(view->width() / 2, std::min<qreal>(view->height() / 2, 40)));
                if (!input->wheel(over, below ? 1 : -1) || !waitStill(target))
                    return false;
            }
            return false;
        }
        return true;
    }

    [[nodiscard]] bool click(QQuickItem *target, int count = 1, Qt::MouseButton button = Qt::LeftButton) const
    {
        if (!isShown(target) || !waitStill(target) || !scrollIntoView(target))
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        if (!ready.window->contentItem()->contains(centre))
            return false;
        const bool delivered = input->click(centre, count, button);
        settle();
        return delivered;
    }
    [[nodiscard]] bool click(const QString &name, int count = 1) const { return click(item(name), count); }

    [[nodiscard]] bool key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const
    {
        const bool delivered = input->key(key, modifiers);
        settle();
        return delivered;
    }
    [[nodiscard]] bool type(const QString &text) const
    {
        const bool delivered = input->type(text);
        settle();
        return delivered;
    }

    //! Saves the window in light and in dark as window-screenshots/<width>x<height>/<name>-<mode>.png
    //! (in the test's build folder), with the pointer resting in the corner. `eachMode`, when given,
    //! is called with each mode and its frame while the window stands in that mode.
    void shoot(
        const QString &name, const std::function<void(const QString &mode, const QImage &frame)> &eachMode = {}) const
    {
        QQuickWindow *w = ready.window;
        QVERIFY(input->moveTo(QPointF(w->width() - 2, w->height() - 2)));
        ready.saveLightAndDark(
            name, QStringLiteral("window-screenshots/%1x%2").arg(w->width()).arg(w->height()), eachMode);
    }
};

} // namespace kavlo::test
