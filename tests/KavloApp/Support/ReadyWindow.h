#pragma once
//! The program's main window as every window test brings it up: `Main.qml` over a model, found by
//! item names, driven with mouse and key events, and saved in light and dark for review. It waits
//! for what it needs (a drawn frame, an item standing still), never for a length of time; the tests
//! run with motion off, so nothing they check is left halfway through an animation.

#include "KavloApp/KavloApplication.h"
#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/EventWait.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/QmlWarnings.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>

namespace kavlo::test {

//! Runs the event loop until `condition` holds or `milliseconds` pass; whether it holds.
template <typename Condition> bool waitUntil(Condition condition, int milliseconds = 20000)
{
    return ::kavlo::test::waitFor(condition, milliseconds);
}

//! Shown: in a window, not empty, and visible and not transparent along its whole parent chain.
inline bool isShown(const QQuickItem *item)
{
    if (!item || !item->window() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return false;
    }
    return true;
}

//! Appends every item under `root` (itself included) that `keep` accepts to `found`, in tree order.
//! The window tests look items up by name after nearly every step, some of them on every key an
//! item receives, so a lookup walks the tree once into one list.
template <typename Keep> void collectItems(QQuickItem *root, const Keep &keep, QList<QQuickItem *> &found)
{
    if (keep(root))
        found.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        collectItems(child, keep, found);
}

//! Every item named `name` under `root` (itself included), shown or not, in tree order.
inline QList<QQuickItem *> findAllItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (root)
        collectItems(
            root, [&name](const QQuickItem *item) { return item->objectName() == name; }, found);
    return found;
}

//! Every shown item named `name` under `root`, in tree order.
inline QList<QQuickItem *> findAllShown(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> shown = findAllItems(root, name);
    shown.removeIf([](const QQuickItem *item) { return !isShown(item); });
    return shown;
}

//! The first shown item named `name` under `root` (depth first), or null.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> shown = findAllShown(root, name);
    return shown.isEmpty() ? nullptr : shown.constFirst();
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

//! The text of the tooltip on screen, or an empty string while none is shown.
inline QString shownToolTip(QQuickWindow *window)
{
    QList<QQuickItem *> pending { window->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        QObject *owner = item->parent();
        if (owner && owner->inherits("QQuickToolTip") && isShown(item))
            return owner->property("text").toString();
        pending.append(item->childItems());
    }
    return {};
}

//! The window point at the centre of `target`.
inline QPointF centreOf(const QQuickItem *target)
{
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
}

//! Mean luminance of `image`, sampled on a grid.
inline double meanLuminance(const QImage &image)
{
    double sum = 0;
    qsizetype count = 0;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            const QColor c = image.pixelColor(x, y);
            sum += 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
            ++count;
        }
    }
    return count ? sum / double(count) : 0;
}

//! The set-up every window test class shares: motion off, the program's log stays empty (any warning
//! fails the row that printed it, and the class, see `everyWarning()`), and the theme and file picker
//! go back to the program's own after each test. A class adds its own slots beside these; it does
//! not repeat them.
class WindowTestCase : public QObject {
    Q_OBJECT
    Q_CLASSINFO("kavloLog", "empty")

private slots:
    void init()
    {
        KavloTokensObject::setMotionEnabled(false);
        QTest::failOnWarning(everyWarning());
    }
    void cleanup()
    {
        KavloThemeObject::instance()->setModeOverride(QString());
        FilePickerSeam::setFake({});
        KavloTokensObject::setMotionEnabled(true);
    }
};

//! The main window over a model: loading, finding, input and screenshots.
struct AppWindow {
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    AppWindow() = default;
    AppWindow(const AppWindow &) = delete;
    AppWindow &operator=(const AppWindow &) = delete;

