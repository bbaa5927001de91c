// The window's input filter: every key and press of the application is seen here before a window
// hands it to an item (see `KavloModal`).

#include "KavloDesignSystem/KavloTheme/KavloFocusChain.h"
#include "KavloDesignSystem/KavloTheme/KavloKeys.h"
#include "KavloDesignSystem/KavloTheme/KavloKeysAfterAction.h"
#include "KavloDesignSystem/KavloTheme/KavloLayerRegistry.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/KavloTheme/KavloWindowKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTouchEvent>

#include <algorithm>
#include <optional>

namespace kavlo {

using namespace keys;

namespace {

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

// The window's input filter. Holds the keyboard and the pointer inside the frontmost layer of a window (see
// KavloModal). It sees every key before the window hands it to an item, so neither Qt Quick's own tab chain (which runs
// through the whole window unless a popup fences it) nor a control that keeps Tab for itself can take
// the focus out of the layer; and every press, so nothing beneath the layer takes it.
class KavloInputFilter final : public QObject {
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
                KavloWindowKeys::of(qobject_cast<QQuickWindow *>(watched));
            if (startsAPointerAction(event)) {
                auto *pointed = qobject_cast<QQuickWindow *>(watched);
                if (KavloWindowKeys *state = KavloWindowKeys::find(pointed); state && event->type() != QEvent::Wheel)
                    state->inputArrives();
                return pointed && deliverAbove(pointed, event);
            }
            if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
                window = qobject_cast<QQuickWindow *>(watched);
        }
        if (!window)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (type != QEvent::KeyRelease) {
            if (KavloWindowKeys *state = KavloWindowKeys::find(window)) {
                // A key acts where the keys rest once every move due has been made; while they went
                // with their control and rest nowhere, its press is nobody's.
                state->inputArrives();
                if (state->keeper()->keysAreLost() && isPlainPress(key)) {
                    key->accept();
                    return true;
                }
            }
        }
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
            QQuickItem *first = firstLandingIn(layer);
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

    // A plain Return, Enter or Space: the keys that press the control that holds them.
    static bool isPlainPress(const QKeyEvent *key)
    {
        return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }

    // A plain Return, Enter or Space the control with the keys declares its own (`keepsReturn`): no
    // shortcut takes it before the control does.
    static bool keptByItsControl(QQuickWindow *window, const QKeyEvent *key)
    {
        return isPlainPress(key) && KavloKeys::keepsReturnOn(window->activeFocusItem());
    }

    // A command key of something a layer now covers (the menu bar's) waits with its command.
    static bool isHeldBackCommand(QQuickWindow *window, const QKeyEvent *key)
    {
        if (!KavloModal::frontmostLayerOf(window))
            return false;
        return std::any_of(
            allModalAttached().cbegin(), allModalAttached().cend(), [&](const KavloModalAttached *attached) {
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
    QCoreApplication::instance()->installEventFilter(new KavloInputFilter(QCoreApplication::instance()));
    // Windows shown before the first attached object was made get their keeper too.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QWindow *window : QGuiApplication::allWindows())
            KavloWindowKeys::of(qobject_cast<QQuickWindow *>(window));
    }
}

} // namespace kavlo
