#include "KavloDesignSystem/KavloTheme/KavloModal.h"

#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
#include "KavloDesignSystem/KavloTheme/KavloKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTouchEvent>
#include <QtQml/qqml.h>

// The name a control is read by, which Qt 6.4 offers no public way to read from C++.
#include <QtQuick/private/qquickaccessibleattached_p.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace kavlo {

namespace {

// Every attached object, and those that mark a layer. All of them live on the GUI thread.
QList<KavloModalAttached *> &allAttached()
{
    static QList<KavloModalAttached *> all;
    return all;
}

QList<QPointer<KavloModalAttached>> &layers()
{
    static QList<QPointer<KavloModalAttached>> open;
    return open;
}

// Counts the layers as they open, so the one opened last is known.
quint64 lastOpenOrder = 0;

// Bindings that read `frontmost` follow on the next turn: a layer may open or close in the middle
// of a scene change (a Loader building or tearing down its item), where re-evaluating every
// binding of the window at once is unsafe.
void scheduleRefresh()
{
    static bool scheduled = false;
    if (scheduled || !QCoreApplication::instance())
        return;
    scheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            scheduled = false;
            const QList<QPointer<KavloModalAttached>> targets(allAttached().cbegin(), allAttached().cend());
            for (const QPointer<KavloModalAttached> &attached : std::as_const(targets)) {
                if (attached)
                    attached->refresh();
            }
        },
        Qt::QueuedConnection);
}

QList<QQuickItem *> chainFromRoot(QQuickItem *item)
{
    QList<QQuickItem *> chain;
    for (QQuickItem *it = item; it; it = it->parentItem())
        chain.prepend(it);
    return chain;
}

// The items drawn beneath `layer`: at every step from the layer up to the window's root, the
// siblings painted before the branch that leads to it. Together they hold everything on screen under
// the layer (the page, the layers beneath), and nothing of the layer, its ancestors or what lies
// over it (the window's popups, a toast).
QList<QQuickItem *> itemsBeneath(QQuickItem *layer)
{
    QList<QQuickItem *> beneath;
    for (QQuickItem *branch = layer; branch && branch->parentItem(); branch = branch->parentItem()) {
        const QList<QQuickItem *> siblings = branch->parentItem()->childItems();
        for (QQuickItem *sibling : siblings) {
            if (sibling != branch && KavloModal::isDrawnAbove(branch, sibling))
                beneath.append(sibling);
        }
    }
    return beneath;
}

// Whether `item`, or anything shown inside it, is a tab stop.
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

// A screen waiting for the keys after a navigation (see `receiveKeysAfterNavigation`).
struct PendingKeys {
    QPointer<QQuickItem> screen;
    QMetaObject::Connection watch;
    //! The frames it waits at most for its controls to be laid out once nothing lies over it.
    int framesLeft = 0;
    //! The navigation came from a layer, which gives the keys here rather than back to its opener.
    bool fromLayer = false;
    //! The screen puts the keys on the item the navigation opened wherever they rest (see
    //! `receiveKeysForOpenedItem`).
    bool toOpenedItem = false;
    //! Being built anew, it does not stand yet (see `holdKeysForRebuild`).
    bool held = false;
    //! Built anew: the keys go to the control of this object name and accessible name there, where they
    //! rested before it went (empty: to its first stop).
    bool rebuilt = false;
    QString controlName;
    QString controlReadAs;
};

QHash<QQuickWindow *, PendingKeys> &pendingKeys()
{
    static QHash<QQuickWindow *, PendingKeys> pending;
    return pending;
}

// Per window, the layers (by their opening order) that closed before a screen a navigation from
// them showed took the keys: those no longer give the keys back to their openers.
QHash<QQuickWindow *, quint64> &keysHandedOverPast()
{
    static QHash<QQuickWindow *, quint64> past;
    return past;
}

// The windows where a layer's action is navigating: their closing layers leave the keys to it.
QSet<QQuickWindow *> &navigatingFromLayer()
{
    static QSet<QQuickWindow *> windows;
    return windows;
}

// The screen of `window` waiting for the keys, or null.
const PendingKeys *screenWaitingIn(QQuickWindow *window)
{
    const auto found = pendingKeys().constFind(window);
    return found != pendingKeys().cend() && found->screen ? &*found : nullptr;
}

// Whether the layer opened at `order` gives the keys to a navigated-to screen rather than back.
bool keysGoToNavigatedScreen(QQuickWindow *window, quint64 order)
{
    const PendingKeys *waiting = screenWaitingIn(window);
    return navigatingFromLayer().contains(window) || (waiting && waiting->fromLayer)
        || keysHandedOverPast().value(window, 0) >= order;
}

// Whether the navigation that shows `screen` comes from a layer: a control of one said so, or one lies
// over the screen.
bool navigationFromLayer(QQuickWindow *window, const QQuickItem *screen)
{
    const QQuickItem *layer = KavloModal::frontmostLayerOf(window);
    return navigatingFromLayer().remove(window) || (layer && !KavloModal::holds(layer, screen));
}

// Calls `step` after each frame of `window`, from the next one on, until it answers true.
template <typename Step> void afterEachFrameUntil(QQuickWindow *window, Step step)
{
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(window, &QQuickWindow::afterAnimating, window, [watch, step]() mutable {
        if (step())
            QObject::disconnect(*watch);
    });
    window->update();
}

bool isShownChain(const QQuickItem *item, bool drawn = true)
{
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return false;
    }
    return item && (!drawn || (item->width() > 0 && item->height() > 0));
}

// The tab stop that holds the keys resting on `focused`: the item itself, else the nearest focus scope
// round it that is a stop (a list view hands its keys on to its current delegate, which is no stop of
// its own: a calendar's day, a board's lane); null when no stop holds them.
QQuickItem *stopHolding(const QQuickWindow *window, QQuickItem *focused)
{
    for (QQuickItem *it = focused; it && it != window->contentItem(); it = it->parentItem()) {
        if (it->activeFocusOnTab() && (it == focused || it->hasActiveFocus()))
            return it;
    }
    return nullptr;
}

// Whether the keys rest on a control a user can see and Tab to, or inside one (not on the window's
// content, which holds them when nothing else does).
bool restsOnAShownControl(const QQuickWindow *window, const QQuickItem *focused)
{
    const QQuickItem *stop = stopHolding(window, const_cast<QQuickItem *>(focused));
    return stop && isShownChain(stop);
}

// Whether `item` can take the keys now: shown (with a size, when `drawn`), usable and in the frontmost
// layer.
bool takesKeys(const QQuickItem *item, bool drawn = true)
{
    return item && item->isEnabled() && isShownChain(item, drawn) && KavloModal::isFrontmost(item);
}

// Whether `item` can take keys given back in `window`: there, visible, usable and in the frontmost layer.
bool takesKeysBackIn(const QQuickWindow *window, const QQuickItem *item)
{
    return item && item->window() == window && item->isVisible() && item->isEnabled() && KavloModal::isFrontmost(item);
}