    //! Loads the main window over `model`, in `size` when given, and waits until it is shown, active
    //! and drawn.
    [[nodiscard]] bool open(KavloAppModel &model, QSize size = {})
    {
        if (!loadMainWindow(engine, &model) || engine.rootObjects().isEmpty())
            return false;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window)
            return false;
        if (size.isValid())
            window->resize(size);
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        settle();
        return true;
    }

    [[nodiscard]] QQuickItem *item(const QString &name) const { return findItem(window->contentItem(), name); }
    [[nodiscard]] QQuickItem *itemWithText(const QString &text) const
    {
        return findShownByText(window->contentItem(), text);
    }
    //! The text input inside the field named `name`.
    [[nodiscard]] QQuickItem *field(const QString &name) const
    {
        return findItem(item(name), QStringLiteral("fieldInput"));
    }

    //! Asks for a frame and waits until it has been drawn and shown: whatever the last action changed
    //! has been laid out (polished) and gone through the renderer.
    [[nodiscard]] bool waitForFrame(int milliseconds = 20000) const { return test::waitForFrame(window, milliseconds); }

    //! Runs posted work, lets a frame lay out what it changed, and runs what that frame posted
    //! (deferred fits, `Qt.callLater`).
    void settle() const
    {
        runPendingTurns();
        if (window && window->isExposed())
            QVERIFY(waitForFrame());
        runPendingTurns();
    }

    //! Waits until `target` stands where it stood in the frame before (a list fitted on a later turn,
    //! a popup placed inside the window, a page scrolled); whether it does.
    [[nodiscard]] bool waitStill(QQuickItem *target) const
    {
        const bool still = test::waitStill(target);
        runPendingTurns();
        return still;
    }

    void clickAt(QPointF scenePoint, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(window, button, {}, scenePoint.toPoint());
        settle();
    }
    //! Clicks `target` once it stands still: a popup or a positioner lays its items out when the next
    //! frame is drawn, and a click where an item stood before that lands somewhere else.
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) const
    {
        QVERIFY2(isShown(target), target ? qPrintable(target->objectName()) : "no such item");
        QVERIFY2(waitStill(target), qPrintable(target->objectName()));
        clickAt(centreOf(target), button);
    }
    //! Clicks the item named `name`, scrolling the page it is on to it first, as a person would.
    void click(const QString &name) const
    {
        QQuickItem *target = item(name);
        QVERIFY2(isShown(target), qPrintable(name));
        scrollIntoView(target);
        click(target);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(window, Qt::Key(key), modifiers);
        settle();
    }
    void type(const QString &text) const
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        settle();
    }
    //! Focuses the text input of the field named `fieldName` and types `text` into it.
    void typeInto(const QString &fieldName, const QString &text) const
    {
        QQuickItem *input = field(fieldName);
        QVERIFY2(isShown(input), qPrintable(fieldName));
        input->forceActiveFocus();
        type(text);
    }

    //! A control below the fold of a scrolling page is scrolled to first, as a person would.
    void scrollIntoView(QQuickItem *target) const
    {
        for (QQuickItem *parent = target->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            auto *content = parent->property("contentItem").value<QQuickItem *>();
            if (!content)
                return;
            const QRectF inContent = target->mapRectToItem(content, QRectF(0, 0, target->width(), target->height()));
            const qreal top = parent->property("contentY").toReal();
            if (inContent.top() >= top && inContent.bottom() <= top + parent->height())
                return;
            const qreal maximum = std::max<qreal>(0, content->height() - parent->height());
            parent->setProperty("contentY", std::clamp<qreal>(inContent.bottom() - parent->height() + 16, 0, maximum));
            settle();
            return;
        }
    }

    //! Saves the window in light and in dark as `<folder>/<name>-<mode>.png`, with the pointer resting
    //! in the corner so no row shows as hovered by accident.
    void grab(const QString &name, const QString &folder = QStringLiteral("screenshots")) const
    {
        QTest::mouseMove(window, QPoint(window->width() - 2, window->height() - 2));
        saveLightAndDark(name, folder);
    }

    //! Saves the window as it stands in light and in dark, checks the dark one is darker, and puts
    //! the theme back to the mode it had. `eachMode`, when given, is called with each mode and its
    //! frame while the window still stands in that mode.
    void saveLightAndDark(const QString &name, const QString &folder,
        const std::function<void(const QString &mode, const QImage &frame)> &eachMode = {}) const
    {
        QVERIFY(QDir().mkpath(folder));
        auto *theme = KavloThemeObject::instance();
        const QString previous = theme->modeOverride();
        double luminance[2] = {};
        const QString modes[2] = { QStringLiteral("light"), QStringLiteral("dark") };
        for (int i = 0; i < 2; ++i) {
            theme->setModeOverride(modes[i]);
            settle();
            const QImage shot = window->grabWindow();
            QVERIFY(!shot.isNull());
            QCOMPARE(shot.size(), window->size() * window->devicePixelRatio());
            // A quality of 80 is zlib's fastest level: half the time of its default for a file a
            // quarter larger, and the walks save a few hundred frames.
            QVERIFY(shot.save(QStringLiteral("%1/%2-%3.png").arg(folder, name, modes[i]), "PNG", 80));
            if (eachMode)
                eachMode(modes[i], shot);
            luminance[i] = meanLuminance(shot);
        }
        QVERIFY2(luminance[1] + 0.2 < luminance[0], qPrintable(name));
        theme->setModeOverride(previous);
        settle();
    }
};

//! The model a `ReadyWindow` shows. A base of its own, so that it is made before the window and
//! outlives it: the window's bindings read the model until the engine is gone.
struct WindowModel {
    ModelHarness harness;
    KavloAppModel *model = nullptr;
};

//! The main window over a preview model that has reached `ready`.
struct ReadyWindow : WindowModel, AppWindow {
    [[nodiscard]] bool load(QSize size = {})
    {
        model = &harness.make();
        harness.bootstrap();
        return model->appPhase() == KavloAppPhase::ready && open(*model, size);
    }
};

} // namespace kavlo::test
