#include "KavloDesignSystem/KavloTheme/KavloModal.h"

#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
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

bool &refreshScheduled()
{
    static bool scheduled = false;
    return scheduled;
}

quint64 &lastOpenOrder()
{
    static quint64 order = 0;
    return order;
}

// Counts the layers as they open, so the one opened last is known.
quint64 nextOpenOrder()
{
    return ++lastOpenOrder();
}

// Bindings that read `frontmost` follow on the next turn: a layer may open or close in the middle
// of a scene change (a Loader building or tearing down its item), where re-evaluating every
// binding of the window at once is unsafe.
void scheduleRefresh()
{
    if (refreshScheduled() || !QCoreApplication::instance())
        return;
    refreshScheduled() = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            refreshScheduled() = false;
            QList<QPointer<KavloModalAttached>> targets;
            for (KavloModalAttached *attached : std::as_const(allAttached()))
                targets.append(attached);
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

// True when `a` is drawn after `b`: siblings paint by z, then in the order of their parent's
// children (Qt Quick's own paint order).
bool drawnAbove(QQuickItem *a, QQuickItem *b)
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
            if (sibling != branch && drawnAbove(branch, sibling))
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
    //! The navigation opened an item chosen away from the screen's own controls (a notification, a
    //! search result, a link): the screen puts the keys on it wherever they rest.
    bool toOpenedItem = false;
    //! The screen is being built anew (see `holdKeysForRebuild`): until it stands, the keys wait, and no
    //! screen inside it asks for them.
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

// Whether the layer opened at `order` gives the keys to a navigated-to screen rather than back.
bool keysGoToNavigatedScreen(QQuickWindow *window, quint64 order)
{
    if (navigatingFromLayer().contains(window))
        return true;
    const auto found = pendingKeys().constFind(window);
    if (found != pendingKeys().cend() && found->fromLayer && found->screen)
        return true;
    return keysHandedOverPast().value(window, 0) >= order;
}

bool isShownChain(const QQuickItem *item)
{
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return false;
    }
    return item && item->width() > 0 && item->height() > 0;
}

// Whether the keys rest on a control a user can see and Tab to (not on the window's content, which
// holds them when nothing else does).
bool restsOnAShownControl(const QQuickWindow *window, const QQuickItem *focused)
{
    return focused && focused != window->contentItem() && focused->activeFocusOnTab() && isShownChain(focused);
}

QString accessibleNameOf(const QQuickItem *item);

// In `screen`, the shown, usable control named `objectName` whose accessible name is `readAs`, or null.
QQuickItem *controlBuiltAnew(QQuickItem *screen, const QString &objectName, const QString &readAs)
{
    if (objectName.isEmpty())
        return nullptr;
    QList<QQuickItem *> pending { screen };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item->isVisible() || !item->isEnabled())
            continue;
        if (item->objectName() == objectName && accessibleNameOf(item) == readAs && isShownChain(item)
            && KavloModal::isFrontmost(item))
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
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
    const bool fromLayer = pending.fromLayer;
    const bool toOpenedItem = pending.toOpenedItem;
    const bool rebuilt = pending.rebuilt;
    QQuickItem *anew = rebuilt ? controlBuiltAnew(screen, pending.controlName, pending.controlReadAs) : nullptr;
    finish();
    if (fromLayer)
        keysHandedOverPast()[window] = lastOpenOrder();
    // Built anew: on the control they rested on, built anew, else on its first stop, unless the user
    // put them on a control meanwhile.
    if (rebuilt) {
        if (keysRest && KavloModal::holds(screen, focused))
            return;
        if (QQuickItem *target = anew ? anew : KavloModal::nextTabStopIn(screen, nullptr, true))
            target->forceActiveFocus(Qt::OtherFocusReason);
        KavloFocusVisibility::instance()->followLastPress();
        return;
    }
    if (keysRest && !fromLayer && !toOpenedItem)
        return;
    // Keys already on the screen stay, unless the screen puts them on the item a navigation opened.
    const bool restInside = keysRest && KavloModal::holds(screen, focused);
    if (restInside && !toOpenedItem)
        return;
    QVariant taken;
    if (screen->metaObject()->indexOfMethod("takeKeys()") >= 0)
        QMetaObject::invokeMethod(screen, "takeKeys", Q_RETURN_ARG(QVariant, taken));
    if (!taken.toBool() && restInside)
        return;
    if (!taken.toBool()) {
        if (QQuickItem *first = KavloModal::nextTabStopIn(screen, nullptr, true))
            first->forceActiveFocus(Qt::OtherFocusReason);
    }
    // Moved by code: the ring shows when the user works with the keys.
    KavloFocusVisibility::instance()->followLastPress();
}