// The first item in `scope` (itself included) that `found` accepts, walked depth first through what is
// shown and usable only; null when none.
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

// The name assistive technology reads for `item`, which for controls alike names the item each acts
// on ("Remove Alex Rivera", "Role for Alex Rivera").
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

// Whether `control` is busy with its action (a button's `isLoading`: the deletion it started runs).
bool isBusy(const QQuickItem *control)
{
    return control && control->property("isLoading").toBool();
}

// How far `point` lies from the nearest point of `rect` (0 inside it), squared.
qreal squaredDistance(const QRectF &rect, const QPointF &point)
{
    const qreal dx = std::max({ rect.left() - point.x(), 0.0, point.x() - rect.right() });
    const qreal dy = std::max({ rect.top() - point.y(), 0.0, point.y() - rect.bottom() });
    return dx * dx + dy * dy;
}

// Where a control that had the keys stood and what it was, noted while it stood: what the keys go on to
// when it goes, or turns to act on something else.
struct NotedControl {
    QPointer<QQuickItem> control;
    QRectF scene;
    QString objectName;
    QString name;
    QVariant actsOn;
    QPointer<QQuickItem> fallBackTo;
    //! What held the control, nearest first, and where it stood in each.
    QList<QPointer<QQuickItem>> holders;
    QList<QRectF> placeInHolder;

    explicit NotedControl(QQuickItem *item = nullptr)
        : control(item)
    {
        if (!item)
            return;
        scene = item->mapRectToScene(item->boundingRect());
        objectName = item->objectName();
        name = accessibleNameOf(item);
        if (const KavloKeysAttached *declared = KavloKeys::declaredOn(item)) {
            actsOn = declared->actsOn();
            fallBackTo = declared->fallBackTo();
        }
        for (QQuickItem *it = item->parentItem(); it; it = it->parentItem()) {
            holders.append(it);
            placeInHolder.append(item->mapRectToItem(it, item->boundingRect()));
        }
    }

    //! Whether the control stands and acts on what it did when noted.
    [[nodiscard]] bool standsAsNoted() const { return control && actsOnOf(control) == actsOn; }

    //! Where the control says its keys go when it goes, while it can take them: as it says now, while
    //! it is still there to ask (a declaration that follows the focus may have changed since), else as
    //! noted. A list's own stop may have no size: its rows draw it.
    [[nodiscard]] QQuickItem *fallBack() const
    {
        const KavloKeysAttached *declared = KavloKeys::declaredOn(control);
        QQuickItem *declaredNow = declared ? declared->fallBackTo() : fallBackTo.data();
        return takesKeys(declaredNow, false) ? declaredNow : nullptr;
    }

    //! In `scope`, where the keys go now that the control went or turned: where it declared (the list it
    //! stands in), else the same control built anew (shown and usable, of the same object name, accessible
    //! name and object acted on, busy or not), else the stop nearest to where it stood in the nearest of
    //! what held it that still shows and holds one (a row's neighbour in its list before a field beside
    //! the list), measured in that holder's own place, so a scroll the change brought shifts nothing;
    //! never a control whose press changes data.
    [[nodiscard]] QQuickItem *landingIn(QQuickItem *scope) const
    {
        // A control that still stands declares it as it is now (the row of the project its editor
        // turned to).
        if (QQuickItem *declared = fallBack(); declared && KavloModal::holds(scope, declared))
            return declared;
        if (QQuickItem *anew = builtAnewIn(scope))
            return anew;
        for (qsizetype i = 0; i < holders.size(); ++i) {
            QQuickItem *holder = holders.at(i);
            if (!holder || !isShownChain(holder))
                continue;
            if (holder != scope && !KavloModal::holds(scope, holder))
                break;
            if (QQuickItem *nearest = nearestStopIn(holder, placeInHolder.at(i).center()))
                return nearest;
            if (holder == scope)
                return nullptr;
        }
        return nearestStopIn(scope, scope->mapRectFromScene(scene).center());
    }

    //! In `scope`, the control built anew (see `landingIn`), or null.
    [[nodiscard]] QQuickItem *builtAnewIn(QQuickItem *scope) const
    {
        if (objectName.isEmpty() || name.isEmpty())
            return nullptr;
        return findShownIn(scope, [&](QQuickItem *item) {
            return item != scope && item != control && item->objectName() == objectName
                && accessibleNameOf(item) == name && actsOnOf(item) == actsOn && !item->property("destroys").toBool()
                && takesKeys(item);
        });
    }

private:
    // The shown, usable tab stop in `holder` whose press changes no data nearest to `place` (in the
    // holder's coordinates), the smallest of those that hold that place, the noted control aside; null
    // when it holds none.
    [[nodiscard]] QQuickItem *nearestStopIn(QQuickItem *holder, QPointF place) const
    {
        QQuickItem *nearest = nullptr;
        qreal best = 0;
        qreal bestArea = 0;
        findShownIn(holder, [&](QQuickItem *item) {
            if (item == holder || item == control || !item->activeFocusOnTab()
                || KavloModal::changesDataWhenPressed(item) || !takesKeys(item))
                return false;
            const QRectF rect = item->mapRectToItem(holder, item->boundingRect());
            const qreal distance = squaredDistance(rect, place);
            const qreal area = rect.width() * rect.height();
            if (!nearest || distance < best || (distance == best && area < bestArea)) {
                nearest = item;
                best = distance;
                bestArea = area;
            }
            return false;
        });
        return nearest;
    }
};

void handKeysToScreen(QQuickWindow *window);

// After each frame's layout, when the screen's lists have built their rows, the waiting screen is offered
// the keys.
void offerKeysToScreen(QQuickWindow *window, PendingKeys &pending)
{
    pending.framesLeft = 240;
    pending.watch
        = QObject::connect(window, &QQuickWindow::afterAnimating, window, [window] { handKeysToScreen(window); });
    window->update();
}

