/*
 * Finds which controls can hold the keyboard focus and where it may land next, by walking the live
 * item tree and the window's tab chain. Walks up the parents decide whether an item is shown and
 * which stop holds the keys. `scopeOf` picks the layer or window content that bounds a move,
 * `nextTabStopIn` steps through the stops inside such a bound, and `passOverTakingAway` repeats
 * that step until a stop takes nothing away. Nothing is cached between calls, so an answer holds
 * only until the items change.
 */
#include "KavloDesignSystem/KavloTheme/KavloFocusChain.h"

#include "KavloDesignSystem/KavloTheme/KavloKeys.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"

#include <QSet>

// The name a control is read by, which Qt 6.4 offers no public way to read from C++.
#include <QtQuick/private/qquickaccessibleattached_p.h>

#include <algorithm>

namespace kavlo {

namespace keys {

QList<QQuickItem *> itemsBeneath(QQuickItem *layer)
{
    QList<QQuickItem *> beneath;
    for (QQuickItem *branch = layer; branch && branch->parentItem(); branch = branch->parentItem()) {
        const QList<QQuickItem *> siblings = branch->parentItem()->childItems();
        for (QQuickItem *sibling : siblings) {
            // Skipping the branch keeps the layer and its ancestors out. A sibling is listed as a
            // whole, without its descendants.
            if (sibling != branch && KavloModal::isDrawnAbove(branch, sibling))
                beneath.append(sibling);
        }
    }
    return beneath;
}

bool holdsATabStop(const QQuickItem *item)
{
    if (!item->isVisible() || !item->isEnabled())
        return false;
    if (item->activeFocusOnTab())
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(
        children.cbegin(), children.cend(), [](const QQuickItem *child) { return holdsATabStop(child); });
}

bool isShownChain(const QQuickItem *item, bool drawn)
{
    // `opacity()` is an item's own value, not multiplied by its parents', so each ancestor is
    // asked: a control at 1 inside a parent at 0 is not shown.
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return false;
    }
    return item && (!drawn || (item->width() > 0 && item->height() > 0));
}

QQuickItem *stopHolding(const QQuickWindow *window, QQuickItem *focused)
{
    // An ancestor counts only with active focus, which a focus scope has while an item inside it
    // holds the keys. The content item ends the walk and is never the answer.
    for (QQuickItem *it = focused; it && it != window->contentItem(); it = it->parentItem()) {
        if (it->activeFocusOnTab() && (it == focused || it->hasActiveFocus()))
            return it;
    }
    return nullptr;
}

bool restsOnAShownControl(const QQuickWindow *window, const QQuickItem *focused, bool drawn)
{
    const QQuickItem *stop = stopHolding(window, const_cast<QQuickItem *>(focused));
    return stop && isShownChain(stop, drawn);
}

bool takesKeys(const QQuickItem *item, bool drawn)
{
    return item && item->isEnabled() && isShownChain(item, drawn) && KavloModal::isFrontmost(item);
}

bool takesKeysBackIn(const QQuickWindow *window, const QQuickItem *item)
{
    // Opacity and size are not asked here, unlike in `takesKeys`, so an item still at opacity 0
    // qualifies.
    return item && item->window() == window && item->isVisible() && item->isEnabled() && KavloModal::isFrontmost(item);
}

QString accessibleNameOf(const QQuickItem *item)
{
    const QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(item);
    return attached ? attached->name() : QString();
}

QVariant actsOnOf(const QQuickItem *item)
{
    const KavloKeysAttached *declared = KavloKeys::declaredOn(item);
    return declared ? declared->actsOn() : QVariant();
}

bool isBusy(const QQuickItem *control)
{
    // A control without the property yields an invalid variant, which reads as false.
    return control && control->property("isLoading").toBool();
}

qreal squaredDistance(const QRectF &rect, const QPointF &point)
{
    // For a rect from 10 to 30, x = 4 gives max(6, 0, -26) = 6, and x = 20 gives 0.
    const qreal dx = std::max({ rect.left() - point.x(), 0.0, point.x() - rect.right() });
    const qreal dy = std::max({ rect.top() - point.y(), 0.0, point.y() - rect.bottom() });
    return dx * dx + dy * dy;
}

QQuickItem *passOverTakingAway(QQuickItem *scope, QQuickItem *stop, bool forward)
{
    // The tab chain is a ring: without this set, a scope whose stops all take something away would
    // be circled forever.
    QSet<QQuickItem *> seen;
    for (QQuickItem *it = stop; it && !seen.contains(it); it = KavloModal::nextTabStopIn(scope, it, forward)) {
        if (!KavloKeys::takesAwayOn(it))
            return it;
        seen.insert(it);
    }
    return nullptr;
}

QQuickItem *firstLandingIn(QQuickItem *scope)
{
    return passOverTakingAway(scope, KavloModal::nextTabStopIn(scope, nullptr, true), true);
}

QQuickItem *scopeOf(const QQuickItem *item)
{
    if (!item || !item->window())
        return nullptr;
    QQuickItem *layer = KavloModal::frontmostLayer(item);
    return layer && KavloModal::holds(layer, item) ? layer : item->window()->contentItem();
}

} // namespace keys

QQuickItem *KavloModal::nextTabStopIn(QQuickItem *layer, QQuickItem *from, bool forward)
{
    if (!layer)
        return nullptr;
    // The window's tab chain, walked from where the focus is (or from the layer itself, whose first
    // descendant comes next) until it comes back into the layer; a chain that returns to its start,
    // or to any item twice, has no other stop there.
    QQuickItem *const start = holds(layer, from) ? from : layer;
    // The start counts as seen, so a layer's only stop yields null rather than itself.
    QSet<QQuickItem *> seen { start };
    for (QQuickItem *it = start->nextItemInFocusChain(forward); it && !seen.contains(it);
         it = it->nextItemInFocusChain(forward)) {
        seen.insert(it);
        if (it != layer && holds(layer, it))
            return it;
    }
    return nullptr;
}

bool KavloModal::changesDataWhenPressed(const QQuickItem *item)
{
    if (!item)
        return false;
    const KavloKeysAttached *declared = KavloKeys::declaredOn(item);
    return declared && (declared->changesData() || declared->takesAway());
}

} // namespace kavlo
