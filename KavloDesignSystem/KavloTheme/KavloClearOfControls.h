#pragma once
//! Keeps an item that floats over the window (the toast) clear of the controls the keys can reach
//! beneath it, by lifting it no further than it must, or, over a page with no clear place for it, by
//! asking the page to end above it.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace kavlo {

//! `KavloClearOfControls { item: toast; topLimit: 20 }` gives `lift`: how far above its resting place
//! `item` stands so that it covers no control that can take the keys, in the frontmost layer of its
//! window or, while none is open, on the page. The item keeps its place wherever it covers none; where
//! it would, it rises just above them, never above `topLimit` (window coordinates); where no place is
//! clear below that, it stays where it rests, and over the page `room` says how much of the window's
//! bottom the page leaves to it (its height, its margin below and `gap`) until it hides: a page full of
//! fields or a list as tall as the window has no gap to rise into, and its controls then lie above
//! the item instead of under it. A sheet cannot make room; over one it stays where it rests. Worked out
//! again after every frame while the item shows, since a sheet's controls move as it scrolls or lays
//! out.
class KavloClearOfControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(qreal topLimit READ topLimit WRITE setTopLimit NOTIFY topLimitChanged)
    Q_PROPERTY(qreal lift READ lift NOTIFY liftChanged)
    Q_PROPERTY(qreal room READ room NOTIFY roomChanged)

public:
    explicit KavloClearOfControls(QObject *parent = nullptr);

    [[nodiscard]] QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    [[nodiscard]] qreal topLimit() const { return m_topLimit; }
    void setTopLimit(qreal topLimit);
    [[nodiscard]] qreal lift() const { return m_lift; }
    [[nodiscard]] qreal room() const { return m_room; }

    //! The space kept between the item and a control it rises above.
    static constexpr qreal gap = 8;
    //! The top edge for a box that rests at `resting`, covers none of `controls` (and keeps `gap` from
    //! each) and lies no higher than `topLimit`: its resting top when it covers none there, else the
    //! lowest top clear of them all, else (nowhere clear) its resting top.
    [[nodiscard]] static qreal clearTop(const QRectF &resting, const QList<QRectF> &controls, qreal topLimit);

signals:
    void itemChanged();
    void topLimitChanged();
    void liftChanged();
    void roomChanged();

private:
    void follow();
    void update();
    void setRoom(qreal room);

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frames;
    qreal m_topLimit = 0;
    qreal m_lift = 0;
    qreal m_room = 0;
};

} // namespace kavlo