void handKeysToScreen(QQuickWindow *window)
{
    const auto found = pendingKeys().find(window);
    if (found == pendingKeys().end())
        return;
    PendingKeys &pending = *found;
    if (pending.held)
        return;
    const auto finish = [&] {
        QObject::disconnect(pending.watch);
        pendingKeys().erase(found);
    };
    QQuickItem *screen = pending.screen;
    if (!screen || screen->window() != window) {
        finish();
        return;
    }
    // A layer over the screen keeps the keys until it closes.
    if (QQuickItem *layer = KavloModal::frontmostLayerOf(window); layer && !KavloModal::holds(layer, screen))
        return;
    if (!isShownChain(screen) || !holdsATabStop(screen)) {
        if (--pending.framesLeft < 0)
            finish();
        else
            window->update();
        return;
    }
    QQuickItem *focused = window->activeFocusItem();
    const bool keysRest = restsOnAShownControl(window, focused);
    const bool restInside = keysRest && KavloModal::holds(screen, focused);
    const PendingKeys asked = pending;
    finish();
    if (asked.fromLayer)
        keysHandedOverPast()[window] = lastOpenOrder;
    QQuickItem *anew = nullptr;
    QVariant taken;
    if (asked.rebuilt) {
        // Built anew: on the control they rested on, built anew, else on its first stop, unless the user
        // put them on a control meanwhile.
        if (restInside)
            return;
        NotedControl was;
        was.objectName = asked.controlName;
        was.name = asked.controlReadAs;
        anew = was.builtAnewIn(screen);
    } else {
        // Keys on a control stay, unless a layer hands them here or the screen puts them on the item a
        // navigation opened.
        if (keysRest && !asked.toOpenedItem && (!asked.fromLayer || restInside))
            return;
        if (screen->metaObject()->indexOfMethod("takeKeys()") >= 0)
            QMetaObject::invokeMethod(screen, "takeKeys", Q_RETURN_ARG(QVariant, taken));
        if (!taken.toBool() && restInside)
            return;
    }
    if (QQuickItem *target = taken.toBool() ? nullptr : anew ? anew : KavloModal::nextTabStopIn(screen, nullptr, true))
        target->forceActiveFocus(Qt::OtherFocusReason);
    // Moved by code: the ring shows when the user works with the keys.
    KavloFocusVisibility::instance()->followLastPress();
}

// Per window, a bare item that holds the keys while a navigation from a closing layer is under way, or
// the control that opened it is busy with what it confirmed: no control, no tab stop, and nothing a
// reader is told of (it has no accessible element, nor has anything it lies in), so the keys wait there
// unheard until the screen the navigation shows, or the rule, takes them.
QQuickItem *keysInPassing(QQuickWindow *window)
{
    static QHash<QQuickWindow *, QPointer<QQuickItem>> items;
    QPointer<QQuickItem> &held = items[window];
    if (!held) {
        // In the content an application window shows, which a closing popup gives the focus back to
        // (it would hand the keys to whatever had them last in there, on the way).
        auto *content = window->property("contentItem").value<QQuickItem *>();
        held = new QQuickItem(content ? content : window->contentItem());
        held->setObjectName(QStringLiteral("keysInPassing"));
        QObject::connect(window, &QObject::destroyed, [window] { items.remove(window); });
    }
    return held;
}

bool keysWaitInPassing(const QQuickWindow *window)
{
    const QQuickItem *focused = window->activeFocusItem();
    return focused && focused->objectName() == QLatin1String("keysInPassing");
}

// Per window, where the keys came from to the layer that left them waiting in `keysInPassing`: the
// control that opened that layer (a message row whose menu chose "Create task from message"), then its
// ancestors. A layer opened while they wait there, by the navigation they wait for, goes back to that
// control as it closes rather than to the bare holder, which no one can see or Tab from.
QHash<QQuickWindow *, QList<QPointer<QQuickItem>>> &keysPassedFrom()
{
    static QHash<QQuickWindow *, QList<QPointer<QQuickItem>>> from;
    return from;
}

// Where the nearest part round `control` that names `returnFocusTo` gives the keys, once it has closed.
QQuickItem *whereAClosedPartGivesBack(const QQuickWindow *window, const QQuickItem *control)
{
    for (QQuickItem *it = control->parentItem(); it; it = it->parentItem()) {
        const auto *part = qobject_cast<const KavloModalAttached *>(qmlAttachedPropertiesObject<KavloModal>(it, false));
        if (QQuickItem *back = part ? part->returnFocusTo() : nullptr)
            return !part->isShownInPlace() && takesKeysBackIn(window, back) ? back : nullptr;
    }
    return nullptr;
}

// Puts the keys on `preferred`, else on the first of `before` (the control that had them, then its
// ancestors) still usable: the control itself while it acts on what it did then (`actsOn`), else where
// the rule sends the keys of a control that went, or, for a control gone, the first tab stop of the
// nearest part still shown.
void giveKeysBack(
    QQuickWindow *window, QQuickItem *preferred, const QList<QPointer<QQuickItem>> &before, const QVariant &actsOn)
{
    QQuickItem *focused = window->activeFocusItem();
    QQuickItem *target = takesKeysBackIn(window, preferred) ? preferred : nullptr;
    for (qsizetype i = 0; !target && i < before.size(); ++i) {
        QQuickItem *candidate = before.at(i);
        if (!takesKeysBackIn(window, candidate)) {
            // The control went with a part shown in place that has closed meanwhile (an inline editor's
            // Delete, whose deletion closed the editor): where that part gives its keys back.
            if (i == 0 && candidate)
                target = whereAClosedPartGivesBack(window, candidate);
            continue;
        }
        QQuickItem *layer = KavloModal::frontmostLayerOf(window);
        if (i > 0)
            target = KavloModal::nextTabStopIn(candidate, nullptr, true);
        else if (actsOnOf(candidate) == actsOn)
            target = candidate;
        else
            target = NotedControl(candidate).landingIn(layer ? layer : window->contentItem());
    }
    if (!target)
        return;
    if (target != focused)
        target->forceActiveFocus(Qt::OtherFocusReason);
    // A closing popup may have put the focus there already, keeping the ring as it was.
    KavloFocusVisibility::instance()->followLastPress();
}

// Gives the keys back, once the control that opened a layer is no longer busy with what the layer
// confirmed (see `isBusy`) and the window has laid out what that changed, while they still wait unheard
// in `keysInPassing`: keys someone else handed on meanwhile (a part or sheet that closed with the
// action) stay where they went. Each change of the control's busy state brings a frame.
void giveKeysBackOnceDone(
    QPointer<QQuickWindow> window, QPointer<QQuickItem> preferred, QList<QPointer<QQuickItem>> before, QVariant actsOn)
{
    if (!window)
        return;
    QPointer<QQuickItem> opener = before.value(0);
    QMetaObject::Connection busyWatch;
    if (opener) {
        const QMetaProperty busy = opener->metaObject()->property(opener->metaObject()->indexOfProperty("isLoading"));
        const int update = window->metaObject()->indexOfSlot("update()");
        if (busy.hasNotifySignal() && update >= 0)
            busyWatch = QObject::connect(opener, busy.notifySignal(), window, window->metaObject()->method(update));
    }
    afterEachFrameUntil(window, [window, preferred, before, actsOn, opener, busyWatch, framesDone = 0]() mutable {
        if (keysWaitInPassing(window)) {
            if (isBusy(opener)) {
                framesDone = 0;
                return false;
            }
            // Two frames for what hands them on by itself (a part closes on the next turn).
            if (++framesDone < 3) {
                window->update();
                return false;
            }
            // Out of the frame's signal: the return moves the focus.
            QMetaObject::invokeMethod(
                window,
                [window, preferred, before, actsOn] {
                    if (window && keysWaitInPassing(window))
                        giveKeysBack(window, preferred, before, actsOn);
                },
                Qt::QueuedConnection);
        }
        QObject::disconnect(busyWatch);
        return true;
    });
}

