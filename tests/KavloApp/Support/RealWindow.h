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
#include <memory>

//! Registers a test class that needs a real window: CTest runs it through
//! `tests/support/run-in-window.sh` (Xvfb, Mesa's OpenGL, the threaded render loop) with the label
//! `window` (see tests/CMakeLists.txt).
#define KAVLO_WINDOW_TEST(Class) KAVLO_TEST(Class)

namespace kavlo::test {

//! The warnings that fail a window test: anything QML, Qt Quick or the scene graph reports.
inline QRegularExpression windowTestWarnings()
{
    return QRegularExpression(QStringLiteral(
        R"(qrc:|[Bb]inding loop|QML|TypeError|ReferenceError|Unable to assign|qt\.(qml|quick|scenegraph|rhi)|QQuick|QSG|QOpenGL)"));
}

//! Every shown item named `name` under `root`, in tree order.
inline QList<QQuickItem *> findAllShown(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root || !root->isVisible())
        return found;
    if (root->objectName() == name && isShown(root))
        found.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found.append(findAllShown(child, name));
    return found;
}

//! The first shown item under `root` whose `text` is `text`.
inline QQuickItem *findShownByText(QQuickItem *root, const QString &text)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->property("text").toString() == text && isShown(root))
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findShownByText(child, text))
            return found;
    }
    return nullptr;
}

//! Runs the event loop until `condition` holds or `milliseconds` pass; whether it holds.
template <typename Condition> bool waitUntil(Condition condition, int milliseconds = 20000)
{
    return QTest::qWaitFor(condition, milliseconds);
}

struct RealWindow {
    ReadyWindow ready;
    std::unique_ptr<RealInput> input;
    QAtomicPointer<QThread> renderThread;
    QAtomicInt framesSwapped;

    //! The platform this test needs; anything else is a set-up error, reported as a failure.
    static bool isRealWindowPlatform() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    bool load(QSize size)
    {
        if (!ready.load())
            return false;
        QQuickWindow *w = ready.window;
        QObject::connect(
            w, &QQuickWindow::beforeRendering, w, [this] { renderThread.storeRelaxed(QThread::currentThread()); },
            Qt::DirectConnection);
        QObject::connect(
            w, &QQuickWindow::frameSwapped, w, [this] { framesSwapped.fetchAndAddRelaxed(1); }, Qt::DirectConnection);
        input = std::make_unique<RealInput>(w);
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
    [[nodiscard]] bool waitForFrame()
    {
        const int before = framesSwapped.loadRelaxed();
        ready.window->update();
        return waitUntil([&] { return framesSwapped.loadRelaxed() > before; });
    }

    //! Drawn with OpenGL, on a thread of its own (Qt's threaded render loop), as on a desktop.
    [[nodiscard]] bool rendersWithOpenGLOnItsOwnThread() const
    {
        QThread *thread = renderThread.loadRelaxed();
        return ready.window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL && thread
            && thread != QThread::currentThread();
    }

    [[nodiscard]] QQuickItem *item(const QString &name) const { return ready.item(name); }
    [[nodiscard]] QQuickItem *itemWithText(const QString &text) const
    {
        return findShownByText(ready.window->contentItem(), text);
    }

    //! Lets posted work run and lets virtual time pass, so the preview backend answers.
    void settle(std::chrono::milliseconds time = std::chrono::milliseconds(0)) const
    {
        runPendingTurns();
        if (time.count() > 0) {
            ready.harness.clock->advance(time);
            runPendingTurns();
        }
    }

    //! Waits until `target` stays where it is (sheets and popovers slide and fade in).
    static bool waitStill(QQuickItem *target)
    {
        QRectF last;
        for (int i = 0; i < 60; ++i) {
            if (!target)
                return false;
            const QRectF now = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
            if (i > 0 && now == last)
                return true;
            last = now;
            QTest::qWait(50);
        }
        return false;
    }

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
    //! (in the test's build folder), with the pointer resting in the corner.
    void shoot(const QString &name) const
    {
        QQuickWindow *w = ready.window;
        const QString folder = QStringLiteral("window-screenshots/%1x%2").arg(w->width()).arg(w->height());
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(input->moveTo(QPointF(w->width() - 2, w->height() - 2)));
        auto *theme = KavloThemeObject::instance();
        const QString previous = theme->modeOverride();
        for (const QString &mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
            theme->setModeOverride(mode);
            runPendingTurns();
            // Colour changes fade over 0.2 s; the picture for review shows them settled.
            QTest::qWait(260);
            const QImage shot = w->grabWindow();
            QVERIFY(!shot.isNull());
            QCOMPARE(shot.size(), w->size() * w->devicePixelRatio());
            QVERIFY(shot.save(QStringLiteral("%1/%2-%3.png").arg(folder, name, mode)));
        }
        theme->setModeOverride(previous);
        runPendingTurns();
    }
};

} // namespace kavlo::test
