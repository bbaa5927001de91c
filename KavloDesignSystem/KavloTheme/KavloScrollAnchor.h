#pragma once
//! What lies under the pointer stays where it is while the window is laid out again: a control whose
//! click adds an entry above it, a message that appears above it, a page that widens as the sidebar
//! narrows, a toast that makes room for itself, data arriving. In the same frame, the areas that
//! scroll round it scroll by as much, and what is left the sheet or panel it stands in takes up.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>

#include <optional>

class QQuickItem;
class QQuickWindow;

namespace kavlo {

class KavloHeldOffset;

//! Follows the pointer over the windows of the process and, after each frame's layout, keeps what it
//! rests on in place: the innermost control under it (or what it rests on, where that is no control;
//! a list view as a whole, which keeps its rows' place itself), taken as the pointer arrives and after
//! each frame. Where the layout moved it, along either axis, the scrolling areas round it scroll by as
//! much as their bounds allow (innermost first), then the layer it stands in (a sheet, a popover)
//! moves by the rest within the window, then the innermost area scrolls past its bounds by what is
//! still left: all on whole device pixels, in the frame that laid the change out. What the pointer
//! leaves is let go: an area past its bounds comes back within them, a moved layer to its place.
//!
//! It holds only moves of the layout: a scroll that someone else makes (the wheel, a drag, a screen
//! scrolling to what it opened) moves the content, and the window's own resize is held by nothing.
//! It lets the content move while the user works with the keys (a layout change they caused keeps the
//! focus ring in view instead: `KavloFocusVisibility::keepInView`).
class KavloScrollAnchor final : public QObject {
    Q_OBJECT

public:
    explicit KavloScrollAnchor(QObject *parent = nullptr);
    ~KavloScrollAnchor() override;

    //! The pointer stands at `scenePoint` in `window`, or has left it (none).
    void pointerAt(QQuickWindow *window, std::optional<QPointF> scenePoint);
    //! Whether the user works with the keys now: their layout changes are not held under the pointer.
    void setKeysLead(bool keysLead) { m_keysLead = keysLead; }
    //! Something changed `window`'s layout after the frame's polish, in a hook of that frame of its own
    //! (the page making room for a toast that appeared): what the pointer rests on is held again before
    //! the frame is drawn, whichever of the frame's hooks ran first.
    static void laidOutAgain(QQuickWindow *window);

private:
    //! An area scrolled past its bounds, or a layer moved, to hold what the pointer rests on.
    struct Hold {
        QPointer<QQuickItem> holder;
        //! The layer's offset; null for an area.
        QPointer<KavloHeldOffset> offset;
        //! The area's offset as the anchor left it.
        QPointF scrolled;
        //! Along each axis, where the area brought its content back within its bounds since, as it did
        //! so: none while it has not, or once anything else has scrolled it.
        std::optional<double> fixedX;
        std::optional<double> fixedY;
    };

    //! After a frame's layout, before it is drawn: holds the anchored item's place, then takes it anew.
    void afterLayout();
    void takeAnchor();
    //! Takes up `moved`, the layout's move of the anchored item, in the areas and the layer round it.
    void holdInPlace(QPointF moved);
    //! Scrolls the list under the pointer by as much as its own resize moved the row the pointer rests on.
    void holdTheRow();
    //! Lets go of every hold whose holder the pointer no longer rests on (all of them when `all`).
    void releaseHolds(bool all);
    void release(const Hold &hold);
    //! An area held past its bounds was scrolled: by itself back within them (its content's length or
    //! its own size changed, perhaps several times before the next frame), or by someone else.
    Q_SLOT void noteHeldAreaScrolled();
    //! Holds `area` past its bounds at its offset now.
    void holdArea(QQuickItem *area);
    //! The sum of the scroll offsets of the areas round the anchored item that the anchor does not hold
    //! past their bounds: a change of theirs is a scroll someone else made.
    [[nodiscard]] QPointF othersScrolled() const;
    [[nodiscard]] Hold *holdOf(const QQuickItem *holder);

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frames;
    std::optional<QPointF> m_point;
    bool m_keysLead = false;
    //! What is held, its place in the scene and the others' scroll offsets round it when it was taken,
    //! and the window's size then.
    QPointer<QQuickItem> m_anchor;
    QPointF m_place;
    QPointF m_othersScrolled;
    QSize m_windowSize;
    //! The innermost list view under the pointer, its size, and the row of it the pointer rests on with
    //! that row's place in the scene: a list keeps its rows' place as its rows change, and what lies
    //! under the pointer as the list itself is resized (the page ends above a toast).
    QPointer<QQuickItem> m_list;
    QSizeF m_listSize;
    QPointer<QQuickItem> m_row;
    QPointF m_rowPlace;
    QList<Hold> m_holds;
};

} // namespace kavlo
