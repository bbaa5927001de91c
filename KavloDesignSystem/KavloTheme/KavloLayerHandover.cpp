// The keys as a layer opens and closes, and as a part shown in place closes: its first control takes
// them, and they go back to where they came from (see `KavloModalAttached::returnFocusTo`).

#include "KavloDesignSystem/KavloTheme/KavloFocusChain.h"
#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
#include "KavloDesignSystem/KavloTheme/KavloKeysAfterAction.h"
#include "KavloDesignSystem/KavloTheme/KavloLayerRegistry.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/KavloTheme/KavloWindowKeys.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QtQml/qqml.h>

#include <algorithm>

namespace kavlo {

using namespace keys;

namespace {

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

bool keysWaitInPassingIn(const QQuickWindow *window)
{
    const KavloWindowKeys *state = KavloWindowKeys::find(window);
    return state && state->keysWaitInPassing();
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
            target = firstLandingIn(candidate);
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
        if (keysWaitInPassingIn(window)) {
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
                    if (window && keysWaitInPassingIn(window))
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
        KavloWindowKeys *state = KavloWindowKeys::of(window);
        if (state->screenWaiting() || state->keysHandedOverPast >= order) {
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
        state->navigatingFromLayer = false;
    }
    QQuickItem *focused = window->activeFocusItem();
    // A layer opened after this one (one it gave way to, or opened on its way out) keeps the focus it
    // took.
    const QList<KavloModalAttached *> &attachedAll = allModalAttached();
    if (focused && std::any_of(attachedAll.cbegin(), attachedAll.cend(), [&](const KavloModalAttached *attached) {
            const QQuickItem *layer = attached->item();
            return attached->isOpenSince(order) && layer && KavloModal::holds(layer, focused);
        }))
        return;
    if (keysWaitInPassingIn(window) && isBusy(before.value(0)))
        giveKeysBackOnceDone(window, preferred, before, actsOn);
    else
        giveKeysBack(window, preferred, before, actsOn);
}

// Gives the keys back as a part shown in place closes (see `inPlace`), when they went with it: they
// lie inside it, or on nothing shown. A navigation under way leaves them to the screen it shows.
void returnKeysAfterPartCloses(QPointer<QQuickWindow> window, QPointer<QQuickItem> part, QPointer<QQuickItem> preferred,
    QList<QPointer<QQuickItem>> before, QVariant actsOn)
{
    if (!window)
        return;
    if (const KavloWindowKeys *state = KavloWindowKeys::find(window);
        state && (state->navigatingFromLayer || state->screenWaiting()))
        return;
    QQuickItem *focused = window->activeFocusItem();
    const bool onAShownControl = restsOnAShownControl(window, focused) && focused->isEnabled();
    // Moved on by the user (a click elsewhere, Tab out of the part) or taken by a layer: they stay.
    if (onAShownControl && !(part && KavloModal::holds(part, focused)))
        return;
    giveKeysBack(window, preferred, before, actsOn);
}

} // namespace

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
    m_openOrder = countLayerOpening();
    noteFocusBefore(window, layer);
    watchForFirstControl(window);
}

void KavloModalAttached::noteFocusBefore(QQuickWindow *window, QQuickItem *part)
{
    m_openWindow = window;
    m_focusBefore.clear();
    disconnect(m_openerWatch);
    QQuickItem *focused = window->activeFocusItem();
    if (KavloWindowKeys *state = KavloWindowKeys::find(window); state && state->keysWaitInPassing()) {
        // Waiting unheard for this layer or part: it came from what the layer that left them there came from.
        m_focusBefore = state->keysPassedFrom;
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
    QQuickItem *first = firstLandingIn(layer);
    if (!first)
        first = KavloModal::nextTabStopIn(layer, nullptr, true);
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
        KavloWindowKeys *state = KavloWindowKeys::of(window);
        state->keysPassedFrom = m_focusBefore;
        state->keysInPassing()->forceActiveFocus(Qt::OtherFocusReason);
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

} // namespace kavlo
