#pragma once
//! What lies under the pointer stays where it is while the page around it is laid out again: a
//! scrolling area whose content moves under a resting pointer (a click reflowed the page, a toast made
//! room for itself, data arrived) is scrolled back by as much, in the same frame.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>

class QQuickItem;
class QQuickWindow;

namespace kavlo {

//! Follows the pointer over the windows of the process and, after each frame's layout, keeps the
//! content under it in place: the item the pointer rests on inside the innermost scrolling area
//! there (not a list view's, which keep their own place), taken as the pointer arrives and after each
//! frame, is found again, and where the layout moved
//! it within the area's content, the area scrolls by the same amount (within its bounds, on whole
//! device pixels). It lets the content move while the user works with the keys (a layout change
//! they caused keeps the focus ring in view instead: `KavloFocusVisibility::keepInView`), and while
//! the area itself is dragged, flicked or turned by the wheel.
class KavloScrollAnchor final : public QObject {
    Q_OBJECT

public:
    explicit KavloScrollAnchor(QObject *parent = nullptr);

    //! The pointer stands at `scenePoint` in `window`, or has left it (none).
    void pointerAt(QQuickWindow *window, std::optional<QPointF> scenePoint);
    //! Whether the user works with the keys now: their layout changes are not held under the pointer.
    void setKeysLead(bool keysLead) { m_keysLead = keysLead; }

private:
    //! After a frame's layout, before it is drawn: holds the anchor's place, then takes it anew.
    void afterLayout();
    void takeAnchor();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frames;
    std::optional<QPointF> m_point;
    bool m_keysLead = false;
    //! The area under the pointer, its offset, and the items from its content down to the one under
    //! the pointer, each with its place in the content.
    QPointer<QQuickItem> m_area;
    QPointF m_offset;
    //! How many frames the anchor has been held on for a move the area could not yet scroll by
    //! whole, and the offset it reached then.
    static constexpr int heldFramesAtMost = 3;
    int m_heldFrames = 0;
    QPointF m_reached;
    QList<QPointer<QQuickItem>> m_chain;
    QList<QPointF> m_places;
};

} // namespace kavlo
