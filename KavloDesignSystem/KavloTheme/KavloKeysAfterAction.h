#pragma once
//! The keys after an action: where they go when the control that held them goes, or turns to act on
//! something else (`NotedControl`), and the window's keeper that moves them there (`KeysKeeper`).

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <utility>

namespace kavlo {

//! Where a control that had the keys stood and what it was, noted while it stood: what the keys go on
//! to when it goes, or turns to act on something else.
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

    explicit NotedControl(QQuickItem *item = nullptr);

    //! Whether the control stands and acts on what it did when noted.
    [[nodiscard]] bool standsAsNoted() const;

    //! Where the control says its keys go when it goes, while it can take them: as it says now, while
    //! it is still there to ask (a declaration that follows the focus may have changed since), else as
    //! noted. A list's own stop may have no size: its rows draw it.
    [[nodiscard]] QQuickItem *fallBack() const;

    //! In `scope`, where the keys go now that the control went or turned: where it declared (the list it
    //! stands in), else the same control built anew (shown and usable, of the same object name,
    //! accessible name and object acted on, busy or not), else the stop nearest to where it stood in the
    //! nearest of what held it that still shows and holds one (a row's neighbour in its list before a
    //! field beside the list), measured in that holder's own place, so a scroll the change brought
    //! shifts nothing; never a control whose press changes data.
    [[nodiscard]] QQuickItem *landingIn(QQuickItem *scope) const;

    //! In `scope`, the control built anew (see `landingIn`), or null.
    [[nodiscard]] QQuickItem *builtAnewIn(QQuickItem *scope) const;

private:
    //! The shown, usable tab stop in `holder` whose press changes no data nearest to `place` (in the
    //! holder's coordinates), the smallest of those that hold that place, the noted control aside; null
    //! when it holds none.
    [[nodiscard]] QQuickItem *nearestStopIn(QQuickItem *holder, QPointF place) const;
};

//! Keeps the keys on a control that shows and means what it did. Qt Quick leaves them on a control it
//! hides, and gives them to the nearest focus scope as it destroys the control that held them: after an
//! action that took its own control away (Remove, whose row goes with the member; a Retry the message
//! hides) they would rest on nothing seen, with no ring, and the next Tab would start at the top; after
//! one that turned its control to act on something else (the inspector's Delete, now of the next task) a
//! second press would act there. When nothing else hands them on (a layer, a part shown in place, a
//! navigation, each of which does in the turns right after), they go where `NotedControl::landingIn`
//! says, in the same layer or page, with the ring when the user works with the keys. A key or a press
//! that arrives before then finds them moved already: it reaches that stop, never a default action of
//! the window or a sheet. Landed on a stop other than the control itself, they move on to the control
//! built anew when it comes (a row a list builds later), until the next key or press.
class KeysKeeper final : public QObject {
    Q_OBJECT

public:
    KeysKeeper(QQuickWindow *window, QObject *parent);

    //! The last control that held the keys (its object name and accessible name), where it lay inside
    //! `part`; else empty names.
    [[nodiscard]] std::pair<QString, QString> lastControlIn(const QQuickItem *part) const;

    //! A key or a press reached the window: a move still due is made now, before it is delivered, and
    //! the keys no longer move on to a control built anew.
    void inputArrives();

    //! Whether the keys went with their control and found no stop to land on: a plain Return, Enter or
    //! Space then acts on nothing (no default action of the window or a sheet takes it).
    [[nodiscard]] bool keysAreLost() const;

private:
    //! The control that holds the keys: the stop they rest on or in (see `stopHolding`), else what has
    //! them.
    [[nodiscard]] QQuickItem *keysHolder() const;
    //! Whether `focused` is, or lies in, a stop that is visible and usable, laid out yet or not.
    [[nodiscard]] bool restsOnAVisibleStop(const QQuickItem *focused) const;
    void noteFocus();
    void afterFrame();
    //! The control with the keys went or turned: they move on two turns from now (a part shown in place
    //! or a layer hands them on in the turn after it closes), or as a key or a press arrives.
    void moveKeysSoon();
    void stepTowardsMove(quint64 move);
    void moveKeys();
    //! A control that says where its keys go when it goes (`fallBackTo`) hands them there as it goes
    //! with them, hidden or taken out of the window, at once: what is typed next lands there. True when
    //! it did.
    bool handOverAsDeclared();
    void land(QQuickItem *stop);

    QQuickWindow *m_window = nullptr;
    bool m_windowGone = false;
    QList<QMetaObject::Connection> m_going;
    NotedControl m_noted;
    QPointer<QQuickItem> m_layer;
    bool m_hadLayer = false;
    bool m_hasControl = false;
    //! The move due (`moveKeysSoon`): the turns it waits yet.
    int m_moveDueIn = -1;
    quint64 m_moveCount = 0;
    bool m_lost = false;
    //! Landed elsewhere than on the control built anew: where, and where to look for it.
    QPointer<QQuickItem> m_interim;
    QPointer<QQuickItem> m_interimScope;
    NotedControl m_awaitedAnew;
};

} // namespace kavlo