// Gives the keys back as the layer opened at `order` closes (see `returnFocusTo`). When a control of it
// started a navigation (`passKeysToNavigation`), the screen the navigation shows takes them instead;
// while none has asked for them yet, this waits up to `framesLeft` frames for one, and gives them
// back after all when none does (the navigation showed nothing new).
void returnKeysAfterClose(QPointer<QQuickWindow> window, quint64 order, QPointer<QQuickItem> preferred,
    QList<QPointer<QQuickItem>> before, QVariant actsOn, int framesLeft)
{
    if (!window)
        return;
    if (keysGoToNavigatedScreen(window, order)) {
        if (screenWaitingIn(window) || keysHandedOverPast().value(window, 0) >= order) {
            window->update();
            return;
        }
        if (framesLeft > 0) {
            afterEachFrameUntil(window, [window, order, preferred, before, actsOn, framesLeft] {
                // Out of the frame's signal: the return may move the focus.
                QMetaObject::invokeMethod(
                    window,
                    [window, order, preferred, before, actsOn, framesLeft] {
                        returnKeysAfterClose(window, order, preferred, before, actsOn, framesLeft - 1);
                    },
                    Qt::QueuedConnection);
                return true;
            });
            return;
        }
        navigatingFromLayer().remove(window);
    }
    QQuickItem *focused = window->activeFocusItem();
    // A layer opened after this one (one it gave way to, or opened on its way out) keeps the focus it
    // took.
    if (focused && std::any_of(allAttached().cbegin(), allAttached().cend(), [&](const KavloModalAttached *attached) {
            const QQuickItem *layer = attached->item();
            return attached->isOpenSince(order) && layer && KavloModal::holds(layer, focused);
        }))
        return;
    if (keysWaitInPassing(window) && isBusy(before.value(0)))
        giveKeysBackOnceDone(window, preferred, before, actsOn);
    else
        giveKeysBack(window, preferred, before, actsOn);
}

// Gives the keys back as a part shown in place closes (see `inPlace`), when they went with it: they
// lie inside it, or on nothing shown. A navigation under way leaves them to the screen it shows.
void returnKeysAfterPartCloses(QPointer<QQuickWindow> window, QPointer<QQuickItem> part, QPointer<QQuickItem> preferred,
    QList<QPointer<QQuickItem>> before, QVariant actsOn)
{
    if (!window || navigatingFromLayer().contains(window) || screenWaitingIn(window))
        return;
    QQuickItem *focused = window->activeFocusItem();
    const bool onAShownControl = restsOnAShownControl(window, focused) && focused->isEnabled();
    // Moved on by the user (a click elsewhere, Tab out of the part) or taken by a layer: they stay.
    if (onAShownControl && !(part && KavloModal::holds(part, focused)))
        return;
    giveKeysBack(window, preferred, before, actsOn);
}

// Keeps the keys on a control that shows and means what it did. Qt Quick leaves them on a control it
// hides, and gives them to the nearest focus scope as it destroys the control that held them: after an
// action that took its own control away (Remove, whose row goes with the member; a Retry the message
// hides) they would rest on nothing seen, with no ring, and the next Tab would start at the top; after
// one that turned its control to act on something else (the inspector's Delete, now of the next task) a
// second press would act there. When nothing else hands them on (a layer, a part shown in place, a
// navigation: each within a turn or a few frames), they go where `NotedControl::landingIn` says, in the
// same layer or page, with the ring when the user works with the keys.
class KeysKeeper final : public QObject {
public:
    explicit KeysKeeper(QQuickWindow *window)
        : QObject(window)
        , m_window(window)
    {
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeysKeeper::noteFocus);
        connect(window, &QQuickWindow::afterAnimating, this, &KeysKeeper::afterFrame);
        // The window's children (a loader and the items it holds) go after it has stopped being a
        // window, and tell so as they go: nothing is looked at from then on.
        connect(window, &QObject::destroyed, this, [this] { m_windowGone = true; });
        noteFocus();
    }

    //! The last control that held the keys (its object name and accessible name), where it lay inside
    //! `part`; else empty names.
    [[nodiscard]] std::pair<QString, QString> lastControlIn(const QQuickItem *part) const
    {
        const bool inside = std::any_of(m_noted.holders.cbegin(), m_noted.holders.cend(),
            [&](const QPointer<QQuickItem> &holder) { return holder && holder == part; });
        return inside ? std::pair(m_noted.objectName, m_noted.name) : std::pair(QString(), QString());
    }

private:
    //! The control that holds the keys: the stop they rest on or in (see `stopHolding`), else what has
    //! them.
    [[nodiscard]] QQuickItem *keysHolder() const
    {
        QQuickItem *focused = m_window->activeFocusItem();
        QQuickItem *stop = stopHolding(m_window, focused);
        return stop ? stop : focused;
    }

    void noteFocus()
    {
        if (m_windowGone)
            return;
        QQuickItem *focused = keysHolder();
        if (!restsOnAShownControl(m_window, focused) || !focused->isEnabled()) {
            // Looked at after the frame this change brings.
            if (m_hasControl && !handOverAsDeclared())
                m_window->update();
            return;
        }
        if (focused != m_noted.control) {
            for (const QMetaObject::Connection &going : std::as_const(m_going))
                disconnect(going);
            m_going = { connect(focused, &QQuickItem::visibleChanged, this, &KeysKeeper::handOverAsDeclared),
                connect(focused, &QQuickItem::parentChanged, this, &KeysKeeper::handOverAsDeclared) };
        }
        m_noted = NotedControl(focused);
        m_layer = KavloModal::frontmostLayerOf(m_window);
        m_hadLayer = !m_layer.isNull();
        m_hasControl = true;
        m_framesLost = 0;
    }

    void afterFrame()
    {
        if (!m_hasControl)
            return;
        QQuickItem *focused = keysHolder();
        const bool turned = focused && focused == m_noted.control && !m_noted.standsAsNoted();
        if (!turned && restsOnAShownControl(m_window, focused) && focused->isEnabled()) {
            // Where it stands now and its name now: a scroll moves it, a change renames it.
            if (focused == m_noted.control)
                m_noted = NotedControl(focused);
            m_framesLost = 0;
            return;
        }
        // Moved off a control that still shows (a click on the page's background): left alone.
        if (!turned && m_noted.control && isShownChain(m_noted.control) && m_noted.control->isEnabled())
            return;
        // A layer opened or closed, or a navigation is under way: those hand the keys on themselves.
        QQuickItem *layer = KavloModal::frontmostLayerOf(m_window);
        if (layer != m_layer.data() || (m_hadLayer && m_layer.isNull()) || pendingKeys().contains(m_window)
            || navigatingFromLayer().contains(m_window) || keysWaitInPassing(m_window)) {
            m_hasControl = false;
            return;
        }
        // A frame for what hands them on by itself (a part closing does on the next turn).
        if (++m_framesLost < 2) {
            m_window->update();
            return;
        }
        m_hasControl = false;
        if (QQuickItem *next = m_noted.landingIn(layer ? layer : m_window->contentItem())) {
            next->forceActiveFocus(Qt::OtherFocusReason);
            KavloFocusVisibility::instance()->followLastPress();
        }
    }

    // A control that says where its keys go when it goes (`fallBackTo`) hands them there as it goes
    // with them, hidden or taken out of the window, at once: what is typed next lands there. True when
    // it did.
    bool handOverAsDeclared()
    {
        const QQuickItem *control = m_noted.control;
        if (!m_hasControl || m_windowGone
            || (control && control->isVisible() && control->parentItem() && control->window() == m_window))
            return false;
        QQuickItem *focused = keysHolder();
        QQuickItem *fallBack = m_noted.fallBack();
        if ((focused != control && restsOnAShownControl(m_window, focused)) || !fallBack)
            return false;
        m_hasControl = false;
        fallBack->forceActiveFocus(Qt::OtherFocusReason);
        KavloFocusVisibility::instance()->followLastPress();
        return true;
    }

    QQuickWindow *m_window = nullptr;
    bool m_windowGone = false;
    QList<QMetaObject::Connection> m_going;
    NotedControl m_noted;
    QPointer<QQuickItem> m_layer;
    bool m_hadLayer = false;
    bool m_hasControl = false;
    int m_framesLost = 0;
};

