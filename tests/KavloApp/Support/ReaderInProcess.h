#pragma once
//! What a screen reader would be told by this process, read in the process itself rather than over
//! the accessibility bus: the accessibility events the window hands the platform's bridge, and the
//! states its elements report then. The keyboard's action walk reads it without a session bus: while
//! a `ReaderInProcess` lives the process's accessibility is on, as a reader turns it on, and every
//! event the window sends is recorded as the bridge receives it, after the program's own handler has
//! held back what a reader is not to hear (a focus on a sheet's dialog on the keys' way).

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace kavlo::test {

//! One event the window handed the platform's bridge: a focus (the keys reached the element) or a
//! notification's showing (a reader speaks it).
struct ToldEvent {
    QAccessible::Event type = QAccessible::Focus;
    QString name;
    //! What it stood for, as `describe` in Support/KeyWalk.h writes an item ("" for no item).
    QString item;
    QPointer<QObject> object;
    //! The items that held it then, nearest first: its parents, and past a popup's item the control
    //! that opened the popup (a picker's list holds rows, which go as the list closes).
    QList<QPointer<QQuickItem>> holders;
};

//! Puts the recorder beneath the handler the program installs as it loads its first window, so that
//! what it records is what the bridge receives. Call before the process's first window; false when
//! the program's handler is there already (what is recorded would then include what it holds back).
bool recordWhatTheBridgeIsTold();

//! While it lives, the process's accessibility is on and the events the bridge receives are kept.
class ReaderInProcess {
public:
    ReaderInProcess();
    ~ReaderInProcess();
    ReaderInProcess(const ReaderInProcess &) = delete;
    ReaderInProcess &operator=(const ReaderInProcess &) = delete;

    //! Whether it hears the window: the recorder lies beneath the program's handler, and
    //! accessibility is on.
    [[nodiscard]] bool isListening() const;
    //! What was told since it was made or last cleared.
    [[nodiscard]] const QList<ToldEvent> &told() const;
    void clear();
};

//! Whether a list keeps `item`, or an item that holds it, out of what it draws: a delegate in its
//! pool of reusable ones, or one it released, which Qt Quick culls rather than hides (it stays
//! visible, and is read as showing).
bool isCulled(const QQuickItem *item);

//! Whether `item` is drawn: visible and not transparent along its chain, culled by no list, and at
//! least a pixel of it inside the window and every area that clips it.
bool isDrawn(const QQuickItem *item);
//! Why `item` is not drawn ("" when it is).
QString whyNotDrawn(const QQuickItem *item);

//! What the window's elements tell a reader of the keys now, as its tree reads: every element that
//! reports itself focused (one at a time should), and, within `scope`, every element read as showing
//! and focusable that is not drawn (a pooled delegate, a card of a deleted task, a control scrolled out
//! of its area).
struct KeysAsRead {
    QList<QPointer<QQuickItem>> focused;
    QStringList undrawn;
};
KeysAsRead keysAsRead(QQuickWindow *window, const QQuickItem *scope);

} // namespace kavlo::test
