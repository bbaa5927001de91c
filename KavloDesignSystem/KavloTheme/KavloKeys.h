#pragma once
//! What a control declares about its keys (`KavloKeys.keepsReturn`, `changesData`, `takesAway`,
//! `actsOn`, `fallBackTo`, `landsOn`), which the one rule of the window reads (see `KavloModal`), so no screen writes
//! code of its own for them.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

//! The attached object of `KavloKeys`.
class KavloKeysAttached final : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    //! While true, a plain Return, Enter or Space pressed on this control, or on a control inside it that
    //! declares nothing itself, is its own (a button's press, a list's choice, a multi-line editor's new
    //! line, a search's open): it reaches the control, and no shortcut around it takes the key first (a
    //! sheet's default action, which takes Return elsewhere). Every control that handles a plain Return
    //! itself declares it, true or false.
    Q_PROPERTY(bool keepsReturn READ keepsReturn WRITE setKeepsReturn NOTIFY keepsReturnChanged)
    //! True when a press of this control changes data (stored, or a draft: Set due date, Add, Advance
    //! status), as one that `takesAway` does too. Keys whose control an action took away go on to the
    //! nearest stop that does not, so a second press of a slip changes nothing more.
    Q_PROPERTY(bool changesData READ changesData WRITE setChangesData NOTIFY changesDataChanged)
    //! True when a press of this control takes something away: removes, deletes, archives, leaves,
    //! discards, or undoes one of those (Restore). No landing the rule chooses rests on it (the keys of a
    //! control that went, a layer's first control, keys given back as a layer closes, a declared
    //! `fallBackTo`): they go to the stop beyond it. Only the user's own Tab or click puts them there.
    Q_PROPERTY(bool takesAway READ takesAway WRITE setTakesAway NOTIFY takesAwayChanged)
    //! What a press of this control acts on (a task's id, a workspace's): when it turns to another while
    //! the control stands (the inspector shows the next task under its Delete), a second press would act
    //! on something else, and the keys leave the control as they leave one that went.
    Q_PROPERTY(QVariant actsOn READ actsOn WRITE setActsOn NOTIFY actsOnChanged)
    //! Where the keys go when this control goes with them on it (hidden or destroyed), before the nearest
    //! stop: the list it stands in (a message's Retry, reached from the list's key row).
    Q_PROPERTY(QQuickItem *fallBackTo READ fallBackTo WRITE setFallBackTo NOTIFY fallBackToChanged)
    //! What this control's action (its `action` signal) opens or makes for the keys to go on with (the
    //! field of the line Add made, the editor Edit shows in place): read as the action has run, and
    //! whenever what it names changes or shows after, until the next key or press of the window, it
    //! takes the keys once it shows, with the ring when the user works with the keys, so what is typed
    //! next goes there. Meanwhile the keys stay where the rule puts them. Declared on a control with
    //! no `action` signal it cannot take effect, and says so.
    Q_PROPERTY(QQuickItem *landsOn READ landsOn WRITE setLandsOn NOTIFY landsOnChanged)

public:
    explicit KavloKeysAttached(QObject *attachee);

    [[nodiscard]] bool keepsReturn() const { return m_keepsReturn; }
    void setKeepsReturn(bool keeps);
    //! Whether `keepsReturn` was declared at all (true or false).
    [[nodiscard]] bool declaresReturn() const { return m_declaresReturn; }
    [[nodiscard]] bool changesData() const { return m_changesData; }
    void setChangesData(bool changes);
    [[nodiscard]] bool takesAway() const { return m_takesAway; }
    void setTakesAway(bool takesAway);
    [[nodiscard]] QVariant actsOn() const { return m_actsOn; }
    void setActsOn(const QVariant &actsOn);
    [[nodiscard]] QQuickItem *fallBackTo() const { return m_fallBackTo; }
    void setFallBackTo(QQuickItem *item);
    [[nodiscard]] QQuickItem *landsOn() const { return m_landsOn; }
    void setLandsOn(QQuickItem *item);

    //! Whether `keyEvent` (a QML key event) is a plain Return or Enter: no modifier but the keypad's.
    Q_INVOKABLE bool isPlainReturn(QObject *keyEvent) const;
    //! Whether `item` lies in `holder`, or in a popup a control inside it opened (`KavloModal::holds`).
    Q_INVOKABLE bool holds(QQuickItem *holder, QQuickItem *item) const;

    //! The window had a key or a press: a landing still awaited is given up, the keys stay where they
    //! are.
    void stopAwaitingLanding();

signals:
    void keepsReturnChanged();
    void changesDataChanged();
    void takesAwayChanged();
    void actsOnChanged();
    void fallBackToChanged();
    void landsOnChanged();

private slots:
    //! The control acted: the keys go on to `landsOn` as soon as it shows.
    void awaitLanding();

private:
    void watchLanding();
    void land();

    bool m_keepsReturn = false;
    bool m_declaresReturn = false;
    bool m_changesData = false;
    bool m_takesAway = false;
    QVariant m_actsOn;
    QPointer<QQuickItem> m_fallBackTo;
    QPointer<QQuickItem> m_landsOn;
    QMetaObject::Connection m_actionWatch;
    //! While awaiting the landing: what it watches.
    bool m_awaitingLanding = false;
    bool m_warnedOfNoAction = false;
    QList<QMetaObject::Connection> m_landingWatch;
    QMetaObject::Connection m_landsOnShown;
};

//! Offers the attached properties of `KavloKeysAttached` (`KavloKeys.keepsReturn: true`).
class KavloKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("KavloKeys only offers attached properties.")
    // Named with its namespace: the type description must name the attached type as the registry does.
    QML_ATTACHED(kavlo::KavloKeysAttached)

public:
    static KavloKeysAttached *qmlAttachedProperties(QObject *object);
    //! What `item` declares about its keys, or null when it declares nothing (read without making the
    //! attached object, which only a declaration makes).
    [[nodiscard]] static const KavloKeysAttached *declaredOn(const QQuickItem *item);
    //! Whether a plain Return, Enter or Space on `focused` is its own: it, or the nearest control holding
    //! it that declares `keepsReturn`, keeps it.
    [[nodiscard]] static bool keepsReturnOn(const QQuickItem *focused);
    //! Whether a press of `item` takes something away (`takesAway`).
    [[nodiscard]] static bool takesAwayOn(const QQuickItem *item);
};

} // namespace kavlo
