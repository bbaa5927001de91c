#pragma once
//! Which in-window overlay is in front, so keys, shortcuts and tooltips reach it and not the page
//! (or a lower overlay) beneath.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;
class QQuickWindow;

namespace kavlo {

//! The attached object of `KavloModal`: `layer` marks its item as an overlay layer while true,
//! `inPlace` as a part of the page shown in place (an inline editor, a thread beside its
//! conversation), and `frontmost` says whether its item (for a non-item, the nearest item that owns
//! it) belongs to the frontmost layer of its window, or to the page while no layer is open there.
class KavloModalAttached final : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool layer READ isLayer WRITE setLayer NOTIFY layerChanged)
    //! While true, the item is a part of the page shown in place of, or beside, what opened it. Unlike a
    //! layer it holds neither keys nor pointer, and takes no keys as it shows (its view hands them
    //! where it wants them). When it turns false with the keys inside it, or resting on nothing shown
    //! (what held them was hidden or destroyed with the part), they go back as a closing layer gives
    //! them back (see `returnFocusTo`), with the ring when the user works with the keys; keys the
    //! user moved elsewhere meanwhile stay where they are. A part that leaves its window goes with its
    //! page, and gives nothing back. Ignored while `layer` is true.
    Q_PROPERTY(bool inPlace READ isInPlace WRITE setInPlace NOTIFY inPlaceChanged)
    Q_PROPERTY(bool frontmost READ isFrontmost NOTIFY frontmostChanged)
    //! Where the focus goes when this layer closes (or this part shown in place closes); while null (or
    //! gone, hidden or beneath another layer), the control that had the focus when the layer opened,
    //! or failing that the first tab stop of the nearest part of the page that held it and is still
    //! shown. Read as the keys go back, so a binding may follow what changed as the part closed.
    Q_PROPERTY(QQuickItem *returnFocusTo READ returnFocusTo WRITE setReturnFocusTo NOTIFY returnFocusToChanged)
    //! The control that had the keys when this layer last opened or this part last showed (null when
    //! none, or gone): the one they go back to unless `returnFocusTo` names another.
    Q_PROPERTY(QQuickItem *keysCameFrom READ keysCameFrom NOTIFY keysCameFromChanged)
    //! The key sequences of commands declared on this item (a menu bar's shortcuts and mnemonics,
    //! "Ctrl+K", "Alt+F"). While a layer lies over the item the commands wait, and their keys are held
    //! back with them: they reach no control in the layer, where a field would type the letter or
    //! edit with the chord.
    Q_PROPERTY(QStringList commandKeys READ commandKeys WRITE setCommandKeys NOTIFY commandKeysChanged)