// Each window's keeper of the keys.
QHash<QQuickWindow *, QPointer<KeysKeeper>> &keepers()
{
    static QHash<QQuickWindow *, QPointer<KeysKeeper>> kept;
    return kept;
}

// Gives `window` its keeper of the keys, once (the keeper goes with its window).
void keepKeysIn(QQuickWindow *window)
{
    if (!window || keepers().value(window))
        return;
    keepers().insert(window, new KeysKeeper(window));
    // What is kept by window goes with it: another window may be made where it stood.
    QObject::connect(window, &QObject::destroyed, [window] {
        keepers().remove(window);
        pendingKeys().remove(window);
        keysHandedOverPast().remove(window);
        navigatingFromLayer().remove(window);
        keysPassedFrom().remove(window);
    });
}

// Whether `event` puts a point down (or turns a wheel), which is what lets an item or a pointer handler
// beneath take the point, a grab or the focus.
bool startsAPointerAction(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Wheel:
        return true;
    case QEvent::TouchUpdate: {
        const auto *touch = static_cast<const QTouchEvent *>(event);
        return std::any_of(touch->points().cbegin(), touch->points().cend(),
            [](const QEventPoint &point) { return point.state() == QEventPoint::Pressed; });
    }
    default:
        return false;
    }
}

// Holds the keyboard and the pointer inside the frontmost layer of a window (see KavloModal). It sees
// every key before the window hands it to an item, so neither Qt Quick's own tab chain (which runs
// through the whole window unless a popup fences it) nor a control that keeps Tab for itself can take
// the focus out of the layer; and every press, so nothing beneath the layer takes it.
class LayerFocusTrap final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key's shortcut override goes to the window's focus item, before any shortcut takes the
        // key; everything else is looked at as the window receives it. Only input is looked at: a
        // window sends other events while it is being torn down.
        const QEvent::Type type = event->type();
        QQuickWindow *window = nullptr;
        if (type == QEvent::ShortcutOverride) {
            auto *item = qobject_cast<QQuickItem *>(watched);
            window = item ? item->window() : qobject_cast<QQuickWindow *>(watched);
        } else if (watched->isWindowType()) {
            if (type == QEvent::Show)
                keepKeysIn(qobject_cast<QQuickWindow *>(watched));
            if (startsAPointerAction(event)) {
                auto *pointed = qobject_cast<QQuickWindow *>(watched);
                return pointed && deliverAbove(pointed, event);
            }
            if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
                window = qobject_cast<QQuickWindow *>(watched);
        }
        if (!window)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (type != QEvent::KeyRelease && isHeldBackCommand(window, key)) {
            key->accept();
            return true;
        }
        if (type == QEvent::KeyPress && (holdInLayer(window, key) || tabLeavesText(window, key)))
            return true;
        if (actsOnce(window, key))
            return true;
        if (type == QEvent::ShortcutOverride && keptByItsControl(window, key)) {
            key->accept();
            return true;
        }
        return false;
    }

