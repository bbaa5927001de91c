#include "KavloDesignSystem/KavloTheme/KavloScrollAnchor.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace kavlo {

namespace {

bool isScrollingArea(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

// A list view places its own rows and keeps the reader's place itself.
bool isListView(const QQuickItem *item)
{
    return item->inherits("QQuickItemView");
}

// Whether `child` of an item may hold what lies at `point` (in the scene): it holds the point, or is a
// holder of no size that clips nothing.
bool mayHold(const QQuickItem *child, QPointF point)
{
    if (!child->isVisible() || child->opacity() <= 0)
        return false;
    return child->contains(child->mapFromScene(point))
        || (!child->clip() && (child->width() <= 0 || child->height() <= 0));
}

// The items from below `parent` down to the innermost scrolling area at `point` (in the scene), on the
// branch drawn last that holds one (an empty layer over the whole window holds none, and a list view
// keeps its own place); false when none does.
bool pathToArea(const QQuickItem *parent, QPointF point, QList<QQuickItem *> &path)
{
    QList<QQuickItem *> children = parent->childItems();
    std::stable_sort(
        children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem *child = *it;
        if (!mayHold(child, point) || isListView(child))
            continue;
        const qsizetype mark = path.size();
        path.append(child);
        if (pathToArea(child, point, path))
            return true;
        if (isScrollingArea(child) && child->contains(child->mapFromScene(point)))
            return true;
        path.resize(mark);
    }
    return false;
}

// The item drawn last among `parent`'s children that holds `point` (in the scene), or none.
QQuickItem *childAt(const QQuickItem *parent, QPointF point)
{
    QList<QQuickItem *> children = parent->childItems();
    std::stable_sort(
        children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->isVisible() && (*it)->opacity() > 0 && (*it)->contains((*it)->mapFromScene(point)))
            return *it;
    }
    return nullptr;
}

// A scrolling area's offset along both axes.
QPointF offsetOf(const QQuickItem *area)
{
    return { area->property("contentX").toDouble(), area->property("contentY").toDouble() };
}

// Sets one axis of `area`'s offset to `wanted`, kept within the offsets it can take; an area whose
// content fits along the axis is left alone.
void scrollAxis(QQuickItem *area, double wanted, const char *offset, const char *length, const char *origin,
    const char *leadingMargin, const char *trailingMargin, double viewport)
{
    const double content = area->property(length).toDouble();
    const double leading = area->property(leadingMargin).toDouble();
    const double trailing = area->property(trailingMargin).toDouble();
    if (content + leading + trailing <= viewport)
        return;
    const double start = area->property(origin).toDouble();
    const double lowest = start - leading;
    const double highest = std::max(lowest, start + content + trailing - viewport);
    const double clamped = std::clamp(wanted, lowest, highest);
    if (clamped != area->property(offset).toDouble())
        area->setProperty(offset, clamped);
}

} // namespace

KavloScrollAnchor::KavloScrollAnchor(QObject *parent)
    : QObject(parent)
{
}

void KavloScrollAnchor::pointerAt(QQuickWindow *window, std::optional<QPointF> scenePoint)
{
    if (window != m_window) {
        disconnect(m_frames);
        m_window = window;
        m_area = nullptr;
        // After the frame's layout (its polish), before it is synced for drawing: a scroll made here
        // shows in the same frame as the layout it answers.
        if (window)
            m_frames = connect(
                window, &QQuickWindow::afterAnimating, this, &KavloScrollAnchor::afterLayout, Qt::DirectConnection);
    }
    // A pointer gone elsewhere holds nothing more of what lay under it before. What it reaches is held
    // from its arrival, as laid out when it arrives: a pointer that arrives and clicks in one turn (a
    // tap, a busy machine) has the change its click makes laid out before the next frame.
    if (scenePoint == m_point)
        return;
    m_heldFrames = 0;
    m_point = scenePoint;
    takeAnchor();
}

void KavloScrollAnchor::afterLayout()
{
    QQuickItem *area = m_area;
    bool unmet = false;
    // An anchor held on from an earlier frame counts only while nobody else scrolled the area since.
    const bool stillOurs = m_heldFrames == 0 || (area && offsetOf(area) == m_reached);
    if (area && m_point && !m_keysLead && stillOurs && !area->property("moving").toBool()
        && !area->property("dragging").toBool()) {
        auto *content = area->property("contentItem").value<QQuickItem *>();
        // The deepest item of the chain still where it was in the tree, and its place in the content now.
        QQuickItem *parent = content;
        QPointF place;
        qsizetype deepest = -1;
        for (qsizetype i = 0; i < m_chain.size() && parent; ++i) {
            QQuickItem *item = m_chain.at(i);
            if (!item || item->parentItem() != parent || !item->isVisible())
                break;
            place += item->position();
            deepest = i;
            parent = item;
        }
        if (deepest >= 0) {
            const double scale = m_window ? m_window->effectiveDevicePixelRatio() : 1;
            const QPointF moved = place - m_places.at(deepest);
            const QPointF delta(std::round(moved.x() * scale) / scale, std::round(moved.y() * scale) / scale);
            if (delta.x() != 0)
                scrollAxis(area, m_offset.x() + delta.x(), "contentX", "contentWidth", "originX", "leftMargin",
                    "rightMargin", area->width());
            if (delta.y() != 0)
                scrollAxis(area, m_offset.y() + delta.y(), "contentY", "contentHeight", "originY", "topMargin",
                    "bottomMargin", area->height());
            m_reached = offsetOf(area);
            const QPointF wanted = m_offset + delta;
            unmet = (delta.x() != 0 && std::abs(m_reached.x() - wanted.x()) > 0.01)
                || (delta.y() != 0 && std::abs(m_reached.y() - wanted.y()) > 0.01);
        }
    }
    // The content moved further than the area could scroll: its length often follows the move only in
    // a later frame's layout (a list's height is worked out after the entry it gains). The anchor
    // stays as it was taken for a few frames, and scrolls the rest as the bounds allow.
    if (unmet && m_heldFrames < heldFramesAtMost) {
        ++m_heldFrames;
        return;
    }
    m_heldFrames = 0;
    takeAnchor();
}

void KavloScrollAnchor::takeAnchor()
{
    m_area = nullptr;
    m_chain.clear();
    m_places.clear();
    if (!m_window || !m_point)
        return;
    // Down from the window's content to the innermost scrolling area under the pointer, then inside its
    // content to what the pointer rests on, down to a scrolling area or list of its own, which keep
    // their content's place themselves.
    QList<QQuickItem *> path;
    if (!pathToArea(m_window->contentItem(), *m_point, path))
        return;
    QQuickItem *area = path.constLast();
    auto *content = area->property("contentItem").value<QQuickItem *>();
    if (!content || content->parentItem() != area)
        return;
    path.append(content);
    const qsizetype areaAt = path.size() - 2;
    for (QQuickItem *item = childAt(content, *m_point); item; item = childAt(item, *m_point)) {
        path.append(item);
        if (isScrollingArea(item) || isListView(item))
            break;
    }
    m_area = area;
    m_offset = offsetOf(area);
    QPointF place;
    for (qsizetype i = areaAt + 2; i < path.size(); ++i) {
        place += path.at(i)->position();
        m_chain.append(path.at(i));
        m_places.append(place);
    }
}

} // namespace kavlo
