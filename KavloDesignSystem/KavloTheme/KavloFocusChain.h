#pragma once
//! The walks the window's keys policy makes over what is shown: which items are stops, which can take
//! the keys now, which hold them, and where a control stands. Shared by the files of the policy
//! (`KavloModal`, `KavloKeysAfterAction`, the handovers and the input filter); no QML sees them.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>

namespace kavlo::keys {

//! The items drawn beneath `layer`: at every step from the layer up to the window's root, the
//! siblings painted before the branch that leads to it. Together they hold everything on screen under
//! the layer (the page, the layers beneath), and nothing of the layer, its ancestors or what lies
//! over it (the window's popups, a toast).
[[nodiscard]] QList<QQuickItem *> itemsBeneath(QQuickItem *layer);

//! Whether `item`, or anything shown inside it, is a tab stop.
[[nodiscard]] bool holdsATabStop(const QQuickItem *item);

//! Whether `item` and all that holds it are visible and not transparent (and, when `drawn`, `item` has
//! a size).
[[nodiscard]] bool isShownChain(const QQuickItem *item, bool drawn = true);

//! The tab stop that holds the keys resting on `focused`: the item itself, else the nearest focus scope
//! round it that is a stop (a list view hands its keys on to its current delegate, which is no stop of
//! its own: a calendar's day, a board's lane); null when no stop holds them.
[[nodiscard]] QQuickItem *stopHolding(const QQuickWindow *window, QQuickItem *focused);

//! Whether the keys rest on a control a user can see and Tab to, or inside one (not on the window's
//! content, which holds them when nothing else does). Unless `drawn`, a control just made, which the
//! frame has not laid out yet, counts as seen.
[[nodiscard]] bool restsOnAShownControl(const QQuickWindow *window, const QQuickItem *focused, bool drawn = true);

//! Whether `item` can take the keys now: shown (with a size, when `drawn`), usable and in the frontmost
//! layer.
[[nodiscard]] bool takesKeys(const QQuickItem *item, bool drawn = true);

//! Whether `item` can take keys given back in `window`: there, visible, usable and in the frontmost
//! layer.
[[nodiscard]] bool takesKeysBackIn(const QQuickWindow *window, const QQuickItem *item);

//! The first item in `scope` (itself included) that `found` accepts, walked depth first through what is
//! shown and usable only; null when none.
template <typename Found> QQuickItem *findShownIn(QQuickItem *scope, const Found &found)
{
    QList<QQuickItem *> pending { scope };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item->isVisible() || item->opacity() <= 0 || !item->isEnabled())
            continue;
        pending.append(item->childItems());
        if (found(item))
            return item;
    }
    return nullptr;
}

//! The name assistive technology reads for `item`, which for controls alike names the item each acts
//! on ("Remove Alex Rivera", "Role for Alex Rivera").
[[nodiscard]] QString accessibleNameOf(const QQuickItem *item);

//! `stop`, or, when a press of it takes something away (`KavloKeys.takesAway`), the nearest stop beyond
//! it along the tab chain of `scope` (forward, or back) that does not; null when `scope` holds none. A
//! landing the rule chooses passes through this, so it never rests on a Delete.
[[nodiscard]] QQuickItem *passOverTakingAway(QQuickItem *scope, QQuickItem *stop, bool forward);

//! The first stop of `scope` a landing may rest on: its first tab stop that takes nothing away.
[[nodiscard]] QQuickItem *firstLandingIn(QQuickItem *scope);

//! The layer `item` lies in, else the content of its window: where the keys stay as they move from it.
[[nodiscard]] QQuickItem *scopeOf(const QQuickItem *item);

//! What `item` declares it acts on (`KavloKeys.actsOn`), or nothing.
[[nodiscard]] QVariant actsOnOf(const QQuickItem *item);

//! Whether `control` is busy with its action (a button's `isLoading`: the deletion it started runs).
[[nodiscard]] bool isBusy(const QQuickItem *control);

//! How far `point` lies from the nearest point of `rect` (0 inside it), squared.
[[nodiscard]] qreal squaredDistance(const QRectF &rect, const QPointF &point);

//! Calls `step` after each frame of `window`, from the next one on, until it answers true.
template <typename Step> void afterEachFrameUntil(QQuickWindow *window, Step step)
{
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(window, &QQuickWindow::afterAnimating, window, [watch, step]() mutable {
        if (step())
            QObject::disconnect(*watch);
    });
    window->update();
}

} // namespace kavlo::keys
