#pragma once
//! What a window's frames drew of a scrolling list, read from the scene graph as each frame was
//! synced for drawing: where each row stood, how its parts stood inside it, and whether the list's
//! scroll bar showed. Items move
//! between frames as bindings, layouts and incubating rows go on; what a person sees is what each
//! synced frame holds, so the lists' motion is read there and nowhere else.

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace kavlo::test {

//! Draws a frame of `window` now, as its render loop does when the display asks for one: its items are
//! laid out and synced for drawing before this returns.
inline void drawFrameNow(QQuickWindow *window)
{
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &request);
}

//! Calls `reused` with the row each time the list view `view` hands a row a delegate from its pool
//! of reusable ones, for as long as `context` lives; the connection, or none when `view` is no item
//! view.
QMetaObject::Connection onRowReused(QQuickItem *view, QObject *context, std::function<void(int row)> reused);

//! Where an item is drawn in its window as the scene graph holds it now: the place its node's
//! transforms give it, with the size it had at the sync, in window coordinates, and how opaque it
//! shows (its own opacity times its parents'; 0 for a hidden item). None while the item has no node
//! in the window's scene. Read only while the scene stands still: as a frame is synced, with the GUI
//! thread waiting for the sync to end.
struct DrawnBox {
    QRectF box;
    qreal opacity = 0;
};

[[nodiscard]] std::optional<DrawnBox> drawnBox(QQuickItem *item);

//! Where the frames drew an item, for every frame synced for drawing while it watches (read on the
//! render thread as the frame is synced, the GUI thread waiting): none for a frame that did not draw
//! it, or drew it after it was gone.
class DrawnBoxes final : public QObject {
public:
    DrawnBoxes(QQuickWindow *window, QQuickItem *item)
        : m_item(item)
    {
        connect(
            window, &QQuickWindow::afterSynchronizing, this,
            [this] {
                QMutexLocker lock(&m_mutex);
                m_boxes.append(drawnBox(m_item.data()));
            },
            Qt::DirectConnection);
    }
    //! The boxes of the frames drawn since the last call.
    [[nodiscard]] QList<std::optional<DrawnBox>> take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_boxes, {});
    }
    //! Where the last of the frames drawn since the last call drew the item (before a click, the frame
    //! that shows the pointer resting on it); none when no frame came, or the last did not draw it.
    [[nodiscard]] std::optional<QRectF> takeLast()
    {
        const QList<std::optional<DrawnBox>> frames = take();
        if (frames.isEmpty() || !frames.constLast())
            return std::nullopt;
        return frames.constLast()->box;
    }

private:
    QMutex m_mutex;
    QPointer<QQuickItem> m_item;
    QList<std::optional<DrawnBox>> m_boxes;
};

//! What a frame that does not draw the watched item says: that it moved (it must stand through the
//! change), or that it no longer stands there (gone, or hidden with its layer), which is no fault.
enum class UndrawnFrame { fault, gone };

//! The frames drawn since `boxes` last gave them that drew its item elsewhere than `before` (by its
//! middle, along either axis: a button grows a little about its middle as the pointer rests on it and
//! shrinks as it is pressed) or not under the pointer at `pointer`, one line each, named `what`; a
//! frame that did not draw it counts as `undrawn` says, and so does no frame at all.
[[nodiscard]] QStringList framesThatMovedIt(
    DrawnBoxes &boxes, const QRectF &before, QPointF pointer, const QString &what, UndrawnFrame undrawn);

//! One item inside a list's row as a frame drew it: which item it is, by its place in the row's
//! tree (each level's type and name, and its index among the siblings alike), where it stands
//! inside the row's drawn box, and how opaque it shows.
struct DrawnPart {
    QString path;
    QRectF box;
    qreal opacity = 0;
};

//! Every item a frame drew of the row `row` (its own descendants, in tree order, hidden ones and
//! what they hold left out), placed in the row's drawn box. Read only while the scene stands still.
[[nodiscard]] QList<DrawnPart> drawnParts(QQuickItem *row);

//! One row of a list as a frame drew it, in window coordinates.
struct DrawnRow {
    //! The row's message, when the list's rows are messages (a "messageID" role).
    QUuid message;
    qreal top = 0;
    qreal right = 0;
    //! The row's value of the key role it was watched by.
    QVariant key;
    //! The delegate item that drew it: told apart from the others, never used.
    const QQuickItem *item = nullptr;
    //! What it drew inside, when its list is watched with its rows' parts.
    QList<DrawnPart> parts;
};

//! A list as one frame drew it: the part of the window it shows (its clip), the rows drawn inside it
//! and whether any of its content (rows, header, footer) lies beyond it, and its scroll bar's thumb
//! when one shows.
struct DrawnList {
    QRectF clip;
    QList<DrawnRow> rows;
    bool overflows = false;
    std::optional<QRectF> bar;

    [[nodiscard]] const DrawnRow *row(const QUuid &message) const
    {
        for (const DrawnRow &drawn : rows) {
            if (drawn.message == message)
                return &drawn;
        }
        return nullptr;
    }
};

//! Records, for every frame the window syncs for drawing, how it drew one list view of message rows
//! (a model with a "messageID" role) and its scroll bar. `watch` and `frames` are called on the GUI
//! thread.
class DrawnFrames final : public QObject {
public:
    explicit DrawnFrames(QQuickWindow *window)
    {
        // On the render thread while the GUI thread waits for the sync to end: the items and the scene
        // stand still while they are read.
        connect(window, &QQuickWindow::afterSynchronizing, this, &DrawnFrames::record, Qt::DirectConnection);
    }

    //! Records the frames of `list` and its scroll `bar` from now on, forgetting those before; each
    //! row known by its value of the model's role `keyRole`, and drawn with its parts when
    //! `withParts`.
    void watch(QQuickItem *list, QQuickItem *bar, const QByteArray &keyRole = QByteArrayLiteral("messageID"),
        bool withParts = false)
    {
        QMutexLocker lock(&m_mutex);
        m_list = list;
        m_bar = bar;
        m_keyRole = keyRole;
        m_withParts = withParts;
        m_frames.clear();
    }

    [[nodiscard]] QList<DrawnList> frames() const
    {
        QMutexLocker lock(&m_mutex);
        return m_frames;
    }
    [[nodiscard]] qsizetype count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_frames.size();
    }

private:
    void record();

    mutable QMutex m_mutex;
    QPointer<QQuickItem> m_list;
    QPointer<QQuickItem> m_bar;
    QByteArray m_keyRole;
    bool m_withParts = false;
    QList<DrawnList> m_frames;
};

} // namespace kavlo::test