void giveKeysBack(QQuickWindow *window, QQuickItem *preferred, const QList<QPointer<QQuickItem>> &before);

// Per window, a bare item that holds the keys while a navigation from a closing layer is under way:
// no control, no tab stop, and nothing a reader is told of (it has no accessible element, nor has
// anything it lies in), so the keys wait there unheard until the screen the navigation shows takes them.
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

// Per window, where the keys came from to the layer that left them waiting in `keysInPassing`: the
// control that opened that layer (a message row whose menu chose "Create task from message"), then its
// ancestors. A layer opened while they wait there, by the navigation they wait for, goes back to that
// control as it closes rather than to the bare holder, which no one can see or Tab from.
QHash<QQuickWindow *, QList<QPointer<QQuickItem>>> &keysPassedFrom()
{
    static QHash<QQuickWindow *, QList<QPointer<QQuickItem>>> from;
    return from;
}

// Gives the keys back as the layer opened at `order` closes (see `returnFocusTo`). When a control of it
// started a navigation (`passKeysToNavigation`), the screen the navigation shows takes them instead;
// while none has asked for them yet, this waits up to `framesLeft` frames for one, and gives them
// back after all when none does (the navigation showed nothing new).
void returnKeysAfterClose(QPointer<QQuickWindow> window, quint64 order, QPointer<QQuickItem> preferred,
    QList<QPointer<QQuickItem>> before, int framesLeft)
{
    if (!window)
        return;
    if (keysGoToNavigatedScreen(window, order)) {
        const auto found = pendingKeys().constFind(window);
        const bool screenAsked = found != pendingKeys().cend() && found->screen;
        if (screenAsked || keysHandedOverPast().value(window, 0) >= order) {
            window->update();
            return;
        }
        if (framesLeft > 0) {
            auto watch = std::make_shared<QMetaObject::Connection>();
            *watch = QObject::connect(
                window, &QQuickWindow::afterAnimating, window, [window, order, preferred, before, framesLeft, watch] {
                    QObject::disconnect(*watch);
                    // Out of the frame's signal: the return may move the focus.
                    QMetaObject::invokeMethod(
                        window,
                        [window, order, preferred, before, framesLeft] {
                            returnKeysAfterClose(window, order, preferred, before, framesLeft - 1);
                        },
                        Qt::QueuedConnection);
                });
            window->update();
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
    giveKeysBack(window, preferred, before);
}

// Gives the keys back as a part shown in place closes (see `inPlace`), when they went with it: they
// lie inside it, or on nothing shown. A navigation under way leaves them to the screen it shows.
void returnKeysAfterPartCloses(QPointer<QQuickWindow> window, QPointer<QQuickItem> part, QPointer<QQuickItem> preferred,
    QList<QPointer<QQuickItem>> before)
{
    if (!window || navigatingFromLayer().contains(window))
        return;
    if (const auto found = pendingKeys().constFind(window); found != pendingKeys().cend() && found->screen)
        return;
    QQuickItem *focused = window->activeFocusItem();
    const bool onAShownControl = restsOnAShownControl(window, focused) && focused->isEnabled();
    // Moved on by the user (a click elsewhere, Tab out of the part) or taken by a layer: they stay.
    if (onAShownControl && !(part && KavloModal::holds(part, focused)))
        return;
    giveKeysBack(window, preferred, before);
}

// Puts the keys on `preferred`, else on the first of `before` (the control that had them, then its
// ancestors) still usable: the control itself, or the first tab stop of the nearest part still shown.
void giveKeysBack(QQuickWindow *window, QQuickItem *preferred, const QList<QPointer<QQuickItem>> &before)
{
    QQuickItem *focused = window->activeFocusItem();
    const auto usable = [&](const QQuickItem *item) {
        return item && item->window() == window && item->isVisible() && item->isEnabled()
            && KavloModal::isFrontmost(item);
    };
    QQuickItem *target = nullptr;
    if (usable(preferred))
        target = preferred;
    for (qsizetype i = 0; !target && i < before.size(); ++i) {
        QQuickItem *candidate = before.at(i);
        if (!usable(candidate))
            continue;
        // The control itself, or else the first tab stop of the nearest part still shown that holds one.
        target = i == 0 ? candidate : KavloModal::nextTabStopIn(candidate, nullptr, true);
    }
    if (!target)
        return;
    if (target != focused)
        target->forceActiveFocus(Qt::OtherFocusReason);
    // A closing popup may have put the focus there already, keeping the ring as it was.
    KavloFocusVisibility::instance()->followLastPress();
}

// What `item` declares about its keys, or null when it declares nothing.
const KavloKeysAttached *declaredOn(const QQuickItem *item)
{
    return qobject_cast<const KavloKeysAttached *>(qmlAttachedPropertiesObject<KavloKeys>(item, false));
}

// The name assistive technology reads for `item`, which for controls alike names the item each acts
// on ("Remove Alex Rivera", "Role for Alex Rivera").
QString accessibleNameOf(const QQuickItem *item)
{
    const QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(item);
    return attached ? attached->name() : QString();
}

// How far `point` lies from the nearest point of `rect` (0 inside it), squared.
qreal squaredDistance(const QRectF &rect, const QPointF &point)
{
    const qreal dx = std::max({ rect.left() - point.x(), 0.0, point.x() - rect.right() });
    const qreal dy = std::max({ rect.top() - point.y(), 0.0, point.y() - rect.bottom() });
    return dx * dx + dy * dy;
}

// Keeps the keys on a control that shows. Qt Quick leaves them on a control it hides, and gives them
// to the nearest focus scope (a sheet's own, the window's content) as it destroys the control that held
// them: after an action that took its own control away (Remove, whose row goes with the member; a
// deleted line's own Delete) the keys would rest on nothing a user can see, no ring would show, and
// the next Tab would start over at the top. When that happens and nothing else hands them on (a layer
// opening or closing, a part shown in place closing, a navigation: each does within a turn or a few
// frames), they go, in the same layer or page and with the ring when the user works with the keys, to
// the same control built anew (its list reloaded and its rows made again), else to the tab stop
// nearest to where the control stood (the row that now stands in a removed one's place), but never
// to a control whose press changes data (`changesData`, `destroys`): a second press of the key that
// removed one member must not remove the next, nor one of Clear due date set a date again.
class KeysKeeper final : public QObject {
public:
    explicit KeysKeeper(QQuickWindow *window)
        : QObject(window)
        , m_window(window)
    {
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeysKeeper::noteFocus);
        connect(window, &QQuickWindow::afterAnimating, this, &KeysKeeper::afterFrame);
        noteFocus();
    }

    //! The last control that held the keys (its object name and accessible name), where it lay inside
    //! `part`; else empty names.
    [[nodiscard]] std::pair<QString, QString> lastControlIn(const QQuickItem *part) const
    {
        const bool inside = std::any_of(m_holders.cbegin(), m_holders.cend(),
            [&](const QPointer<QQuickItem> &holder) { return holder && holder == part; });
        return inside ? std::pair(m_objectName, m_name) : std::pair(QString(), QString());
    }

private:
    void noteFocus()
    {
        QQuickItem *focused = m_window->activeFocusItem();
        if (!restsOnAShownControl(m_window, focused) || !focused->isEnabled()) {
            // Looked at after the frame this change brings.
            if (m_hasControl)
                m_window->update();
            return;
        }
        m_control = focused;
        noteControl(focused);
        m_layer = KavloModal::frontmostLayerOf(m_window);
        m_hadLayer = !m_layer.isNull();
        m_hasControl = true;
        m_framesLost = 0;
    }

    // Where the control with the keys stands and what it is called: its copy built anew is found by both.
    void noteControl(QQuickItem *control)
    {
        m_place = control->mapRectToScene(control->boundingRect());
        m_objectName = control->objectName();
        m_name = accessibleNameOf(control);
        m_holders.clear();
        m_placeInHolder.clear();
        for (QQuickItem *it = control->parentItem(); it; it = it->parentItem()) {
            m_holders.append(it);
            m_placeInHolder.append(control->mapRectToItem(it, control->boundingRect()));
        }
    }

    void afterFrame()
    {
        if (!m_hasControl)
            return;
        QQuickItem *focused = m_window->activeFocusItem();
        if (restsOnAShownControl(m_window, focused) && focused->isEnabled()) {
            // Where it stands now and its name now: a scroll moves it, a change renames it.
            if (focused == m_control)
                noteControl(focused);
            m_framesLost = 0;
            return;
        }
        // Moved off a control that still shows (a click on the page's background): left alone.
        if (m_control && isShownChain(m_control) && m_control->isEnabled())
            return;
        // A layer opened or closed, or a navigation is under way: those hand the keys on themselves.
        QQuickItem *layer = KavloModal::frontmostLayerOf(m_window);
        if (layer != m_layer.data() || (m_hadLayer && m_layer.isNull()) || pendingKeys().contains(m_window)
            || navigatingFromLayer().contains(m_window)) {
            m_hasControl = false;
            return;
        }
        // A frame for what hands them on by itself (a part closing does on the next turn).
        if (++m_framesLost < 2) {
            m_window->update();
            return;
        }
        m_hasControl = false;
        if (QQuickItem *next = nextHolder(layer ? layer : m_window->contentItem())) {
            next->forceActiveFocus(Qt::OtherFocusReason);
            KavloFocusVisibility::instance()->followLastPress();
        }
    }

    // In `scope`, the lost control built anew (shown and usable, of the same object name and accessible
    // name, busy or not), else the stop nearest to where it stood in the nearest of what held it that
    // still shows and holds one (a row's neighbour in its list before a field beside the list), measured
    // in that holder's own place, so a scroll the change brought shifts nothing; never a control whose
    // press changes data.
    QQuickItem *nextHolder(QQuickItem *scope) const
    {
        QList<QQuickItem *> pending { scope };
        while (!pending.isEmpty() && !m_objectName.isEmpty() && !m_name.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (!item->isVisible() || item->opacity() <= 0 || !item->isEnabled())
                continue;
            pending.append(item->childItems());
            if (item != scope && item->objectName() == m_objectName && accessibleNameOf(item) == m_name
                && !item->property("destroys").toBool() && isShownChain(item) && KavloModal::isFrontmost(item))
                return item;
        }
        for (qsizetype i = 0; i < m_holders.size(); ++i) {
            QQuickItem *holder = m_holders.at(i);
            if (!holder || !isShownChain(holder))
                continue;
            if (holder != scope && !KavloModal::holds(scope, holder))
                break;
            if (QQuickItem *nearest = nearestStopIn(holder, m_placeInHolder.at(i).center()))
                return nearest;
            if (holder == scope)
                return nullptr;
        }
        return nearestStopIn(scope, scope->mapRectFromScene(m_place).center());
    }

    // The shown, usable tab stop in `holder` whose press changes no data nearest to `place` (in the
    // holder's coordinates), the smallest of those that hold that place; null when it holds none.
    static QQuickItem *nearestStopIn(QQuickItem *holder, QPointF place)
    {
        QQuickItem *nearest = nullptr;
        qreal best = 0;
        qreal bestArea = 0;
        QList<QQuickItem *> pending { holder };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (!item->isVisible() || item->opacity() <= 0 || !item->isEnabled())
                continue;
            pending.append(item->childItems());
            if (item == holder || !item->activeFocusOnTab() || KavloModal::changesDataWhenPressed(item)
                || !isShownChain(item) || !KavloModal::isFrontmost(item))
                continue;
            const QRectF rect = item->mapRectToItem(holder, item->boundingRect());
            const qreal distance = squaredDistance(rect, place);
            const qreal area = rect.width() * rect.height();
            if (!nearest || distance < best || (distance == best && area < bestArea)) {
                nearest = item;
                best = distance;
                bestArea = area;
            }
        }
        return nearest;
    }

    QQuickWindow *m_window = nullptr;
    QPointer<QQuickItem> m_control;
    QRectF m_place;
    QString m_objectName;
    QString m_name;
    //! What held the control, nearest first, and where it stood in each.
    QList<QPointer<QQuickItem>> m_holders;
    QList<QRectF> m_placeInHolder;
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
    QObject::connect(window, &QObject::destroyed, [window] { keepers().remove(window); });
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
        if (type == QEvent::KeyPress && holdInLayer(window, key))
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
        const Qt::KeyboardModifiers chord
            = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && chord == Qt::NoModifier) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (QQuickItem *next = KavloModal::nextTabStopIn(layer, focused, forward))
                next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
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

    // A plain Return, Enter or Space the control with the keys declares its own (`keepsReturn`): no
    // shortcut takes it before the control does.
    static bool keptByItsControl(QQuickWindow *window, const QKeyEvent *key)
    {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Space)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const QQuickItem *focused = window->activeFocusItem();
        const KavloKeysAttached *declared = focused ? declaredOn(focused) : nullptr;
        return declared && declared->keepsReturn();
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

    // The keys that act on the control with the focus, or close the layer it lies in.
    static bool isActionKey(int key)
    {
        return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    }

    // An action key acts once, on the control that had the focus when it went down: its auto-repeats
    // and release are held back once that press moved the focus elsewhere. True when held back.
    bool actsOnce(QQuickWindow *window, QKeyEvent *key)
    {
        if (!isActionKey(key->key()))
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

void trapKeysInLayers()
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

} // namespace

