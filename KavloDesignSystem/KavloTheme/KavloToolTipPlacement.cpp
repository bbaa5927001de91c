#include "KavloDesignSystem/KavloTheme/KavloToolTipPlacement.h"

#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"

#include <QChildEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace kavlo {

void KavloToolTipPlacement::install(QQmlEngine &engine)
{
    if (!engine.findChild<KavloToolTipPlacement *>(QString(), Qt::FindDirectChildrenOnly))
        new KavloToolTipPlacement(engine);
}

KavloToolTipPlacement::KavloToolTipPlacement(QQmlEngine &engine)
    : QObject(&engine)
{
    // Qt Quick makes the one tooltip that every attached `ToolTip` shows when the first is asked for,
    // and gives it to the engine: it arrives as a child of the engine.
    engine.installEventFilter(this);
}

bool KavloToolTipPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        // Placed as it is about to show: its wait has ended, its control and text are set.
        if (child && child->inherits("QQuickToolTip")) {
            connect(child, SIGNAL(aboutToShow()), this, SLOT(placeShowingTip()), Qt::UniqueConnection);
            connect(child, SIGNAL(parentChanged()), this, SLOT(followControl()), Qt::UniqueConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void KavloToolTipPlacement::placeShowingTip()
{
    QObject *tip = sender();
    auto *control = tip ? tip->property("parent").value<QQuickItem *>() : nullptr;
    QQuickWindow *window = control ? control->window() : nullptr;
    if (!window)
        return;
    const std::optional<QPointF> pointer = KavloFocusVisibility::instance()->pointerPlace(window);
    const QSizeF size(tip->property("implicitWidth").toDouble(), tip->property("implicitHeight").toDouble());
    const double margin = std::max(0.0, tip->property("margins").toDouble());
    // Without the pointer on the control, Qt's own place: centred over its top edge.
    const QPointF at = pointer && control->contains(control->mapFromScene(*pointer))
        ? control->mapFromScene(placeFor(*pointer, size, QSizeF(window->size()), margin))
        : QPointF((control->width() - size.width()) / 2, -size.height() - 3);
    tip->setProperty("x", at.x());
    tip->setProperty("y", at.y());
}

void KavloToolTipPlacement::followControl()
{
    const QPointer<QObject> tip = sender();
    auto *control = tip ? tip->property("parent").value<QQuickItem *>() : nullptr;
    disconnect(m_controlGone);
    disconnect(m_controlLeft);
    if (!control)
        return;
    // A tooltip waits a moment before it opens, and its control may go in that moment (its sheet
    // closed, its page left the window): the wait ends with nothing, in no window.
    const auto putAway = [tip] {
        if (tip)
            tip->setProperty("visible", false);
    };
    m_controlGone = connect(control, &QObject::destroyed, this, putAway);
    m_controlLeft = connect(control, &QQuickItem::windowChanged, this, [putAway](QQuickWindow *window) {
        if (!window)
            putAway();
    });
}

QPointF KavloToolTipPlacement::placeFor(QPointF pointer, QSizeF size, QSizeF window, double margin)
{
    const double below = pointer.y() + pointerClearance;
    const double y = below + size.height() + margin <= window.height()
        ? below
        : std::max(margin, pointer.y() - size.height() - margin);
    const double x
        = std::clamp(pointer.x() - size.width() / 2, margin, std::max(margin, window.width() - margin - size.width()));
    return { x, y };
}

} // namespace kavlo