public:
    explicit KavloModalAttached(QObject *attachee);
    ~KavloModalAttached() override;

    [[nodiscard]] bool isLayer() const { return m_isLayer; }
    void setLayer(bool isLayer);
    [[nodiscard]] bool isInPlace() const { return m_isInPlace; }
    void setInPlace(bool inPlace);
    [[nodiscard]] bool isFrontmost() const;
    [[nodiscard]] QQuickItem *returnFocusTo() const { return m_returnFocusTo; }
    [[nodiscard]] QQuickItem *keysCameFrom() const;
    void setReturnFocusTo(QQuickItem *item);
    [[nodiscard]] QStringList commandKeys() const { return m_commandKeys; }
    void setCommandKeys(const QStringList &keys);

    //! The item this attached object speaks for (null while it has none).
    [[nodiscard]] QQuickItem *item() const;
    //! Works `frontmost` out again and notifies when it changed.
    void refresh();
    //! Whether `key` is one of `commandKeys`, held back because a layer lies over this item.
    [[nodiscard]] bool holdsBack(const QKeyEvent *key) const;
    //! Whether this layer is open and was opened after the layer `order` counts.
    [[nodiscard]] bool isOpenSince(quint64 order) const { return m_isLayer && m_isOpen && m_openOrder > order; }
    //! Whether this part is shown in place now (see `inPlace`).
    [[nodiscard]] bool isShownInPlace() const { return m_isShownInPlace; }

    //! A screen shown in place of another (`item`, just made) takes the keys once it is laid out and no
    //! layer lies over it: its `takeKeys()`, when it has one that answers true, puts them on the item it
    //! opened; otherwise its first tab stop takes them, with the ring when the user works with the keys.
    //! Keys resting on a control still shown (the sidebar row that chose the screen) stay there, unless
    //! the navigation came from a layer (a search result, a notification): the layer then hands them to
    //! the new screen as it closes, rather than back to what opened it. A later call replaces an earlier
    //! one of the same window.
    Q_INVOKABLE void receiveKeysAfterNavigation();
    //! Like `receiveKeysAfterNavigation`, for a navigation that opened an item chosen away from the
    //! screen's own controls (a notification of the desktop or the popover, a search result, a
    //! link): the keys go to that item through the screen's `takeKeys()` wherever they rest, also
    //! on a control still shown or on the screen itself (the screen may already be shown, on another
    //! item). A screen that cannot place them on an item leaves keys resting on it where they are.
    Q_INVOKABLE void receiveKeysForOpenedItem();
    //! Called by a layer's control whose action navigates (a search result, a notification) before it
    //! acts: the layers closing now leave the keys to the screen the navigation shows, however soon
    //! after it asks for them, rather than handing them back to their openers.
    Q_INVOKABLE void passKeysToNavigation();
    //! Called as this item (a screen) starts to be built anew, what it held gone (the workspace's shell
    //! replaced while the model loads it again): the keys wait, heard nowhere, for
    //! `receiveKeysAfterRebuild`, and no screen inside this one takes them meanwhile; a layer closing
    //! meanwhile leaves them to it too. A navigation of this item itself (a gate shown in its place)
    //! ends the wait.
    Q_INVOKABLE void holdKeysForRebuild();
    //! Called once this item stands built anew after `holdKeysForRebuild`: once laid out, the keys go to
    //! the control they last rested on in it, built anew (of the same object name and accessible name:
    //! Save), else to its first stop; keys the user put on one of its controls meanwhile stay there.
    Q_INVOKABLE void receiveKeysAfterRebuild();

signals:
    void layerChanged();
    void inPlaceChanged();
    void frontmostChanged();
    void returnFocusToChanged();
    void keysCameFromChanged();
    void commandKeysChanged();

private:
    void receiveKeys(bool toOpenedItem);
    void watchItem();
    //! Notes the layer opening (where the focus was) or closing (the focus goes back there).
    void updateOpen();
    void returnFocusOnClose();
    //! As the layer closes, before a popup gives the keys back to whatever had them when it opened (Qt
    //! Quick's own restoring, which comes before the layer hears that it closed): where they are to go
    //! elsewhere (`returnFocusTo`, or the screen a navigation from the layer shows), they go now, or
    //! wait unheard for the navigation, rather than pass through that control on their way, which a
    //! reader would hear.
    void handKeysOnAsItCloses();
    //! Notes the part showing in place (where the focus was) or closing (the focus goes back there
    //! when it went with the part).
    void updateShownInPlace();
    //! Notes the control that has the focus in `window` now, and its ancestors, unless it lies in `part`.
    void noteFocusBefore(QQuickWindow *window, QQuickItem *part);
    //! Until a control of the open layer holds the keys, gives them to its first tab stop as soon as
    //! one is laid out (checked once per frame, after the frame's layout).
    void watchForFirstControl(QQuickWindow *window);
    void stopWatchingForFirstControl();
    void focusFirstControl();
    //! Forgets which of its controls had the focus last time, so the next opening starts at the first.
    void forgetFocusInside();

    QObject *m_attachee = nullptr;
    QPointer<QQuickItem> m_watched;
    bool m_isLayer = false;
    mutable bool m_lastFrontmost = true;
    bool m_isInPlace = false;
    bool m_isShownInPlace = false;
    QPointer<QQuickItem> m_returnFocusTo;
    QStringList m_commandKeys;
    QList<QKeySequence> m_commandSequences;
    // While the layer is open (or the part shown in place): its window, when it opened among the
    // layers, and the control that had the focus then followed by that control's ancestors.
    bool m_isOpen = false;
    quint64 m_openOrder = 0;
    QPointer<QQuickWindow> m_openWindow;
    QList<QPointer<QQuickItem>> m_focusBefore;
    //! What the control that had the keys as it opened acts on (`KavloKeys.actsOn`) then.
    QVariant m_openerActsOn;
    QMetaObject::Connection m_firstControlWatch;
    QMetaObject::Connection m_openerWatch;
};

