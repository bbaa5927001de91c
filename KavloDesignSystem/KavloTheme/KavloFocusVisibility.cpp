#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"

#include "KavloDesignSystem/KavloTheme/KavloScrollAnchor.h"
#include "KavloDesignSystem/Tokens/KavloTypography.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QJSEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kavlo {

namespace {

// The room kept between a revealed control and the edge of what is seen.
constexpr double revealMargin = 8;
// How deep the search for things drawn over a scrolling area looks into a layer above it.
constexpr int coverSearchDepth = 8;

struct Covered {
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
};

QRectF sceneRectOf(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Children in the order they are drawn: by z, then in the order they were added.
QList<QQuickItem *> inPaintOrder(const QQuickItem *parent)
{
    QList<QQuickItem *> children = parent->childItems();
    std::stable_sort(
        children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    return children;
}

// What `item` and what it holds hide of `view` (a scrolling area's viewport, in the scene) along its
// edges. Only what draws counts, and only a band across the area touching one of its edges: a
// header or footer spans its width, a side panel its height. Something covering the whole area is a
// layer over the window (a scrim, a backdrop), not a band; what it holds is looked at all the same.
void collectCover(const QQuickItem *item, const QRectF &view, Covered &covered, int depth)
{
    if (depth > coverSearchDepth || !item->isVisible() || item->opacity() <= 0)
        return;
    const QRectF rect = sceneRectOf(item);
    if (item->flags().testFlag(QQuickItem::ItemHasContents) && rect.intersects(view)) {
        const QRectF hit = rect.intersected(view);
        const bool fromTop = rect.top() <= view.top() + 0.5;
        const bool toBottom = rect.bottom() >= view.bottom() - 0.5;
        const bool fromLeft = rect.left() <= view.left() + 0.5;
        const bool toRight = rect.right() >= view.right() - 0.5;
        if (hit.width() >= view.width() / 2 && fromTop != toBottom) {
            if (fromTop)
                covered.top = std::max(covered.top, rect.bottom() - view.top());
            else
                covered.bottom = std::max(covered.bottom, view.bottom() - rect.top());
        } else if (hit.height() >= view.height() / 2 && fromLeft != toRight) {
            if (fromLeft)
                covered.left = std::max(covered.left, rect.right() - view.left());
            else
                covered.right = std::max(covered.right, view.right() - rect.left());
        }
    }
    // A clipped item draws nothing of its children outside it.
    if (item->clip() && !rect.intersects(view))
        return;
    const QList<QQuickItem *> children = inPaintOrder(item);
    for (const QQuickItem *child : children)
        collectCover(child, view, covered, depth + 1);
}

// What is drawn over `area`: everything drawn after it or after any item that holds it.
Covered coverOf(const QQuickItem *area)
{
    const QRectF view = sceneRectOf(area);
    Covered covered;
    for (const QQuickItem *below = area; below->parentItem(); below = below->parentItem()) {
        const QList<QQuickItem *> siblings = inPaintOrder(below->parentItem());
        const auto self = std::find(siblings.cbegin(), siblings.cend(), below);
        for (auto above = self == siblings.cend() ? self : std::next(self); above != siblings.cend(); ++above)
            collectCover(*above, view, covered, 0);
    }
    return covered;
}

// The keys that move within a control: the arrows, Home and End, Page Up and Page Down.
bool movesTheKeys(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

bool isScrollingArea(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

// One axis of a scrolling area, by the names of its properties.
struct AreaAxis {
    const char *offset;
    const char *contentLength;
    const char *origin;
    const char *leadingMargin;
    const char *trailingMargin;
};
constexpr AreaAxis vertical { "contentY", "contentHeight", "originY", "topMargin", "bottomMargin" };
constexpr AreaAxis horizontal { "contentX", "contentWidth", "originX", "leftMargin", "rightMargin" };

struct Span {
    double before = 0;
    double after = 0;
};

// Scrolls `area` along one axis to show the stretch from `start` to `end` (in its content's
// coordinates) with `room` around it, clear of what `covered` hides. The offsets run from the origin less the leading
// margin to where the content's end, with the trailing margin, meets the viewport's end.
void scrollAlong(
    QQuickItem *area, const AreaAxis &axis, double viewport, Span covered, double start, double end, Span room)
{
    const double length = area->property(axis.contentLength).toDouble();
    const double leading = area->property(axis.leadingMargin).toDouble();
    const double trailing = area->property(axis.trailingMargin).toDouble();
    if (length + leading + trailing <= viewport)
        return;
    const double origin = area->property(axis.origin).toDouble();
    area->setProperty(axis.offset,
        KavloFocusVisibility::revealedOffset({ .offset = area->property(axis.offset).toDouble(),
            .viewport = viewport,
            .coveredBefore = covered.before,
            .coveredAfter = covered.after,
            .minimum = origin - leading,
            .maximum = origin + length + trailing - viewport,
            .start = start,
            .end = end,
            .marginBefore = room.before,
            .marginAfter = room.after }));
}

} // namespace

KavloFocusVisibility *KavloFocusVisibility::instance()
{
    static KavloFocusVisibility *object = [] {
        auto *created = new KavloFocusVisibility;
        // Parented to the application so it goes with it; QML engines never own it.
        if (auto *app = QCoreApplication::instance())
            created->setParent(app);
        return created;
    }();
    return object;
}

KavloFocusVisibility *KavloFocusVisibility::create(QQmlEngine *, QJSEngine *)
{
    auto *object = instance();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

KavloFocusVisibility::KavloFocusVisibility()
    : m_anchor(new KavloScrollAnchor(this))
{
    // Focus events reach an item through the application, so its filter sees every one of them,
    // whichever item or window they are sent to.
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool KavloFocusVisibility::afterFocusChange(Qt::FocusReason reason, bool shownBefore, bool lastPressWasKey)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::MouseFocusReason:
        return false;
    case Qt::ActiveWindowFocusReason:
        return shownBefore;
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        // A menu the keys opened (F10, Shift+F10) shows where they went, whatever was used before.
        return shownBefore || lastPressWasKey;
    case Qt::OtherFocusReason:
    case Qt::NoFocusReason:
        break;
    }
    return lastPressWasKey;
}

std::optional<QPointF> KavloFocusVisibility::pointerPlace(const QQuickWindow *window) const
{
    return window && window == m_pointerWindow.data() ? m_pointerPlace : std::nullopt;
}

void KavloFocusVisibility::followLastPress()
{
    setFromKeyboard(m_lastPressWasKey);
}

double KavloFocusVisibility::labelRoom()
{
    // The label: a caption line as drawn, 4 points above its field.
    return revealMargin + naturalLineHeight(KavloTextStyle::caption1) + 4;
}

double KavloFocusVisibility::revealedOffset(const RevealAxis &axis)
{
    const double highest = std::max(axis.minimum, axis.maximum);
    const double seenStart = axis.offset + axis.coveredBefore;
    const double seenEnd = axis.offset + axis.viewport - axis.coveredAfter;
    const double seen = seenEnd - seenStart;
    const double length = axis.end - axis.start;
    double offset = axis.offset;
    if (length > seen) {
        // Taller than what is seen: its top, unless it fills the view already.
        if (axis.start > seenStart || axis.end < seenEnd)
            offset = axis.start - axis.coveredBefore;
    } else {
        // The margins shrink alike where both do not fit.
        const double room = seen - length;
        const double margins = axis.marginBefore + axis.marginAfter;
        const double scale = margins > room && margins > 0 ? room / margins : 1;
        const double wantStart = axis.start - axis.marginBefore * scale;
        const double wantEnd = axis.end + axis.marginAfter * scale;
        if (wantStart < seenStart)
            offset = wantStart - axis.coveredBefore;
        else if (wantEnd > seenEnd)
            offset = wantEnd - axis.viewport + axis.coveredAfter;
    }
    return std::clamp(offset, axis.minimum, highest);
}

void KavloFocusVisibility::reveal(QQuickItem *ring, QQuickItem *control) const
{
    if (!ring)
        return;
    const auto wanted = [&] {
        QRectF rect = sceneRectOf(ring);
        if (control && control->isVisible())
            rect = rect.united(sceneRectOf(control));
        return rect;
    };
    for (QQuickItem *item = ring->parentItem(); item; item = item->parentItem()) {
        if (!isScrollingArea(item))
            continue;
        auto *content = item->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const Covered covered = coverOf(item);
        // Each axis in turn, the stretch worked out anew: scrolling one moves what is wanted.
        const QRectF down = content->mapRectFromScene(wanted());
        scrollAlong(item, vertical, item->height(), { covered.top, covered.bottom }, down.top(), down.bottom(),
            { labelRoom(), revealMargin });
        const QRectF across = content->mapRectFromScene(wanted());
        scrollAlong(item, horizontal, item->width(), { covered.left, covered.right }, across.left(), across.right(),
            { revealMargin, revealMargin });
    }
}

void KavloFocusVisibility::revealAfterLayout(QQuickItem *ring, QQuickItem *control)
{
    QQuickWindow *window = ring ? ring->window() : nullptr;
    if (!window)
        return;
    KavloFocusVisibility *self = this;
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = connect(window, &QQuickWindow::afterAnimating, self,
        [self, watch, ring = QPointer<QQuickItem>(ring), control = QPointer<QQuickItem>(control)] {
            disconnect(*watch);
            // Out of the frame's signal: the scroll asks for another frame.
            QMetaObject::invokeMethod(
                self,
                [self, ring, control] {
                    if (ring && ring->property("shown").toBool() && self->keysLead())
                        self->reveal(ring, control);
                },
                Qt::QueuedConnection);
        });
    window->update();
}

void KavloFocusVisibility::keepInView(QQuickItem *ring, QQuickItem *control)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_keptInView))
        disconnect(connection);
    m_keptInView.clear();
    if (!ring)
        return;
    const auto again = [this, ring = QPointer<QQuickItem>(ring), control = QPointer<QQuickItem>(control)] {
        // A change the keys did not lead keeps the content under the pointer instead.
        if (ring && ring->property("shown").toBool() && m_keysLead)
            revealAfterLayout(ring, control);
    };
    for (QQuickItem *item = ring->parentItem(); item; item = item->parentItem()) {
        if (!isScrollingArea(item) || item->inherits("QQuickItemView"))
            continue;
        m_keptInView.append(connect(item, SIGNAL(contentHeightChanged()), this, SLOT(keepRingInView())));
        m_keptInView.append(connect(item, SIGNAL(contentWidthChanged()), this, SLOT(keepRingInView())));
    }
    m_keepRing = again;
}

void KavloFocusVisibility::keepRingInView()
{
    if (m_keepRing)
        m_keepRing();
}

bool KavloFocusVisibility::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // A key first reaches the focus as a shortcut's question: one a shortcut takes (F10 opening the menu
    // bar) is never pressed after it.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        m_lastPressWasKey = true;
        setKeysLead(true);
        // A move the keys make without moving the focus (between a switch's segments, a list's rows,
        // a calendar's days) shows where they are, as a move of the focus itself does.
        if (movesTheKeys(static_cast<QKeyEvent *>(event)->key()))
            setFromKeyboard(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        m_lastPressWasKey = false;
        setKeysLead(false);
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            followPointer(watched, event);
        break;
    case QEvent::Wheel:
        setKeysLead(false);
        followPointer(watched, event);
        break;
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        followPointer(watched, event);
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        setFromKeyboard(afterFocusChange(reason, m_fromKeyboard, m_lastPressWasKey));
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            setKeysLead(true);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KavloFocusVisibility::followPointer(QObject *watched, QEvent *event)
{
    // A pointer event reaches the window first, then the items it is delivered to: the window's says
    // where the pointer stands.
    auto *window = qobject_cast<QQuickWindow *>(watched);
    if (!window)
        return;
    if (event->type() == QEvent::Leave) {
        m_pointerWindow = nullptr;
        m_anchor->pointerAt(window, std::nullopt);
        return;
    }
    const QPointF point = static_cast<QSinglePointEvent *>(event)->scenePosition();
    // A move to a new place is the user working with the pointer; the window's own repeats of where
    // it stands are not.
    if (event->type() == QEvent::MouseMove && m_pointerPlace && *m_pointerPlace != point)
        setKeysLead(false);
    m_pointerPlace = point;
    m_pointerWindow = window;
    m_anchor->pointerAt(window, point);
}

void KavloFocusVisibility::setKeysLead(bool keysLead)
{
    m_anchor->setKeysLead(keysLead);
    if (keysLead == m_keysLead)
        return;
    m_keysLead = keysLead;
    emit keysLeadChanged();
}

void KavloFocusVisibility::setFromKeyboard(bool fromKeyboard)
{
    if (fromKeyboard == m_fromKeyboard)
        return;
    m_fromKeyboard = fromKeyboard;
    emit fromKeyboardChanged();
}

} // namespace kavlo
