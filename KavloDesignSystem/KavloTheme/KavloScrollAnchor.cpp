#include "KavloDesignSystem/KavloTheme/KavloScrollAnchor.h"

#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/Tokens/KavloAnimation.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"

#include <QEasingCurve>
#include <QMatrix4x4>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kavlo {

//! A move of a layer (a sheet, a popover) off the place its own layout gives it, laid over that place
//! as a transform: the layer's bindings stay as they are, and let go it stands where they put it.
class KavloHeldOffset final : public QQuickTransform {
public:
    explicit KavloHeldOffset(QQuickItem *item)
        : QQuickTransform(item)
    {
        appendToItem(item);
    }

    [[nodiscard]] QPointF offset() const { return m_offset; }
    void setOffset(QPointF offset)
    {
        if (offset == m_offset)
            return;
        m_offset = offset;
        update();
    }
    void applyTo(QMatrix4x4 *matrix) const override { matrix->translate(float(m_offset.x()), float(m_offset.y())); }

private:
    QPointF m_offset;
};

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

// An area whose content the anchor may scroll: not a list view's.
bool isHoldingArea(const QQuickItem *item)
{
    return isScrollingArea(item) && !isListView(item);
}

// What a person works with the pointer: a tab stop, a control, a mouse area. An area that scrolls is
// none: what is held in it is what it shows.
bool isControl(const QQuickItem *item)
{
    return !isScrollingArea(item)
        && (item->activeFocusOnTab() || item->inherits("QQuickControl") || item->inherits("QQuickMouseArea"));
}