KavloModalAttached::KavloModalAttached(QObject *attachee)
    : QObject(attachee)
    , m_attachee(attachee)
{
    // Installed with the first attached object rather than the first layer: a press that opens the
    // first layer must already be seen going down.
    trapKeysInLayers();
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
    m_openOrder = nextOpenOrder();
    noteFocusBefore(window, layer);
    watchForFirstControl(window);
}

void KavloModalAttached::noteFocusBefore(QQuickWindow *window, QQuickItem *part)
{
    m_openWindow = window;
    m_focusBefore.clear();
    disconnect(m_openerWatch);
    QQuickItem *focused = window->activeFocusItem();
    if (focused && focused->objectName() == QLatin1String("keysInPassing")) {
        // Waiting unheard for this layer or part: it came from what the layer that left them there came from.
        for (const QPointer<QQuickItem> &it : keysPassedFrom().value(window)) {
            if (it)
                m_focusBefore.append(it);
        }
    } else if (focused && focused != window->contentItem() && !KavloModal::holds(part, focused)) {
        for (QQuickItem *it = focused; it && it != window->contentItem(); it = it->parentItem())
            m_focusBefore.append(it);
        // Bindings on `keysCameFrom` learn that it went.
        m_openerWatch = connect(focused, &QObject::destroyed, this, &KavloModalAttached::keysCameFromChanged);
    }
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
            preferred = m_returnFocusTo, before = m_focusBefore] {
            // Shown again meanwhile: nothing to give back.
            if (attached && attached->isShownInPlace())
                return;
            returnKeysAfterPartCloses(window, part, attached ? attached->returnFocusTo() : preferred.data(), before);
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
    m_firstControlWatch = {};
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
    if (!holdsATabStop(layer))
        return;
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
    QQuickItem *layer = KavloModal::frontmostLayerOf(window);
    pending.fromLayer = navigatingFromLayer().remove(window) || (layer && !KavloModal::holds(layer, screen));
}

