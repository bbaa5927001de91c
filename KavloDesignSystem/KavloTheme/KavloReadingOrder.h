#pragma once
//! Keeps the items of a view's content in the order they are laid out, top to bottom, so that
//! assistive technology reads them in that order.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

//! `KavloReadingOrder { target: list.contentItem }`. Assistive technology reads a Qt Quick item's
//! children in the order of its child list. A list view adds its delegates in the order it makes
//! them: a bottom-to-top list makes the newest row first, one scrolled back makes older rows last,
//! and a reused row keeps its place while it moves. While assistive technology is on, the target's
//! children are restacked by their place (top, then left) once per turn after any of them moved or
//! came or went. Rows of a list do not overlap, so the order they are painted in does not show.
class KavloReadingOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit KavloReadingOrder(QObject *parent = nullptr);

    [[nodiscard]] QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

    //! The children of `target` in reading order: by top, then by left, an item's place among equals
    //! kept.
    [[nodiscard]] static QList<QQuickItem *> readingOrder(const QQuickItem *target);
    //! Restacks the children of `target` into reading order; returns whether any moved.
    static bool restack(QQuickItem *target);

signals:
    void targetChanged();

private:
    void watchChildren();
    void schedule();
    void apply();

    QPointer<QQuickItem> m_target;
    QList<QMetaObject::Connection> m_watches;
    bool m_scheduled = false;
};

} // namespace kavlo