private:
    // Tab and Shift+Tab cycle inside the frontmost layer; any other key pressed with the focus outside
    // it first moves the focus in. True when the key has been used up.
    static bool holdInLayer(QQuickWindow *window, QKeyEvent *key)
    {
        QQuickItem *layer = KavloModal::frontmostLayerOf(window);
        if (!layer)
            return false;
        QQuickItem *focused = window->activeFocusItem();
        if (const std::optional<bool> forward = plainTabForward(key)) {
            if (QQuickItem *next = KavloModal::nextTabStopIn(layer, focused, *forward))
                next->forceActiveFocus(*forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            else if (!KavloModal::holds(layer, focused))
                layer->forceActiveFocus(Qt::OtherFocusReason);
            return true;
        }
        if (!KavloModal::holds(layer, focused)) {
            // Into the layer before the key is delivered: the window hands it to its focus item then.
            QQuickItem *first = KavloModal::nextTabStopIn(layer, nullptr, true);
            (first ? first : layer)->forceActiveFocus(Qt::OtherFocusReason);
        }
        return false;
    }

    // Tab and Shift+Tab in a multi-line text field (a task's details, the composer) move on along the tab
    // chain, as from any other control, rather than type a tab: the keys are never held in a field. True
    // when the key has been used up.
    static bool tabLeavesText(QQuickWindow *window, const QKeyEvent *key)
    {
        QQuickItem *focused = window->activeFocusItem();
        const std::optional<bool> forward = plainTabForward(key);
        if (!forward || !focused || !focused->inherits("QQuickTextEdit"))
            return false;
        QQuickItem *next = focused->nextItemInFocusChain(*forward);
        if (next && next != focused)
            next->forceActiveFocus(*forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    // For a Tab or Shift+Tab with no Ctrl, Alt or Meta, whether it moves forward; else nothing.
    static std::optional<bool> plainTabForward(const QKeyEvent *key)
    {
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return std::nullopt;
        return key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    }

    // A plain Return, Enter or Space the control with the keys declares its own (`keepsReturn`): no
    // shortcut takes it before the control does.
    static bool keptByItsControl(QQuickWindow *window, const QKeyEvent *key)
    {
        return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && KavloKeys::keepsReturnOn(window->activeFocusItem());
    }

    // A command key of something a layer now covers (the menu bar's) waits with its command.
    static bool isHeldBackCommand(QQuickWindow *window, const QKeyEvent *key)
    {
        if (!KavloModal::frontmostLayerOf(window))
            return false;
        return std::any_of(allAttached().cbegin(), allAttached().cend(), [&](const KavloModalAttached *attached) {
            const QQuickItem *item = attached->item();
            return item && item->window() == window && attached->holdsBack(key);
        });
    }

    // An action key acts once, on the control that had the focus when it went down: its auto-repeats
    // and release are held back once that press moved the focus elsewhere. True when held back.
    bool actsOnce(QQuickWindow *window, QKeyEvent *key)
    {
        // The keys that act on the control with the focus, or close the layer it lies in.
        if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter
            && key->key() != Qt::Key_Escape)
            return false;
        const auto held = std::find_if(m_pressed.begin(), m_pressed.end(),
            [&](const Pressed &pressed) { return pressed.window == window && pressed.key == key->key(); });
        if (!key->isAutoRepeat() && key->type() != QEvent::KeyRelease) {
            // A new press. Its shortcut override comes first and its key press after (unless a
            // shortcut took the key); the focus the key press is delivered to is the one that counts.
            Pressed pressed { window, key->key(), window->activeFocusItem() };
            if (held != m_pressed.end())
                *held = pressed;
            else
                m_pressed.append(pressed);
            return false;
        }
        if (held == m_pressed.end())
            return false;
        const bool moved = held->control.data() != window->activeFocusItem();
        if (key->type() == QEvent::KeyRelease && !key->isAutoRepeat())
            m_pressed.erase(held);
        if (moved)
            key->accept();
        return moved;
    }

    struct Pressed {
        QPointer<QQuickWindow> window;
        int key = 0;
        QPointer<QQuickItem> control;
    };
    QList<Pressed> m_pressed;

    // Qt Quick offers a press to every item under the point, front to back, and once one accepts it
    // goes on offering it to the pointer handlers of all the items beneath: a tap handler there starts
    // watching the point and taps on the release, a handler with a stricter policy takes the point
    // from the layer, and where nothing in the layer accepts the press (a list's row with only a tap
    // handler) a text field or a control beneath takes it and the focus. Qt Quick looks for targets
    // only inside an item that clips while the point lies in its shape: while the press is
    // delivered, every item beneath the frontmost layer clips to a shape that holds no point, so the
    // press reaches the layer (and what lies over it) alone. The release, moves and the rest of the
    // gesture then go to whatever in the layer took the press. The shapes go back as they were
    // before the event returns, so no frame shows them.
    bool deliverAbove(QQuickWindow *window, QEvent *event)
    {
        if (m_delivering)
            return false;
        QQuickItem *layer = KavloModal::frontmostLayerOf(window);
        if (!layer)
            return false;
        struct Shielded {
            QPointer<QQuickItem> item;
            QPointer<QObject> mask;
            bool clip = false;
        };
        QList<Shielded> shielded;
        const QList<QQuickItem *> beneath = itemsBeneath(layer);
        for (QQuickItem *item : beneath) {
            shielded.append({ item, item->containmentMask(), item->clip() });
            item->setContainmentMask(&m_noPoint);
            item->setClip(true);
        }
        m_delivering = true;
        // Sent anew rather than handed on, so the shapes go back once the window has delivered it;
        // the filters after this one see it as they would have.
        QCoreApplication::sendEvent(window, event);
        m_delivering = false;
        for (const Shielded &entry : std::as_const(shielded)) {
            if (!entry.item)
                continue;
            entry.item->setContainmentMask(entry.mask);
            entry.item->setClip(entry.clip);
        }
        return true;
    }

    // An item of no size: no point lies in its shape.
    QQuickItem m_noPoint;
    bool m_delivering = false;
};

} // namespace

void KavloModal::watchTheKeys()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(new LayerFocusTrap(QCoreApplication::instance()));
    // Windows shown before the first attached object was made get their keeper too.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QWindow *window : QGuiApplication::allWindows())
            keepKeysIn(qobject_cast<QQuickWindow *>(window));
    }
}

KavloModalAttached::KavloModalAttached(QObject *attachee)
    : QObject(attachee)
    , m_attachee(attachee)
{
    // Installed with the first attached object rather than the first layer: a press that opens the
    // first layer must already be seen going down.
    KavloModal::watchTheKeys();
    allAttached().append(this);
    watchItem();
}

KavloModalAttached::~KavloModalAttached()
{
    allAttached().removeOne(this);
    if (m_isLayer) {
        layers().removeAll(QPointer<KavloModalAttached>(this));
        layers().removeAll(QPointer<KavloModalAttached>());
        scheduleRefresh();
    }
    // The item is being destroyed: only what was noted when the layer opened is read.
    if (m_isOpen)
        returnFocusOnClose();
}

void KavloModalAttached::setLayer(bool isLayer)
{
    if (m_isLayer == isLayer)
        return;
    m_isLayer = isLayer;
    if (isLayer)
        layers().append(this);
    else
        layers().removeAll(QPointer<KavloModalAttached>(this));
    scheduleRefresh();
    updateOpen();
    updateShownInPlace();
    emit layerChanged();
}

void KavloModalAttached::setReturnFocusTo(QQuickItem *item)
{
    if (m_returnFocusTo == item)
        return;
    m_returnFocusTo = item;
    emit returnFocusToChanged();
}

void KavloModalAttached::setCommandKeys(const QStringList &keys)
{
    if (m_commandKeys == keys)
        return;
    m_commandKeys = keys;
    m_commandSequences.clear();
    for (const QString &key : keys) {
        const QKeySequence sequence(key, QKeySequence::PortableText);
        if (!sequence.isEmpty())
            m_commandSequences.append(sequence);
    }
    emit commandKeysChanged();
}

bool KavloModalAttached::holdsBack(const QKeyEvent *key) const
{
    if (m_commandSequences.isEmpty() || KavloModal::isFrontmost(item()))
        return false;
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    return m_commandSequences.contains(pressed);
}

void KavloModalAttached::updateOpen()
{
    QQuickItem *layer = item();
    QQuickWindow *window = layer ? layer->window() : nullptr;
    const bool open = m_isLayer && window && layer->isVisible();
    if (open == m_isOpen)
        return;
    m_isOpen = open;
    if (!open) {
        stopWatchingForFirstControl();
        forgetFocusInside();
        handKeysOnAsItCloses();
        returnFocusOnClose();
        return;
    }
    // Noted as the layer shows, before it takes the focus for itself.
    m_openOrder = ++lastOpenOrder;
    noteFocusBefore(window, layer);
    watchForFirstControl(window);
}

