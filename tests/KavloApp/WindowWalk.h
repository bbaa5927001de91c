/*
 * Builds a model, loads the main window over it and sends the window mouse and key events through
 * QTest. A walk calls `load` first, since the lookups and input methods use the window pointer it
 * sets. Items are then found by object name in the visual tree, narrowed to those on screen, and
 * acted on; each input method ends by letting the program settle, so the next lookup sees the
 * result.
 */
#pragma once
// The program's window over a preview model that has reached `ready`, driven with real mouse and key
// events, and the item lookups the window walks share.

#include "KavloApp/KavloApplication.h"
#include "KavloFeatures/Shell/OverlayModel.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace kavlo::test {

// Walks visual children, not QObject children, and lists a parent before its descendants. A null
// root gives an empty list.
inline QList<QQuickItem *> findAllItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name)
        found.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found.append(findAllItems(child, name));
    return found;
}

//! Shown: visible along its whole parent chain and not empty.
inline bool isShownItem(const QQuickItem *item)
{
    if (!item || item->width() <= 0 || item->height() <= 0 || !item->window())
        return false;
    // Opacity is not inherited in an item's own value, so a faded-out ancestor is found only by
    // climbing. Size is checked on the item alone: a zero-sized parent can still show its
    // children.
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return false;
    }
    return true;
}

inline QQuickItem *findShownItem(QQuickItem *root, const QString &name)
{
    for (QQuickItem *item : findAllItems(root, name)) {
        if (isShownItem(item))
            return item;
    }
    return nullptr;
}

//! The text of the tooltip on screen, or an empty string while none is shown.
inline QString shownToolTip(QQuickWindow *window)
{
    QList<QQuickItem *> pending { window->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        // A popup is not an item itself, so it is recognised as the QObject parent of an item in
        // the tree.
        QObject *owner = item->parent();
        if (owner && owner->inherits("QQuickToolTip") && isShownItem(item))
            return owner->property("text").toString();
        pending.append(item->childItems());
    }
    return {};
}

// Members are destroyed in reverse order, so the engine and its window go before the harness
// declared above them.
struct WalkWindow {
    ModelHarness harness;
    KavloAppModel *model = nullptr;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    bool load(QSize size = {})
    {
        model = &harness.make();
        harness.bootstrap();
        if (model->appPhase() != KavloAppPhase::ready || !loadMainWindow(engine, model))
            return false;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window)
            return false;
        // The default QSize is invalid and leaves the window at its own size.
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

    [[nodiscard]] QQuickItem *item(const QString &name) const { return findShownItem(window->contentItem(), name); }
    [[nodiscard]] QQuickItem *field(const QString &name) const
    {
        // If the named item is not shown, the search starts from null and gives null.
        return findShownItem(item(name), QStringLiteral("fieldInput"));
    }
    [[nodiscard]] OverlayModel *overlay() const
    {
        return window->contentItem()->findChild<OverlayModel *>(QStringLiteral("overlayModel"));
    }

    void settle() const
    {
        // Turns are run again after the wait, as events handled during it can queue more.
        runPendingTurns();
        QTest::qWait(50);
        runPendingTurns();
    }
    void clickAt(QPointF scenePoint) const
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, scenePoint.toPoint());
        settle();
    }
    [[nodiscard]] static QPointF centreOf(const QQuickItem *target)
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    }
    void click(const QQuickItem *target) const
    {
        QVERIFY(isShownItem(target));
        clickAt(centreOf(target));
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
};

} // namespace kavlo::test