// Whether `item` draws something or takes the pointer: what a branch must reach to hold the pointer
// (an empty layer over the whole window holds nothing).
bool showsSomething(const QQuickItem *item)
{
    return (item->flags() & QQuickItem::ItemHasContents) || item->acceptedMouseButtons() != Qt::NoButton
        || item->acceptHoverEvents();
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

// The items from below `parent` down to the deepest one at `point` (in the scene) that shows
// something, on the branch drawn last that holds one; false when none does.
bool pathAt(const QQuickItem *parent, QPointF point, QList<QQuickItem *> &path)
{
    QList<QQuickItem *> children = parent->childItems();
    std::stable_sort(
        children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem *child = *it;
        if (!mayHold(child, point))
            continue;
        const qsizetype mark = path.size();
        path.append(child);
        if (pathAt(child, point, path))
            return true;
        if (showsSomething(child) && child->contains(child->mapFromScene(point)))
            return true;
        path.resize(mark);
    }
    return false;
}

// A scrolling area's offset along both axes.
QPointF offsetOf(const QQuickItem *area)
{
    return { area->property("contentX").toDouble(), area->property("contentY").toDouble() };
}

void setOffset(QQuickItem *area, QPointF offset)
{
    if (offset.x() != area->property("contentX").toDouble())
        area->setProperty("contentX", offset.x());
    if (offset.y() != area->property("contentY").toDouble())
        area->setProperty("contentY", offset.y());
}

// The offsets one axis of `area` can take: from its content's start, less its leading margin, to where
// its content's end, with its trailing margin, meets the viewport's end.
std::pair<double, double> boundsAlong(const QQuickItem *area, bool vertical)
{
    const double content = area->property(vertical ? "contentHeight" : "contentWidth").toDouble();
    const double leading = area->property(vertical ? "topMargin" : "leftMargin").toDouble();
    const double trailing = area->property(vertical ? "bottomMargin" : "rightMargin").toDouble();
    const double start = area->property(vertical ? "originY" : "originX").toDouble();
    const double viewport = vertical ? area->height() : area->width();
    const double lowest = start - leading;
    return { lowest, std::max(lowest, start + content + trailing - viewport) };
}

// `offset` brought within `area`'s bounds.
QPointF withinBounds(const QQuickItem *area, QPointF offset)
{
    const auto [left, right] = boundsAlong(area, false);
    const auto [top, bottom] = boundsAlong(area, true);
    return { std::clamp(offset.x(), left, right), std::clamp(offset.y(), top, bottom) };
}

// Whether the user moves `area` now: drags it, flicks it or turns the wheel over it.
bool isMovedByTheUser(const QQuickItem *area)
{
    return area->property("moving").toBool() || area->property("dragging").toBool();
}

QRectF sceneRectOf(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The part of the window its content is laid out in: an application window's content item (below its
// menu bar), else the whole window.
QRectF contentAreaOf(const QQuickWindow *window)
{
    const auto *content = window->property("contentItem").value<QQuickItem *>();
    return content && content != window->contentItem() ? sceneRectOf(content)
                                                       : QRectF(QPointF(0, 0), QSizeF(window->size()));
}

// What `item` stands on that may move within the window to hold what it shows: the innermost item round
// it that stands free over the window, placed by nothing beside it: a popup's item over the window's
// overlay, or a panel centred across the whole width of the window's content (a sheet over its scrim, a
// gate's card); inside the frontmost layer or holding it while one is open. A page beside the sidebar,
// or a card among others, is none.
QQuickItem *movableLayerOf(QQuickItem *item, const QQuickWindow *window)
{
    const QRectF area = contentAreaOf(window);
    for (QQuickItem *it = item; it && it->parentItem(); it = it->parentItem()) {
        const QRectF at = sceneRectOf(it);
        const QRectF round = sceneRectOf(it->parentItem());
        const bool free = it->inherits("QQuickPopupItem")
            || (round.width() >= area.width() - 1 && at.width() < round.width() - 1
                && std::abs(at.center().x() - round.center().x()) < 1);
        if (!free)
            continue;
        const QQuickItem *layer = KavloModal::frontmostLayer(it);
        if (!layer || layer == it || it->isAncestorOf(layer) || layer->isAncestorOf(it))
            return it;
        return nullptr;
    }
    return nullptr;
}

// Where `item` stands in the scene as its layout places it: its own scale (a button's hover and press)
// grows or shrinks it about its middle and moves it nowhere.
QPointF placeOf(const QQuickItem *item)
{
    const QQuickItem *parent = item->parentItem();
    return parent ? parent->mapToScene(item->position()) : item->position();
}

// `value` on whole device pixels.
double onWholePixels(double value, double scale)
{
    return std::round(value * scale) / scale;
}

} // namespace

namespace {

// Every anchor of the process, for a layout changed after a frame's polish to reach the one of its window.
QList<KavloScrollAnchor *> &anchors()
{
    static QList<KavloScrollAnchor *> all;
    return all;
}

} // namespace

KavloScrollAnchor::KavloScrollAnchor(QObject *parent)
    : QObject(parent)
{
    anchors().append(this);
}

KavloScrollAnchor::~KavloScrollAnchor()
{
    anchors().removeOne(this);
}

void KavloScrollAnchor::laidOutAgain(QQuickWindow *window)
{
    // Held once more: a second hold in a frame takes up only what moved since the first.
    for (KavloScrollAnchor *anchor : std::as_const(anchors())) {
        if (window && anchor->m_window == window)
            anchor->afterLayout();
    }
}

void KavloScrollAnchor::pointerAt(QQuickWindow *window, std::optional<QPointF> scenePoint)
{
    if (window != m_window) {
        releaseHolds(true);
        disconnect(m_frames);
        m_window = window;
        m_anchor = nullptr;
        // After the frame's layout (its polish), before it is synced for drawing: a scroll or a move
        // made here shows in the same frame as the layout it answers.
        if (window)
            m_frames = connect(
                window, &QQuickWindow::afterAnimating, this, &KavloScrollAnchor::afterLayout, Qt::DirectConnection);
    }
    // A pointer gone elsewhere holds nothing more of what lay under it before. What it reaches is held
    // from its arrival, as laid out when it arrives: a pointer that arrives and clicks in one turn (a
    // tap, a busy machine) has the change its click makes laid out before the next frame.
    if (scenePoint == m_point)
        return;
    m_point = scenePoint;
    releaseHolds(false);
    takeAnchor();
}

void KavloScrollAnchor::afterLayout()
{
    QQuickItem *anchor = m_anchor;
    if (m_window && m_window->size() != m_windowSize) {
        // The window's own resize lays everything out anew: what was moved to hold the pointer's place
        // goes back to where the layout puts it.
        releaseHolds(true);
    } else if (m_window && anchor && m_point && !m_keysLead && anchor->window() == m_window && anchor->isVisible()) {
        // Where it is to stand: where it stood, moved as far as others scrolled it since.
        const QPointF others = othersScrolled();
        // The user drags an area round it, or its content still glides after a flick or the wheel: the
        // content moves with them. (Qt counts an area as moving a while after the glide has come to rest.)
        bool userMoves = false;
        for (const QQuickItem *it = anchor->parentItem(); it && !userMoves; it = it->parentItem())
            userMoves = isScrollingArea(it)
                && (it->property("dragging").toBool()
                    || (it->property("moving").toBool() && others != m_othersScrolled));
        m_place -= others - m_othersScrolled;
        m_othersScrolled = others;
        if (!userMoves) {
            holdTheRow();
            // The layout's own move, on whole device pixels: a part of a pixel is held once the moves add
            // up to more than half of one.
            const QPointF moved = placeOf(anchor) - m_place;
            const double scale = m_window->effectiveDevicePixelRatio();
            const QPointF whole(onWholePixels(moved.x(), scale), onWholePixels(moved.y(), scale));
            if (!whole.isNull())
                holdInPlace(whole);
        }
    }
    // A holder that no longer shows holds nothing, nor does an area the user moves (the wheel, a drag):
    // its content is theirs to place.
    m_holds.removeIf([this](const Hold &hold) {
        if (hold.holder && hold.holder->isVisible() && hold.holder->window() == m_window
            && (hold.offset || !isMovedByTheUser(hold.holder)))
            return false;
        if (hold.offset)
            hold.offset->setOffset({});
        return true;
    });
    // The same item under the pointer keeps the place it is held at; another is held where it stands.
    const QPointer<QQuickItem> held = m_anchor;
    const QPointF place = m_place;
    takeAnchor();
    if (m_anchor && m_anchor == held && !m_keysLead)
        m_place = place;
}

void KavloScrollAnchor::holdInPlace(QPointF moved)
{
    QQuickItem *anchor = m_anchor;
    QPointF rest = moved;
    const auto taken = [](double value) { return std::abs(value) < 0.01; };
    // Within their bounds, innermost first: scrolled forward by the move, an area brings the item back.
    QQuickItem *innermostArea = nullptr;
    for (QQuickItem *it = anchor->parentItem(); it; it = it->parentItem()) {
        if (!isHoldingArea(it))
            continue;
        if (!innermostArea)
            innermostArea = it;
        const QPointF from = offsetOf(it);
        // An area held past its bounds already may stay there.
        const auto [left, right] = boundsAlong(it, false);
        const auto [top, bottom] = boundsAlong(it, true);
        const QPointF to(std::clamp(from.x() + rest.x(), std::min(left, from.x()), std::max(right, from.x())),
            std::clamp(from.y() + rest.y(), std::min(top, from.y()), std::max(bottom, from.y())));
        if (to != from) {
            setOffset(it, to);
            rest -= offsetOf(it) - from;
            if (holdOf(it))
                holdArea(it);
        }
        if (taken(rest.x()) && taken(rest.y()))
            return;
    }
    // Then the layer it stands in, within the window: a sheet that grows above the control keeps the
    // control under the pointer and grows upwards.
    if (QQuickItem *layer = movableLayerOf(anchor, m_window)) {
        const QRectF at = sceneRectOf(layer);
        const QRectF window = contentAreaOf(m_window);
        const auto within = [](double wanted, double before, double after) {
            // How far the layer may go along one axis: back to the window's edge it lies inside, no
            // further (a layer larger than the window stays put).
            return before < 0 || after < 0 ? 0.0 : std::clamp(wanted, -before, after);
        };
        const QPointF step(within(-rest.x(), at.left() - window.left(), window.right() - at.right()),
            within(-rest.y(), at.top() - window.top(), window.bottom() - at.bottom()));
        if (!step.isNull()) {
            Hold *hold = holdOf(layer);
            if (!hold || !hold->offset) {
                m_holds.removeIf([&](const Hold &each) { return each.holder == layer; });
                // The layer's offset from a hold let go before, else a new one.
                KavloHeldOffset *offset = nullptr;
                for (QObject *child : layer->children()) {
                    if (auto *earlier = dynamic_cast<KavloHeldOffset *>(child))
                        offset = earlier;
                }
                m_holds.append({ layer, offset ? offset : new KavloHeldOffset(layer), {}, {}, {} });
                hold = &m_holds.last();
            }
            hold->offset->setOffset(hold->offset->offset() + step);
            rest += step;
        }
        if (taken(rest.x()) && taken(rest.y()))
            return;
    }
    // What is left, the innermost area takes past its bounds, for as long as the pointer rests on it
    // (its content's length often follows the move only in a later frame's layout).
    if (innermostArea) {
        setOffset(innermostArea, offsetOf(innermostArea) + rest);
        holdArea(innermostArea);
    }
}

void KavloScrollAnchor::holdArea(QQuickItem *area)
{
    Hold *hold = holdOf(area);
    if (!hold) {
        m_holds.append({ area, nullptr, {}, {}, {} });
        hold = &m_holds.last();
        // The area puts its content back within its bounds itself, at once, each time they change: a
        // frame whose layout changes them twice leaves it at the first, which the bounds the frame ends
        // with no longer tell.
        const QMetaObject *type = area->metaObject();
        const QMetaMethod noted = metaObject()->method(metaObject()->indexOfSlot("noteHeldAreaScrolled()"));
        for (const char *name : { "contentX", "contentY" }) {
            const QMetaProperty property = type->property(type->indexOfProperty(name));
            if (property.hasNotifySignal())
                connect(area, property.notifySignal(), this, noted, Qt::UniqueConnection);
        }
    }
    hold->scrolled = offsetOf(area);
    hold->fixedX.reset();
    hold->fixedY.reset();
}

void KavloScrollAnchor::noteHeldAreaScrolled()
{
    auto *area = qobject_cast<QQuickItem *>(sender());
    Hold *hold = area ? holdOf(area) : nullptr;
    if (!hold || hold->offset)
        return;
    const QPointF now = offsetOf(area);
    const QPointF bound = withinBounds(area, hold->scrolled);
    const auto note = [](std::optional<double> &fixed, double held, double bound, double now) {
        if (std::abs(now - fixed.value_or(held)) < 0.01)
            return;
        if (held != bound && std::abs(now - bound) < 0.01)
            fixed = now;
        else
            fixed.reset();
    };
    note(hold->fixedX, hold->scrolled.x(), bound.x(), now.x());
    note(hold->fixedY, hold->scrolled.y(), bound.y(), now.y());
}

void KavloScrollAnchor::holdTheRow()
{
    QQuickItem *list = m_list;
    QQuickItem *row = m_row;
    if (!list || !row || list->size() == m_listSize || isMovedByTheUser(list))
        return;
    if (!list->isAncestorOf(row))
        return;
    const double scale = m_window->effectiveDevicePixelRatio();
    const QPointF moved = placeOf(row) - m_rowPlace;
    const QPointF whole(onWholePixels(moved.x(), scale), onWholePixels(moved.y(), scale));
    if (!whole.isNull())
        setOffset(list, offsetOf(list) + whole);
}

void KavloScrollAnchor::takeAnchor()
{
    m_anchor = nullptr;
    m_list = nullptr;
    m_row = nullptr;
    if (!m_window || !m_point)
        return;
    QList<QQuickItem *> path;
    if (!pathAt(m_window->contentItem(), *m_point, path))
        return;
    // The innermost list view on the way down, and its row there.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (!isListView(path.at(i)))
            continue;
        // The row's innermost control the pointer rests on, else the row.
        auto *content = path.at(i)->property("contentItem").value<QQuickItem *>();
        for (qsizetype j = i + 1; j < path.size(); ++j) {
            if (path.at(j)->parentItem() == content) {
                m_list = path.at(i);
                m_listSize = m_list->size();
                m_row = path.at(j);
            } else if (m_list && isControl(path.at(j))) {
                m_row = path.at(j);
            }
        }
        if (m_row)
            m_rowPlace = placeOf(m_row);
        break;
    }
    // The innermost control on the way down, else what the pointer rests on; a list view as a whole,
    // whose rows it places itself.
    QQuickItem *anchor = path.constLast();
    QQuickItem *control = nullptr;
    for (QQuickItem *item : std::as_const(path)) {
        if (isListView(item)) {
            control = item;
            break;
        }
        if (isControl(item))
            control = item;
    }
    if (control)
        anchor = control;
    m_anchor = anchor;
    m_place = placeOf(anchor);
    m_othersScrolled = othersScrolled();
    m_windowSize = m_window->size();
}

