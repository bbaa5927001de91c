#pragma once
//! What a window's frames drew of a scrolling list, read from the scene graph as each frame was
//! synced for drawing: where each row stood and whether the list's scroll bar showed. Items move
//! between frames as bindings, layouts and incubating rows go on; what a person sees is what each
//! synced frame holds, so the lists' motion is read there and nowhere else.

#include <QAbstractItemModel>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QUuid>

#include <optional>

namespace kavlo::test {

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

//! One message row of a list as a frame drew it, in window coordinates.
struct DrawnRow {
    QUuid message;
    qreal top = 0;
    qreal right = 0;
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

    //! Records the frames of `list` and its scroll `bar` from now on, forgetting those before.
    void watch(QQuickItem *list, QQuickItem *bar)
    {
        QMutexLocker lock(&m_mutex);
        m_list = list;
        m_bar = bar;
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
    QList<DrawnList> m_frames;
};

} // namespace kavlo::test
