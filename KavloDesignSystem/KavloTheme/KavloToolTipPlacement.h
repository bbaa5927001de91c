#pragma once
//! Where a tooltip opens: beside the pointer that rests on its control, as the desktop's own do.

#include <QObject>

class QQmlEngine;

namespace kavlo {

//! Places the tooltip Qt Quick shows for every control's attached `ToolTip` (one for all, made by the
//! engine when the first is asked for) just below the pointer that rests on the control, centred on
//! it, and above it where the window has no room below; inside the window either way. Qt's own place
//! is centred over the control's top edge: over a wide control (a message's row) that is far from the
//! pointer, over what lies above the control. A tooltip asked for while the pointer is elsewhere (none
//! is) keeps Qt's place. A tooltip whose control goes while it waits to open (its sheet closed, its
//! page left the window) is put away: it opens nowhere.
class KavloToolTipPlacement final : public QObject {
    Q_OBJECT

public:
    //! Places the tooltips of `engine`'s documents from now on.
    static void install(QQmlEngine &engine);

    //! Where a tooltip of `size` opens for a pointer at `pointer` in a window of `window` size (all in
    //! the window's coordinates), `margin` kept from the window's edges: its top left corner.
    [[nodiscard]] static QPointF placeFor(QPointF pointer, QSizeF size, QSizeF window, double margin);
    //! How far below the pointer's tip a tooltip's top stands: clear of the pointer's own arrow.
    static constexpr double pointerClearance = 22;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KavloToolTipPlacement(QQmlEngine &engine);

private slots:
    //! The tooltip that sent it is about to show: it is placed at the pointer.
    void placeShowingTip();
    //! The tooltip that sent it was given to another control: it goes with that control.
    void followControl();

private:
    QMetaObject::Connection m_controlGone;
    QMetaObject::Connection m_controlLeft;
};

} // namespace kavlo