void KavloModalAttached::receiveKeysAfterRebuild()
{
    QQuickItem *screen = item();
    QQuickWindow *window = screen ? screen->window() : nullptr;
    const auto found = window ? pendingKeys().find(window) : pendingKeys().end();
    if (found == pendingKeys().end() || !found->held || found->screen != screen)
        return;
    found->held = false;
    found->framesLeft = 240;
    found->watch = connect(window, &QQuickWindow::afterAnimating, window, [window] { handKeysToScreen(window); });
    window->update();
}

void KavloModalAttached::receiveKeys(bool toOpenedItem)
{
    QQuickItem *screen = item();
    QQuickWindow *window = screen ? screen->window() : nullptr;
    if (!window)
        return;
    // A screen of the shell being built anew asks in vain: the keys wait for the shell.
    if (const auto held = pendingKeys().constFind(window); held != pendingKeys().cend() && held->held && held->screen
        && held->screen != screen && held->screen->isAncestorOf(screen))
        return;
    PendingKeys &pending = pendingKeys()[window];
    QObject::disconnect(pending.watch);
    // A call still waiting was made for the same navigation (the screen shown, then the item it
    // opened): what it knew of where the navigation came from holds for this one too.
    const bool waiting = !pending.screen.isNull();
    pending.toOpenedItem = toOpenedItem || (waiting && pending.toOpenedItem);
    const bool wasFromLayer = waiting && pending.fromLayer;
    pending.screen = screen;
    pending.framesLeft = 240;
    QQuickItem *layer = KavloModal::frontmostLayerOf(window);
    pending.fromLayer
        = navigatingFromLayer().remove(window) || (layer && !KavloModal::holds(layer, screen)) || wasFromLayer;
    // After each frame's layout, when the screen's lists have built their rows.
    pending.watch = connect(window, &QQuickWindow::afterAnimating, window, [window] { handKeysToScreen(window); });
    window->update();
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
    if (keysGoToNavigatedScreen(window, m_openOrder)) {
        keysPassedFrom()[window] = m_focusBefore;
        keysInPassing(window)->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    QQuickItem *preferred = m_returnFocusTo;
    if (preferred && preferred->window() == window && preferred->isVisible() && preferred->isEnabled()
        && KavloModal::isFrontmost(preferred) && !preferred->hasActiveFocus())
        preferred->forceActiveFocus(Qt::OtherFocusReason);
}

void KavloModalAttached::returnFocusOnClose()
{
    m_isOpen = false;
    // On the next turn: a popup that closes puts the focus on the window's content first, and a
    // layer destroyed with the focus inside leaves it wherever Qt Quick finds a scope for it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window = m_openWindow, order = m_openOrder, preferred = m_returnFocusTo, before = m_focusBefore] {
            returnKeysAfterClose(window, order, preferred, before, 30);
        },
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
    return drawnAbove(a, b);
}

