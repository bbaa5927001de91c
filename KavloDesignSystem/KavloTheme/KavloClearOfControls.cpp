#include "KavloDesignSystem/KavloTheme/KavloClearOfControls.h"

#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/KavloTheme/KavloScrollAnchor.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace kavlo {

namespace {

// The part of `item` the window shows: within the window and every ancestor that clips it; empty when
// it is hidden or faded out on the way up. The item's whole box, not its bounding rectangle: a text
// field's is only as wide as the text in it, and the field is worked across its width.
QRectF shownPart(const QQuickItem *item)
{
    QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    shown = shown.intersected(QRectF(QPointF(0, 0), item->window()->size()));
    for (const QQuickItem *it = item; it && !shown.isEmpty(); it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return {};
        if (it != item && it->clip())
            shown = shown.intersected(it->mapRectToScene(QRectF(0, 0, it->width(), it->height())));
    }
    return shown;
}

// The shown parts of the tab stops in `scope` (`item` and what it holds left out).
QList<QRectF> controlsIn(QQuickItem *scope, const QQuickItem *item)
{
    QList<QRectF> controls;
    QList<QQuickItem *> pending { scope };
    while (!pending.isEmpty()) {
        QQuickItem *candidate = pending.takeLast();
        if (candidate == item || !candidate->isVisible() || candidate->opacity() <= 0)
            continue;
        pending.append(candidate->childItems());
        if (candidate == scope || !candidate->activeFocusOnTab() || !candidate->isEnabled())
            continue;
        if (const QRectF shown = shownPart(candidate); shown.width() >= 1 && shown.height() >= 1)
            controls.append(shown);
    }
    return controls;
}

} // namespace

KavloClearOfControls::KavloClearOfControls(QObject *parent)
    : QObject(parent)
{
}

qreal KavloClearOfControls::clearTop(const QRectF &resting, const QList<QRectF> &controls, qreal topLimit)
{
    const auto clearAt = [&](qreal top) {
        const QRectF box(resting.left(), top, resting.width(), resting.height());
        return std::none_of(controls.cbegin(), controls.cend(),
            [&](const QRectF &control) { return control.adjusted(-gap, -gap, gap, gap).intersects(box); });
    };
    if (clearAt(resting.top()))
        return resting.top();
    // The places worth trying lie just above a control beside the box's edges; the lowest clear one
    // is nearest to where it rests.
    QList<qreal> tops;
    for (const QRectF &control : controls) {
        const qreal top = control.top() - gap - resting.height();
        if (control.right() > resting.left() && control.left() < resting.right() && top < resting.top()
            && top >= topLimit)
            tops.append(top);
    }
    std::sort(tops.begin(), tops.end(), std::greater<>());
    for (const qreal top : std::as_const(tops)) {
        if (clearAt(top))
            return top;
    }
    return resting.top();
}

void KavloClearOfControls::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    if (m_item) {
        connect(m_item, &QQuickItem::windowChanged, this, &KavloClearOfControls::follow);
        connect(m_item, &QQuickItem::visibleChanged, this, &KavloClearOfControls::follow);
    }
    follow();
    emit itemChanged();
}

void KavloClearOfControls::setTopLimit(qreal topLimit)
{
    if (qFuzzyCompare(m_topLimit, topLimit))
        return;
    m_topLimit = topLimit;
    emit topLimitChanged();
}

void KavloClearOfControls::follow()
{
    // Looked at after each frame's layout while the item shows, and not at all while it is hidden.
    QQuickWindow *window = m_item && m_item->isVisible() ? m_item->window() : nullptr;
    if (window != m_window) {
        disconnect(m_frames);
        m_frames = {};
        m_window = window;
        if (window)
            m_frames = connect(window, &QQuickWindow::afterAnimating, this, &KavloClearOfControls::update);
    }
    if (window)
        window->update();
    else {
        if (!qFuzzyIsNull(m_lift)) {
            m_lift = 0;
            emit liftChanged();
        }
        setRoom(0);
    }
}

void KavloClearOfControls::setRoom(qreal room)
{
    if (qFuzzyCompare(room + 1, m_room + 1))
        return;
    m_room = room;
    emit roomChanged();
    // The page has just been laid out anew, after the frame's polish: what the pointer rests on is held
    // in this frame, not the next, whether the anchor's own look at the frame came before this one.
    if (m_window)
        KavloScrollAnchor::laidOutAgain(m_window);
}

void KavloClearOfControls::update()
{
    if (!m_item || !m_window)
        return;
    QQuickItem *layer = KavloModal::frontmostLayerOf(m_window);
    QQuickItem *scope = layer ? layer : m_window->contentItem();
    const QRectF resting
        = m_item->mapRectToScene(QRectF(0, 0, m_item->width(), m_item->height())).translated(0, m_lift);
    const QList<QRectF> controls = controlsIn(scope, m_item);
    const qreal top = clearTop(resting, controls, m_topLimit);
    const bool covers = std::any_of(controls.cbegin(), controls.cend(),
        [&](const QRectF &control) { return control.intersects(resting.translated(0, top - resting.top())); });
    // The page's room, once asked for, is kept while the item shows: the page laid out above it
    // leaves it clear, which must not give the room back and bring the page under it again. It
    // follows the item's height (a longer message).
    if (!qFuzzyIsNull(m_room) || (covers && !layer))
        setRoom(m_window->height() - resting.top() + gap);
    const qreal lift = qFuzzyIsNull(m_room) ? resting.top() - top : 0;
    if (qFuzzyCompare(lift + 1, m_lift + 1))
        return;
    m_lift = lift;
    emit liftChanged();
}

} // namespace kavlo
