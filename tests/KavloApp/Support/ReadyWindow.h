#pragma once
//! The program's main window over a preview model that has reached `ready`, as the window tests
//! bring it up: finding shown items by name, clicking, keys and light/dark screenshots.

#include "KavloApp/KavloApplication.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloFeatures/Shell/OverlayModel.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace kavlo::test {

//! The first visible item named `name` under `root` (depth first).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

//! Whether `item` has a size and it and all its ancestors are visible.
inline bool isShown(const QQuickItem *item)
{
    if (!item || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible())
            return false;
    }
    return true;
}

// The program's window over a preview model that has reached `ready`.
struct ReadyWindow {
    ModelHarness harness;
    KavloAppModel *model = nullptr;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    bool load()
    {
        model = &harness.make();
        harness.bootstrap();
        if (model->appPhase() != KavloAppPhase::ready || !loadMainWindow(engine, model))
            return false;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
    }

    [[nodiscard]] QQuickItem *item(const QString &name) const { return findItem(window->contentItem(), name); }
    [[nodiscard]] QQuickItem *popupItem(const QString &name) const
    {
        // Popups live in the window's overlay layer, beside the window's content.
        return findItem(window->contentItem(), name);
    }
    [[nodiscard]] OverlayModel *overlay() const
    {
        return window->contentItem()->findChild<OverlayModel *>(QStringLiteral("overlayModel"));
    }

    void clickAt(QPointF scenePoint) const
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, scenePoint.toPoint());
        runPendingTurns();
    }
    void click(QQuickItem *target) const
    {
        QVERIFY(isShown(target));
        clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    }
    void key(Qt::Key key) const
    {
        QTest::keyClick(window, key);
        runPendingTurns();
    }

    //! Saves the window in light and in dark as `<folder>/<name>-<mode>.png`.
    void grab(const QString &name, const QString &folder = QStringLiteral("screenshots")) const
    {
        QDir().mkpath(folder);
        QTest::mouseMove(window, QPoint(window->width() - 2, window->height() - 2));
        for (const QString &mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
            KavloThemeObject::instance()->setModeOverride(mode);
            runPendingTurns();
            QTest::qWait(260);
            const QImage shot = window->grabWindow();
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(QStringLiteral("%1/%2-%3.png").arg(folder, name, mode)));
        }
        KavloThemeObject::instance()->setModeOverride(QString());
        runPendingTurns();
    }
};

} // namespace kavlo::test