void KavloModalAttached::noteFocusBefore(QQuickWindow *window, QQuickItem *part)
{
    m_openWindow = window;
    m_focusBefore.clear();
    disconnect(m_openerWatch);
    QQuickItem *focused = window->activeFocusItem();
    if (keysWaitInPassing(window)) {
        // Waiting unheard for this layer or part: it came from what the layer that left them there came from.
        m_focusBefore = keysPassedFrom().value(window);
        m_focusBefore.removeAll(QPointer<QQuickItem>());
    } else if (focused && focused != window->contentItem() && !KavloModal::holds(part, focused)) {
        for (QQuickItem *it = focused; it && it != window->contentItem(); it = it->parentItem())
            m_focusBefore.append(it);
        // Bindings on `keysCameFrom` learn that it went.
        m_openerWatch = connect(focused, &QObject::destroyed, this, &KavloModalAttached::keysCameFromChanged);
    }
    m_openerActsOn = actsOnOf(keysCameFrom());
    emit keysCameFromChanged();
}

QQuickItem *KavloModalAttached::keysCameFrom() const
{
    return m_focusBefore.isEmpty() ? nullptr : m_focusBefore.constFirst().data();
}

void KavloModalAttached::setInPlace(bool inPlace)
{
    if (m_isInPlace == inPlace)
        return;
    m_isInPlace = inPlace;
    updateShownInPlace();
    emit inPlaceChanged();
}

void KavloModalAttached::updateShownInPlace()
{
    QQuickItem *part = item();
    QQuickWindow *window = part ? part->window() : nullptr;
    const bool shown = m_isInPlace && !m_isLayer && window;
    if (shown == m_isShownInPlace)
        return;
    m_isShownInPlace = shown;
    if (shown) {
        // Noted as the part shows, before its view moves the keys into it.
        noteFocusBefore(window, part);
        return;
    }
    // Only a part that closed in its window gives the keys back; one that left the window (its page
    // went, or it became a layer) leaves them to what shows now.
    if (m_isInPlace || m_isLayer || !window || window != m_openWindow)
        return;
    // On the next turn: a Loader destroys the part's items, and the view updates what it shows again,
    // as the part closes; the keys settle wherever Qt Quick puts them first.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [attached = QPointer<KavloModalAttached>(this), window = m_openWindow, part = QPointer<QQuickItem>(part),
            preferred = m_returnFocusTo, before = m_focusBefore, actsOn = m_openerActsOn] {
            // Shown again meanwhile: nothing to give back.
            if (attached && attached->isShownInPlace())
                return;
            returnKeysAfterPartCloses(
                window, part, attached ? attached->returnFocusTo() : preferred.data(), before, actsOn);
        },
        Qt::QueuedConnection);
}

void KavloModalAttached::watchForFirstControl(QQuickWindow *window)
{
    stopWatchingForFirstControl();
    // After the frame's layout, when a list shown with the layer has built its rows; the layer's own
    // code has put the focus where it wants it by then.
    m_firstControlWatch = connect(window, &QQuickWindow::afterAnimating, this, [this] { focusFirstControl(); });
    window->update();
}

void KavloModalAttached::stopWatchingForFirstControl()
{
    disconnect(m_firstControlWatch);
}

void KavloModalAttached::focusFirstControl()
{
    QQuickItem *layer = item();
    QQuickWindow *window = layer ? layer->window() : nullptr;
    if (!m_isOpen || !window) {
        stopWatchingForFirstControl();
        return;
    }
    // Beneath another layer it waits: the keys are that layer's until it closes.
    if (KavloModal::frontmostLayerOf(window) != layer)
        return;
    // A control of the layer has the keys already (one its code chose, a field a picker's list
    // holds), unless they rest on what only holds the controls (the layer, a sheet's own scope).
    QQuickItem *focused = window->activeFocusItem();
    if (focused && focused != layer && KavloModal::holds(layer, focused)
        && (focused->activeFocusOnTab() || !holdsATabStop(focused))) {
        stopWatchingForFirstControl();
        return;
    }
    // A layer with nothing to focus yet (a list still empty) is looked at again after the next frame.
    QQuickItem *first = KavloModal::nextTabStopIn(layer, nullptr, true);
    if (!first)
        return;
    stopWatchingForFirstControl();
    // Moved by code: the ring shows when the layer was opened from the keys.
    first->forceActiveFocus(Qt::OtherFocusReason);
}

void KavloModalAttached::forgetFocusInside()
{
    // A popup keeps its items from one opening to the next, and its focus scope the control that had
    // the focus last; on the next turn the popup has given the keys back, and the scope can forget.
    QMetaObject::invokeMethod(
        this,
        [layer = QPointer<QQuickItem>(item())] {
            QQuickItem *scope = layer ? layer->parentItem() : nullptr;
            if (!scope || !scope->inherits("QQuickPopupItem") || scope->isVisible() || scope->hasActiveFocus())
                return;
            if (QQuickItem *remembered = scope->scopedFocusItem())
                remembered->setFocus(false);
        },
        Qt::QueuedConnection);
}

void KavloModalAttached::receiveKeysAfterNavigation()
{
    receiveKeys(false);
}

void KavloModalAttached::receiveKeysForOpenedItem()
{
    receiveKeys(true);
}

void KavloModalAttached::holdKeysForRebuild()
{
    QQuickItem *screen = item();
    QQuickWindow *window = screen ? screen->window() : nullptr;
    if (!window)
        return;
    PendingKeys &pending = pendingKeys()[window];
    QObject::disconnect(pending.watch);
    pending = PendingKeys {};
    pending.screen = screen;
    pending.held = true;
    pending.rebuilt = true;
    if (const QPointer<KeysKeeper> keeper = keepers().value(window))
        std::tie(pending.controlName, pending.controlReadAs) = keeper->lastControlIn(screen);
    pending.fromLayer = navigationFromLayer(window, screen);
}

void KavloModalAttached::receiveKeysAfterRebuild()
{
    QQuickItem *screen = item();
    QQuickWindow *window = screen ? screen->window() : nullptr;
    const auto found = window ? pendingKeys().find(window) : pendingKeys().end();
    if (found == pendingKeys().end() || !found->held || found->screen != screen)
        return;
    found->held = false;
    offerKeysToScreen(window, *found);
}

void KavloModalAttached::receiveKeys(bool toOpenedItem)
{
    QQuickItem *screen = item();
    QQuickWindow *window = screen ? screen->window() : nullptr;
    if (!window)
        return;
    // A screen of the shell being built anew asks in vain: the keys wait for the shell.
    if (const PendingKeys *held = screenWaitingIn(window);
        held && held->held && held->screen != screen && held->screen->isAncestorOf(screen))
        return;
    PendingKeys &pending = pendingKeys()[window];
    QObject::disconnect(pending.watch);
    // Any other navigation (a gate shown in place of the shell) ends a wait for the rebuild: left
    // waiting, the keys would reach no screen of this window again.
    pending.held = pending.rebuilt = false;
    // A call still waiting was made for the same navigation (the screen shown, then the item it
    // opened): what it knew of where the navigation came from holds for this one too.
    const bool waiting = !pending.screen.isNull();
    pending.toOpenedItem = toOpenedItem || (waiting && pending.toOpenedItem);
    const bool wasFromLayer = waiting && pending.fromLayer;
    pending.screen = screen;
    pending.fromLayer = navigationFromLayer(window, screen) || wasFromLayer;
    offerKeysToScreen(window, pending);
}

