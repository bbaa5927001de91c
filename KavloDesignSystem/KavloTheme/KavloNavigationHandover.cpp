// The keys handed to a screen after a navigation, or once it stands built anew (see
// `KavloModalAttached::receiveKeysAfterNavigation` and `holdKeysForRebuild`).

#include "KavloDesignSystem/KavloTheme/KavloFocusChain.h"
#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
#include "KavloDesignSystem/KavloTheme/KavloKeysAfterAction.h"
#include "KavloDesignSystem/KavloTheme/KavloLayerRegistry.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/KavloTheme/KavloWindowKeys.h"

#include <tuple>

namespace kavlo {

using namespace keys;

namespace {

// Whether the navigation that shows `screen` comes from a layer: a control of one said so, or one lies
// over the screen.
bool navigationComesFromLayer(KavloWindowKeys *state, const QQuickItem *screen)
{
    const QQuickItem *layer = KavloModal::frontmostLayerOf(state->window());
    const bool said = std::exchange(state->navigatingFromLayer, false);
    return said || (layer && !KavloModal::holds(layer, screen));
}

void handKeysToScreen(KavloWindowKeys *state)
{
    if (!state->pending)
        return;
    QQuickWindow *window = state->window();
    PendingKeys &pending = *state->pending;
    if (pending.held)
        return;
    QQuickItem *screen = pending.screen;
    if (!screen || screen->window() != window) {
        state->stopWaiting();
        return;
    }
    // A layer over the screen keeps the keys until it closes.
    if (QQuickItem *layer = KavloModal::frontmostLayerOf(window); layer && !KavloModal::holds(layer, screen))
        return;
    if (!isShownChain(screen) || !holdsATabStop(screen)) {
        if (--pending.framesLeft < 0)
            state->stopWaiting();
        else
            window->update();
        return;
    }
    QQuickItem *focused = window->activeFocusItem();
    const bool keysRest = restsOnAShownControl(window, focused);
    const bool restInside = keysRest && KavloModal::holds(screen, focused);
    const PendingKeys asked = pending;
    state->stopWaiting();
    if (asked.fromLayer)
        state->keysHandedOverPast = lastLayerOpening();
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
    if (QQuickItem *target = taken.toBool() ? nullptr : anew ? anew : firstLandingIn(screen))
        target->forceActiveFocus(Qt::OtherFocusReason);
    // Moved by code: the ring shows when the user works with the keys.
    KavloFocusVisibility::instance()->followLastPress();
}

// After each frame's layout, when the screen's lists have built their rows, the waiting screen is offered
// the keys.
void offerKeysToScreen(KavloWindowKeys *state)
{
    QQuickWindow *window = state->window();
    state->pending->framesLeft = 240;
    state->pending->watch
        = QObject::connect(window, &QQuickWindow::afterAnimating, state, [state] { handKeysToScreen(state); });
    window->update();
}

} // namespace

bool keys::keysGoToNavigatedScreen(QQuickWindow *window, quint64 order)
{
    const KavloWindowKeys *state = KavloWindowKeys::find(window);
    if (!state)
        return false;
    const PendingKeys *waiting = state->screenWaiting();
    return state->navigatingFromLayer || (waiting && waiting->fromLayer) || state->keysHandedOverPast >= order;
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
    KavloWindowKeys *state = KavloWindowKeys::of(screen ? screen->window() : nullptr);
    if (!state)
        return;
    state->stopWaiting();
    PendingKeys &pending = state->pending.emplace();
    pending.screen = screen;
    pending.held = true;
    pending.rebuilt = true;
    std::tie(pending.controlName, pending.controlReadAs) = state->keeper()->lastControlIn(screen);
    pending.fromLayer = navigationComesFromLayer(state, screen);
}

void KavloModalAttached::receiveKeysAfterRebuild()
{
    QQuickItem *screen = item();
    KavloWindowKeys *state = KavloWindowKeys::find(screen ? screen->window() : nullptr);
    if (!state || !state->pending || !state->pending->held || state->pending->screen != screen)
        return;
    state->pending->held = false;
    offerKeysToScreen(state);
}

void KavloModalAttached::receiveKeys(bool toOpenedItem)
{
    QQuickItem *screen = item();
    KavloWindowKeys *state = KavloWindowKeys::of(screen ? screen->window() : nullptr);
    if (!state)
        return;
    // A screen of the shell being built anew asks in vain: the keys wait for the shell.
    if (const PendingKeys *held = state->screenWaiting();
        held && held->held && held->screen != screen && held->screen->isAncestorOf(screen))
        return;
    if (!state->pending)
        state->pending.emplace();
    PendingKeys &pending = *state->pending;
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
    pending.fromLayer = navigationComesFromLayer(state, screen) || wasFromLayer;
    offerKeysToScreen(state);
}

void KavloModalAttached::passKeysToNavigation()
{
    if (QQuickItem *control = item(); control && control->window())
        KavloWindowKeys::of(control->window())->navigatingFromLayer = true;
}

} // namespace kavlo