bool KavloModal::changesDataWhenPressed(const QQuickItem *item)
{
    if (!item)
        return false;
    if (item->property("destroys").toBool())
        return true;
    const KavloKeysAttached *declared = declaredOn(item);
    return declared && declared->changesData();
}

KavloKeysAttached *KavloKeys::qmlAttachedProperties(QObject *object)
{
    return new KavloKeysAttached(object);
}

KavloKeysAttached::KavloKeysAttached(QObject *attachee)
    : QObject(attachee)
{
    // What reads the declarations sees every key of the application.
    trapKeysInLayers();
}

void KavloKeysAttached::setKeepsReturn(bool keeps)
{
    if (m_keepsReturn == keeps)
        return;
    m_keepsReturn = keeps;
    emit keepsReturnChanged();
}

void KavloKeysAttached::setChangesData(bool changes)
{
    if (m_changesData == changes)
        return;
    m_changesData = changes;
    emit changesDataChanged();
}

bool KavloKeysAttached::isPlainReturn(QObject *keyEvent) const
{
    if (!keyEvent)
        return false;
    const int key = keyEvent->property("key").toInt();
    const int modifiers = keyEvent->property("modifiers").toInt();
    return (key == Qt::Key_Return || key == Qt::Key_Enter) && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool KavloKeysAttached::holds(QQuickItem *holder, QQuickItem *item) const
{
    return holder && item && KavloModal::holds(holder, item);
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
        if (!front || drawnAbove(candidate, front))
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
