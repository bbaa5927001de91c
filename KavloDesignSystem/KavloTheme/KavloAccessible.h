#pragma once
//! The states of a Qt Quick item that assistive technology reads beyond those Qt Quick's own
//! `Accessible` attached properties set: a control drawn disabled, and the item where the keys stand
//! inside a list that holds them.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace kavlo {

//! The attached properties `KavloAccessible.disabled` and `KavloAccessible.keyCurrent`.
//!
//! Qt Quick 6.4 reads every item as enabled, even one whose `enabled` is false, and a design-system
//! control that draws itself disabled (`KavloButton { isEnabled: false }`) stays enabled for Qt so that
//! its tooltip still says why. An item that sets `disabled` is read as disabled (neither enabled nor
//! sensitive), and so is any item Qt Quick disables.
//!
//! A list that is one tab stop moves a key row (or card) with the arrow keys while the list itself keeps
//! the keys, so Qt announces no focus change. The item that sets `keyCurrent` while it is that row and
//! its list holds the keys is read as focused, and assistive technology is told the focus moved to it,
//! after the list's own announcement when the list has just taken the keys.
//!
//! `installAccessibleItemFactory()` gives every accessible Qt Quick item an interface that reads these
//! (and that a scrolled or clipped-out item is not showing, and no description that repeats the name);
//! `initializeKavloDesignSystem` calls it.
class KavloAccessible : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("KavloAccessible holds attached properties only")
    // Named with its namespace: the type description must name the attached type as the registry does.
    QML_ATTACHED(kavlo::KavloAccessible)
    Q_PROPERTY(bool disabled READ disabled WRITE setDisabled NOTIFY disabledChanged)
    Q_PROPERTY(bool keyCurrent READ keyCurrent WRITE setKeyCurrent NOTIFY keyCurrentChanged)

public:
    explicit KavloAccessible(QObject *parent = nullptr);

    static KavloAccessible *qmlAttachedProperties(QObject *object);
    //! The attached object of `item`, or null while it has none.
    static KavloAccessible *of(const QObject *item);

    [[nodiscard]] bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled);
    [[nodiscard]] bool keyCurrent() const { return m_keyCurrent; }
    void setKeyCurrent(bool keyCurrent);

signals:
    void disabledChanged();
    void keyCurrentChanged();

private:
    void announceFocus();

    bool m_disabled = false;
    bool m_keyCurrent = false;
    bool m_announcing = false;
};

//! Installs the interface factory once; later calls do nothing.
void installAccessibleItemFactory();

} // namespace kavlo
