#pragma once
//! Whether the focus the window shows was put there by the keyboard, so that a control draws its focus
//! ring after Tab and not after a click; and the scrolling that brings a control the keys reach into
//! view.

#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;
class QQuickItem;
class QQuickWindow;

namespace kavlo {

class KavloScrollAnchor;

//! One axis of a scrolling area, and the stretch of its content to be seen along it, all in the
//! content's coordinates (where the seen part starts at `offset`).
struct RevealAxis {
    //! The area's scroll offset (`contentY` or `contentX`) and the length of its viewport.
    double offset = 0;
    double viewport = 0;
    //! How much of the viewport, from its start and from its end, lies under something drawn over
    //! it (a header or a footer): content there is not seen.
    double coveredBefore = 0;
    double coveredAfter = 0;
    //! The offsets the area can take.
    double minimum = 0;
    double maximum = 0;
    //! The stretch to show, and the room to leave before and after it where there is room.
    double start = 0;
    double end = 0;
    double marginBefore = 0;
    double marginAfter = 0;
};

//! The singleton `KavloFocusVisibility`. A focus ring answers to `activeFocus && fromKeyboard`:
//! Qt Quick items before 6.7 do not say why they got the focus, so this object reads the reason of
//! every focus change in the process. Tab, Backtab and a shortcut's mnemonic show the ring; a click
//! hides it. A focus moved by code (an overlay focusing its first field, a list following the
//! arrows) keeps to how the user last worked: after a key press it shows, after a pointer press it
//! does not. A move of the keys within the control that holds them (an arrow, Home, End, Page Up or
//! Page Down) shows it too, though the focus stays where it was. A window that comes back to the
//! front, a popup and the menu bar leave it as it was.
//!
//! Nothing moves under the pointer. A layout change the keys caused (an action from the keys adds an
//! entry above the control that holds them) keeps the ring in view; one the pointer caused, or that
//! comes on its own while the user works with the pointer (a toast, data arriving), keeps the content
//! under the pointer where it was (`KavloScrollAnchor`) and scrolls to no ring. Which one leads is the
//! user's last input: a key (or a move of the focus by Tab, Backtab or a mnemonic), against a press
//! of a pointer's button, a turn of the wheel or a move of the pointer.
class KavloFocusVisibility : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool fromKeyboard READ fromKeyboard NOTIFY fromKeyboardChanged)
    Q_PROPERTY(bool keysLead READ keysLead NOTIFY keysLeadChanged)

public:
    //! The process-wide instance, watching the application's events from its creation.
    static KavloFocusVisibility *instance();
    //! Called by the QML engine; hands out `instance()` without giving the engine ownership.
    static KavloFocusVisibility *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool fromKeyboard() const { return m_fromKeyboard; }
    //! Whether the user works with the keys now (see above): layout changes then keep the ring in view.
    [[nodiscard]] bool keysLead() const { return m_keysLead; }

    //! Where the pointer stands over `window` (in its scene), while it does.
    [[nodiscard]] std::optional<QPointF> pointerPlace(const QQuickWindow *window) const;

    //! The focus was put back where it was by code (a layer closed): the ring follows how the user
    //! last worked, as after any focus moved by code, also when the focus had already landed there.
    void followLastPress();

    //! What a focus change with `reason` makes of the ring, given whether it showed before and whether
    //! the user's last press was a key.
    [[nodiscard]] static bool afterFocusChange(Qt::FocusReason reason, bool shownBefore, bool lastPressWasKey);

    //! Scrolls every scrolling area that holds `ring`, innermost first and along both axes, just far
    //! enough that the ring and `control` (the whole control it marks: a field with its label above
    //! and its help line below) are seen: not beyond the area's edges, nor under a header, footer or
    //! side panel drawn over the area. Room is left above for the small label a field carries over
    //! it. A control taller than what is seen shows its top.
    Q_INVOKABLE void reveal(QQuickItem *ring, QQuickItem *control) const;
    //! `reveal` once more after the next frame has laid out the window: a control made with the keys
    //! on it (a line just added) stands where its column puts it only then.
    Q_INVOKABLE void revealAfterLayout(QQuickItem *ring, QQuickItem *control);
    //! While `ring` shows, `revealAfterLayout` each time what a scrolling area around it holds grows or
    //! shrinks while the keys lead (an entry added above the control pushes it down, past the area's
    //! edge): the ring stays drawn whole inside the area, as after the action that moved it. A change
    //! while the pointer leads scrolls to no ring: the content under the pointer stays where it was.
    //! Lists that place their own rows (a list view's, which keep the reader's place) are left to
    //! themselves. One ring at a time: the ring shown last.
    Q_INVOKABLE void keepInView(QQuickItem *ring, QQuickItem *control);
    //! The offset that shows the axis's stretch (unchanged when it is seen already), kept within the
    //! area's offsets.
    [[nodiscard]] static double revealedOffset(const RevealAxis &axis);
    //! The room `reveal` leaves above a control: its margin and a caption line of label over it.
    [[nodiscard]] static double labelRoom();

signals:
    void fromKeyboardChanged();
    void keysLeadChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KavloFocusVisibility();
    void setFromKeyboard(bool fromKeyboard);
    void setKeysLead(bool keysLead);
    //! The pointer's place over a window from a pointer event sent to it, or none as it leaves.
    void followPointer(QObject *watched, QEvent *event);

    bool m_fromKeyboard = false;
    bool m_lastPressWasKey = false;
    bool m_keysLead = false;
    KavloScrollAnchor *m_anchor = nullptr;
    //! Where the pointer last stood over a window, and the window while it stands there.
    std::optional<QPointF> m_pointerPlace;
    QPointer<QQuickWindow> m_pointerWindow;
    //! The areas `keepInView` watches for the ring shown last, and what each change of theirs does.
    QList<QMetaObject::Connection> m_keptInView;
    std::function<void()> m_keepRing;

private slots:
    void keepRingInView();
};

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::RevealAxis)