// Keys pressed while an overlay is open must reach that overlay only. Window-wide `Shortcut`s and
// the `Keys` of a page do not know about overlays that are plain items, so the page's and the
// overlays' shortcuts ask `KavloModal.frontmost`. The frontmost layer is the one drawn last: the
// order on screen decides, not the order of opening, so keys go where the eye is.
//
// While a layer is open the keyboard is held inside it, whatever the layer is made of (a plain item
// over the page or a popup): Tab and Shift+Tab cycle through the tab stops of the frontmost layer
// only, and a key pressed while the focus sits outside it (the layer just opened, or what had the
// focus went away) first moves the focus to the layer's first tab stop, so it can never act on the
// page or a layer beneath. A layer that opens gives the keys to its first control, each time it
// opens, unless its own code put them on one of its controls; a list's rows count as soon as the
// frame's layout has built them, which may be after the layer has shown. Likewise a press, double
// click, touch or wheel turn over the window while a layer is open reaches the frontmost layer (and
// what lies over it) only: no item or pointer handler beneath takes it, a grab of its point or the
// focus. When the layer closes, the focus goes back to the control that had it when the layer opened
// (see `returnFocusTo`).
//
// A part shown in place (`inPlace`: an inline editor in place of what it edits, a thread beside its
// conversation) is no layer: the keys move freely in and out of it. Closing it hides or destroys
// whatever in it had the keys, and Qt Quick leaves them there, on a control no one sees; so it gives
// them back the way a layer does, but only when they went with it.
//
// In every window, open layers or not, a press of Space, Return, Enter or Escape acts once, on the
// control that had the focus when the key went down: when that press moved the focus (it closed a
// layer, opened one, or took its control away), the key's auto-repeats and its release are held
// back, so they never act on the control the focus moved to (a picker opens its list on the release
// of Space; a button acts on each repeat). (Not final: the QML type registration derives from it.)
class KavloModal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("KavloModal only offers attached properties.")
    // Named with its namespace: the type description must name the attached type as the registry does.
    QML_ATTACHED(kavlo::KavloModalAttached)

public:
    static KavloModalAttached *qmlAttachedProperties(QObject *object);

    //! The frontmost visible layer in `item`'s window, or null while none is open there.
    [[nodiscard]] static QQuickItem *frontmostLayer(const QQuickItem *item);
    //! True when `item` may take keys: it lies in the frontmost layer, or no layer is open.
    [[nodiscard]] static bool isFrontmost(const QQuickItem *item);
    //! The frontmost visible layer of `window`, or null while none is open there.
    [[nodiscard]] static QQuickItem *frontmostLayerOf(const QQuickWindow *window);
    //! The item Tab (`forward`) or Shift+Tab moves the focus to from `from` without leaving `layer`:
    //! the next (previous) tab stop inside it, wrapping round at its ends. From an item outside the
    //! layer, its first (last) tab stop. Null when the layer holds none.
    [[nodiscard]] static QQuickItem *nextTabStopIn(QQuickItem *layer, QQuickItem *from, bool forward);
    //! True when `item` belongs to `layer`: it lies inside it, or in a popup a control inside it
    //! opened (a picker's list, a date field's calendar), which Qt Quick puts on the window's
    //! overlay rather than under the control.
    [[nodiscard]] static bool holds(const QQuickItem *layer, const QQuickItem *item);
    //! True when `a` is drawn after (over) `b` in their window: siblings paint by z, then in the
    //! order of their parent's children. An item is never drawn over what it holds.
    [[nodiscard]] static bool isDrawnAbove(QQuickItem *a, QQuickItem *b);
    //! True when a press of `item` changes data: it declares `KavloKeys.changesData`, or `takesAway`.
    [[nodiscard]] static bool changesDataWhenPressed(const QQuickItem *item);
    //! Starts watching every key and press of the application, once (the first attached object does).
    static void watchTheKeys();
};

} // namespace kavlo