QPointF KavloScrollAnchor::othersScrolled() const
{
    QPointF sum;
    for (const QQuickItem *it = m_anchor ? m_anchor->parentItem() : nullptr; it; it = it->parentItem()) {
        if (!isScrollingArea(it))
            continue;
        QPointF offset = offsetOf(it);
        const auto found = std::find_if(
            m_holds.cbegin(), m_holds.cend(), [&](const Hold &hold) { return hold.holder == it && !hold.offset; });
        // An area held past its bounds that brought itself back within them moved the content as the
        // layout did: that is held as well. Any other scroll of it (the wheel, a screen's) is someone else's.
        if (found != m_holds.cend()) {
            if (found->fixedX && std::abs(offset.x() - *found->fixedX) < 0.01)
                offset.setX(found->scrolled.x());
            if (found->fixedY && std::abs(offset.y() - *found->fixedY) < 0.01)
                offset.setY(found->scrolled.y());
        }
        sum += offset;
    }
    return sum;
}

KavloScrollAnchor::Hold *KavloScrollAnchor::holdOf(const QQuickItem *holder)
{
    for (Hold &hold : m_holds) {
        if (hold.holder == holder)
            return &hold;
    }
    return nullptr;
}

void KavloScrollAnchor::releaseHolds(bool all)
{
    QList<Hold> kept;
    for (const Hold &hold : std::as_const(m_holds)) {
        const bool pointerOn = m_point && hold.holder && hold.holder->window() == m_window
            && sceneRectOf(hold.holder).contains(*m_point);
        if (!all && pointerOn)
            kept.append(hold);
        else
            release(hold);
    }
    m_holds = kept;
}

void KavloScrollAnchor::release(const Hold &hold)
{
    QQuickItem *holder = hold.holder;
    if (!holder)
        return;
    QPointF from;
    QPointF to;
    if (hold.offset) {
        from = hold.offset->offset();
    } else {
        from = offsetOf(holder);
        to = withinBounds(holder, from);
    }
    if (from == to)
        return;
    const QPointer<KavloHeldOffset> offset = hold.offset;
    const QPointer<QQuickItem> area = holder;
    const auto place = [offset, area](QPointF at) {
        if (offset)
            offset->setOffset(at);
        else if (area && !isMovedByTheUser(area))
            setOffset(area, at);
    };
    const int duration = KavloTokensObject::isMotionEnabled() ? KavloAnimation::fast.milliseconds() : 0;
    if (duration <= 0) {
        place(to);
        return;
    }
    // Back over the fast token's ease, as the layout's own changes move.
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [place](const QVariant &at) { place(at.toPointF()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kavlo
