#pragma once
//! What the keys policy knows of one window: the screen waiting for the keys, the layers whose keys went
//! to a navigation, where keys waiting unheard came from, and the keeper of the keys after an action.
//! One object, a child of its window, so it goes with the window and another window made where it
//! stood starts afresh.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <optional>

namespace kavlo {

class KavloKeysAttached;
class KeysKeeper;

//! A screen waiting for the keys after a navigation (see `KavloModalAttached::receiveKeysAfterNavigation`).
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

class KavloWindowKeys final : public QObject {
    Q_OBJECT

public:
    //! The state of `window`, made the first time it is asked for (null for no window).
    static KavloWindowKeys *of(QQuickWindow *window);
    //! The state of `window` when it has one, else null (nothing is made).
    static KavloWindowKeys *find(const QQuickWindow *window);

    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    [[nodiscard]] KeysKeeper *keeper() const { return m_keeper; }

    //! The screen waiting for the keys, when one is (a record whose screen went is no wait).
    [[nodiscard]] const PendingKeys *screenWaiting() const { return pending && pending->screen ? &*pending : nullptr; }
    //! Ends the wait of the screen for the keys.
    void stopWaiting();

    //! A bare item that holds the keys while a navigation from a closing layer is under way, or the
    //! control that opened it is busy with what it confirmed: no control, no tab stop, and nothing a
    //! reader is told of (it has no accessible element, nor has anything it lies in), so the keys wait
    //! there unheard until the screen the navigation shows, or the rule, takes them.
    QQuickItem *keysInPassing();
    //! Whether the keys wait in `keysInPassing` now.
    [[nodiscard]] bool keysWaitInPassing() const;

    //! `declared` awaits what its control's action opens (`KavloKeys.landsOn`) until the next key or
    //! press of the window.
    void awaitLanding(KavloKeysAttached *declared);
    //! A key or a press reached the window: the keys act where they rest now, so what waited to move
    //! them (a landing, a control built anew) gives up, and a move still due is made first.
    void inputArrives();

    //! The screen waiting for the keys after a navigation, or for its rebuild.
    std::optional<PendingKeys> pending;
    //! The layers (by their opening order) that closed before a screen a navigation from them showed
    //! took the keys: those no longer give the keys back to their openers.
    quint64 keysHandedOverPast = 0;
    //! A layer's action is navigating: the layers closing now leave the keys to it.
    bool navigatingFromLayer = false;
    //! Where the keys came from to the layer that left them waiting in `keysInPassing`: the control that
    //! opened that layer (a message row whose menu chose "Create task from message"), then its
    //! ancestors. A layer opened while they wait there, by the navigation they wait for, goes back to
    //! that control as it closes rather than to the bare holder, which no one can see or Tab from.
    QList<QPointer<QQuickItem>> keysPassedFrom;

private:
    explicit KavloWindowKeys(QQuickWindow *window);

    QQuickWindow *m_window = nullptr;
    KeysKeeper *m_keeper = nullptr;
    QPointer<QQuickItem> m_keysInPassing;
    QList<QPointer<KavloKeysAttached>> m_landingsAwaited;
};

} // namespace kavlo