void KavloModalAttached::passKeysToNavigation()
{
    if (QQuickItem *control = item(); control && control->window())
        navigatingFromLayer().insert(control->window());
}

void KavloModalAttached::handKeysOnAsItCloses()
{
    QQuickWindow *window = m_openWindow;
    if (!window)
        return;
    // Only keys this layer held: inside it, or let go as its popup left the window.
    QQuickItem *focused = window->activeFocusItem();
    QQuickItem *layer = item();
    const bool heldHere = !focused || focused == window->contentItem() || focused->window() != window
        || (layer && KavloModal::holds(layer, focused)) || !isShownChain(focused);
    if (!heldHere)
        return;
    // For a navigation under way, or while its opener is busy with what it confirmed (a deletion), they
    // wait unheard rather than pass through the opener (see `giveKeysBackOnceDone`).
    const bool navigating = keysGoToNavigatedScreen(window, m_openOrder);
    QQuickItem *preferred = m_returnFocusTo;
    if (!navigating && takesKeysBackIn(window, preferred)) {
        if (!preferred->hasActiveFocus())
            preferred->forceActiveFocus(Qt::OtherFocusReason);
    } else if (navigating || isBusy(keysCameFrom())) {
        keysPassedFrom()[window] = m_focusBefore;
        keysInPassing(window)->forceActiveFocus(Qt::OtherFocusReason);
    }
}

void KavloModalAttached::returnFocusOnClose()
{
    m_isOpen = false;
    // On the next turn: a popup that closes puts the focus on the window's content first, and a
    // layer destroyed with the focus inside leaves it wherever Qt Quick finds a scope for it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window = m_openWindow, order = m_openOrder, preferred = m_returnFocusTo, before = m_focusBefore,
            actsOn = m_openerActsOn] { returnKeysAfterClose(window, order, preferred, before, actsOn, 30); },
        Qt::QueuedConnection);
}

QQuickItem *KavloModalAttached::item() const
{
    for (QObject *object = m_attachee; object; object = object->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(object))
            return item;
        // A popup is no item: what it shows is its content item.
        if (object->inherits("QQuickPopup"))
            return object->property("contentItem").value<QQuickItem *>();
    }
    return nullptr;
}

void KavloModalAttached::watchItem()
{
    QQuickItem *current = item();
    if (current == m_watched)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = current;
    if (!current)
        return;
    keepKeysIn(current->window());
    // Moving into or out of a window or under another parent can change which layer holds it; a
    // layer's own visibility decides whether it is open at all.
    const auto moved = [this] {
        if (QQuickItem *now = item())
            keepKeysIn(now->window());
        if (m_isLayer)
            scheduleRefresh();
        refresh();
        updateOpen();
        updateShownInPlace();
    };
    connect(current, &QQuickItem::windowChanged, this, moved);
    connect(current, &QQuickItem::parentChanged, this, moved);
    connect(current, &QQuickItem::visibleChanged, this, [this] {
        if (m_isLayer)
            scheduleRefresh();
        updateOpen();
    });
}

void KavloModalAttached::refresh()
{
    watchItem();
    const bool now = KavloModal::isFrontmost(item());
    if (now != m_lastFrontmost) {
        m_lastFrontmost = now;
        emit frontmostChanged();
    }
}

bool KavloModalAttached::isFrontmost() const
{
    m_lastFrontmost = KavloModal::isFrontmost(item());
    return m_lastFrontmost;
}

KavloModalAttached *KavloModal::qmlAttachedProperties(QObject *object)
{
    return new KavloModalAttached(object);
}

QQuickItem *KavloModal::frontmostLayer(const QQuickItem *item)
{
    return item ? frontmostLayerOf(item->window()) : nullptr;
}

bool KavloModal::holds(const QQuickItem *layer, const QQuickItem *item)
{
    for (const QQuickItem *it = item; it;) {
        if (it == layer)
            return true;
        QObject *owner = it->parent();
        if (it->inherits("QQuickPopupItem") && owner && owner->inherits("QQuickPopup"))
            it = owner->property("parent").value<QQuickItem *>();
        else
            it = it->parentItem();
    }
    return false;
}

bool KavloModal::isDrawnAbove(QQuickItem *a, QQuickItem *b)
{
    const QList<QQuickItem *> chainA = chainFromRoot(a);
    const QList<QQuickItem *> chainB = chainFromRoot(b);
    qsizetype common = 0;
    while (common < chainA.size() && common < chainB.size() && chainA.at(common) == chainB.at(common))
        ++common;
    if (common == 0)
        return false;
    if (common == chainA.size())
        return false; // `a` holds `b`, which is drawn over it
    if (common == chainB.size())
        return true;
    QQuickItem *siblingA = chainA.at(common);
    QQuickItem *siblingB = chainB.at(common);
    if (siblingA->z() != siblingB->z())
        return siblingA->z() > siblingB->z();
    const QList<QQuickItem *> siblings = chainA.at(common - 1)->childItems();
    return siblings.indexOf(siblingA) > siblings.indexOf(siblingB);
}

bool KavloModal::changesDataWhenPressed(const QQuickItem *item)
{
    if (!item)
        return false;
    if (item->property("destroys").toBool())
        return true;
    const KavloKeysAttached *declared = KavloKeys::declaredOn(item);
    return declared && declared->changesData();
}

QQuickItem *KavloModal::frontmostLayerOf(const QQuickWindow *window)
{
    if (!window)
        return nullptr;
    QQuickItem *front = nullptr;
    for (const QPointer<KavloModalAttached> &layer : std::as_const(layers())) {
        QQuickItem *candidate = layer ? layer->item() : nullptr;
        if (!candidate || candidate->window() != window || !candidate->isVisible())
            continue;
        if (!front || isDrawnAbove(candidate, front))
            front = candidate;
    }
    return front;
}

QQuickItem *KavloModal::nextTabStopIn(QQuickItem *layer, QQuickItem *from, bool forward)
{
    if (!layer)
        return nullptr;
    // The window's tab chain, walked from where the focus is (or from the layer itself, whose first
    // descendant comes next) until it comes back into the layer; a chain that returns to its start,
    // or to any item twice, has no other stop there.
    QQuickItem *const start = holds(layer, from) ? from : layer;
    QSet<QQuickItem *> seen { start };
    for (QQuickItem *it = start->nextItemInFocusChain(forward); it && !seen.contains(it);
         it = it->nextItemInFocusChain(forward)) {
        seen.insert(it);
        if (it != layer && holds(layer, it))
            return it;
    }
    return nullptr;
}

bool KavloModal::isFrontmost(const QQuickItem *item)
{
    const QQuickItem *front = frontmostLayer(item);
    return !front || front == item || front->isAncestorOf(item);
}

} // namespace kavlo
