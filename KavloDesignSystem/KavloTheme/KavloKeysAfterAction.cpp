#include "KavloDesignSystem/KavloTheme/KavloKeysAfterAction.h"

#include "KavloDesignSystem/KavloTheme/KavloFocusChain.h"
#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
#include "KavloDesignSystem/KavloTheme/KavloKeys.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/KavloTheme/KavloWindowKeys.h"

#include <algorithm>

namespace kavlo {

using namespace keys;

NotedControl::NotedControl(QQuickItem *item)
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

bool NotedControl::standsAsNoted() const
{
    return control && actsOnOf(control) == actsOn;
}

QQuickItem *NotedControl::fallBack() const
{
    const KavloKeysAttached *declared = KavloKeys::declaredOn(control);
    QQuickItem *declaredNow = declared ? declared->fallBackTo() : fallBackTo.data();
    // Declared as the stop before this one (a toast's, which follows the page's tab chain), it may be a
    // Delete: the keys go on to the stop before that.
    if (takesKeys(declaredNow, false))
        declaredNow = passOverTakingAway(scopeOf(declaredNow), declaredNow, false);
    return takesKeys(declaredNow, false) ? declaredNow : nullptr;
}

QQuickItem *NotedControl::landingIn(QQuickItem *scope) const
{
    // A control that still stands declares it as it is now (the row of the project its editor turned
    // to).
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

QQuickItem *NotedControl::builtAnewIn(QQuickItem *scope) const
{
    if (objectName.isEmpty() || name.isEmpty())
        return nullptr;
    return findShownIn(scope, [&](QQuickItem *item) {
        return item != scope && item != control && item->objectName() == objectName && accessibleNameOf(item) == name
            && actsOnOf(item) == actsOn && !KavloKeys::takesAwayOn(item) && takesKeys(item);
    });
}

QQuickItem *NotedControl::nearestStopIn(QQuickItem *holder, QPointF place) const
{
    QQuickItem *nearest = nullptr;
    qreal best = 0;
    qreal bestArea = 0;
    findShownIn(holder, [&](QQuickItem *item) {
        if (item == holder || item == control || !item->activeFocusOnTab() || KavloModal::changesDataWhenPressed(item)
            || !takesKeys(item))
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

KeysKeeper::KeysKeeper(QQuickWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeysKeeper::noteFocus);
    connect(window, &QQuickWindow::afterAnimating, this, &KeysKeeper::afterFrame);
    // The window's children (a loader and the items it holds) go after it has stopped being a
    // window, and tell so as they go: nothing is looked at from then on.
    connect(window, &QObject::destroyed, this, [this] { m_windowGone = true; });
    noteFocus();
}

std::pair<QString, QString> KeysKeeper::lastControlIn(const QQuickItem *part) const
{
    const bool inside = std::any_of(m_noted.holders.cbegin(), m_noted.holders.cend(),
        [&](const QPointer<QQuickItem> &holder) { return holder && holder == part; });
    return inside ? std::pair(m_noted.objectName, m_noted.name) : std::pair(QString(), QString());
}

bool KeysKeeper::restsOnAVisibleStop(const QQuickItem *focused) const
{
    // Made this turn, or fading in, a control that shows counts: the frame lays it out and draws it.
    const QQuickItem *stop = stopHolding(m_window, const_cast<QQuickItem *>(focused));
    return stop && stop->isVisible() && stop->isEnabled() && stop->window() == m_window;
}

QQuickItem *KeysKeeper::keysHolder() const
{
    QQuickItem *focused = m_window->activeFocusItem();
    QQuickItem *stop = stopHolding(m_window, focused);
    return stop ? stop : focused;
}

void KeysKeeper::inputArrives()
{
    if (m_windowGone)
        return;
    if (m_moveDueIn >= 0)
        moveKeys();
    m_interim.clear();
}

bool KeysKeeper::keysAreLost() const
{
    return m_lost && !m_windowGone && !restsOnAShownControl(m_window, keysHolder());
}

void KeysKeeper::noteFocus()
{
    if (m_windowGone)
        return;
    QQuickItem *focused = keysHolder();
    if (!restsOnAVisibleStop(focused)) {
        if (m_hasControl && !handOverAsDeclared())
            moveKeysSoon();
        return;
    }
    m_lost = false;
    // Put on a control made this turn, which the frame lays out yet: no move is due, and it is noted
    // once it shows.
    if (!restsOnAShownControl(m_window, focused)) {
        m_moveDueIn = -1;
        m_window->update();
        return;
    }
    // Moved by someone else (the user, a layer, a navigation): the move due is no longer this one's.
    m_moveDueIn = -1;
    if (focused != m_interim.data())
        m_interim.clear();
    if (focused != m_noted.control) {
        for (const QMetaObject::Connection &going : std::as_const(m_going))
            disconnect(going);
        const auto going = [this] {
            // Only while the keys are still on it: moved on meanwhile (to a control not laid out yet,
            // not noted yet), they stay.
            if (!m_windowGone && m_hasControl && !m_noted.control.isNull() && keysHolder() == m_noted.control.data()
                && !handOverAsDeclared() && !isShownChain(m_noted.control))
                moveKeysSoon();
        };
        m_going = { connect(focused, &QQuickItem::visibleChanged, this, going),
            connect(focused, &QQuickItem::parentChanged, this, going) };
    }
    m_noted = NotedControl(focused);
    m_layer = KavloModal::frontmostLayerOf(m_window);
    m_hadLayer = !m_layer.isNull();
    m_hasControl = true;
}

void KeysKeeper::afterFrame()
{
    if (m_windowGone)
        return;
    if (m_interim) {
        // Landed in passing: on to the control built anew as soon as it stands.
        if (keysHolder() != m_interim.data() || !m_interimScope) {
            m_interim.clear();
        } else if (QQuickItem *anew = m_awaitedAnew.builtAnewIn(m_interimScope)) {
            m_interim.clear();
            land(anew);
        }
    }
    QQuickItem *focused = keysHolder();
    // On a control made a turn ago, laid out now: noted from now on.
    if (m_moveDueIn < 0 && focused && focused != m_noted.control && restsOnAShownControl(m_window, focused)
        && focused->isEnabled()) {
        noteFocus();
        return;
    }
    if (!m_hasControl || m_moveDueIn >= 0)
        return;
    const bool turned = focused && focused == m_noted.control && !m_noted.standsAsNoted();
    if (!turned && restsOnAShownControl(m_window, focused) && focused->isEnabled()) {
        // Where it stands now and its name now: a scroll moves it, a change renames it.
        if (focused == m_noted.control)
            m_noted = NotedControl(focused);
        return;
    }
    // Moved off a control that still shows (a click on the page's background), or onto another that
    // is still to be drawn (made this turn, fading in): left alone.
    if (!turned
        && ((m_noted.control && isShownChain(m_noted.control) && m_noted.control->isEnabled())
            || (focused != m_noted.control.data() && restsOnAVisibleStop(focused))))
        return;
    moveKeysSoon();
}

void KeysKeeper::moveKeysSoon()
{
    if (m_moveDueIn >= 0)
        return;
    m_moveDueIn = 2;
    stepTowardsMove(++m_moveCount);
}

void KeysKeeper::stepTowardsMove(quint64 move)
{
    QMetaObject::invokeMethod(
        this,
        [this, move] {
            // Made already (a key came), or no longer due.
            if (move != m_moveCount || m_moveDueIn < 0 || m_windowGone)
                return;
            if (--m_moveDueIn > 0)
                stepTowardsMove(move);
            else
                moveKeys();
        },
        Qt::QueuedConnection);
}

void KeysKeeper::moveKeys()
{
    m_moveDueIn = -1;
    if (!m_hasControl || m_windowGone)
        return;
    QQuickItem *focused = keysHolder();
    const bool turned = focused && focused == m_noted.control && !m_noted.standsAsNoted();
    // Handed on meanwhile (to a control made meanwhile too), or the control shows again as it was.
    if (!turned && restsOnAVisibleStop(focused))
        return;
    // Moved off a control that still shows (a click on the page's background, a popup's own field):
    // left alone.
    if (!turned && m_noted.control && isShownChain(m_noted.control) && m_noted.control->isEnabled())
        return;
    // A layer opened or closed, or a navigation is under way: those hand the keys on themselves.
    QQuickItem *layer = KavloModal::frontmostLayerOf(m_window);
    const KavloWindowKeys *state = KavloWindowKeys::find(m_window);
    if (layer != m_layer.data() || (m_hadLayer && m_layer.isNull())
        || (state && (state->pending || state->navigatingFromLayer || state->keysWaitInPassing()))) {
        m_hasControl = false;
        return;
    }
    m_hasControl = false;
    QQuickItem *scope = layer ? layer : m_window->contentItem();
    QQuickItem *next = m_noted.landingIn(scope);
    if (!next) {
        m_lost = true;
        return;
    }
    const NotedControl gone = m_noted;
    land(next);
    // Not yet the control built anew, which may still come: the keys move on to it then.
    if (!gone.objectName.isEmpty() && !gone.name.isEmpty() && next != gone.fallBack()
        && (next->objectName() != gone.objectName || accessibleNameOf(next) != gone.name)) {
        m_awaitedAnew = gone;
        m_interim = next;
        m_interimScope = scope;
    }
}

void KeysKeeper::land(QQuickItem *stop)
{
    stop->forceActiveFocus(Qt::OtherFocusReason);
    KavloFocusVisibility::instance()->followLastPress();
}

bool KeysKeeper::handOverAsDeclared()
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
    m_moveDueIn = -1;
    land(fallBack);
    return true;
}

} // namespace kavlo
