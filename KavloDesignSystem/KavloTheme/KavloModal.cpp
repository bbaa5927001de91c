#include "KavloDesignSystem/KavloTheme/KavloModal.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace kavlo {

namespace {

// Every attached object, and those that mark a layer. All of them live on the GUI thread.
QList<KavloModalAttached *> &allAttached()
{
    static QList<KavloModalAttached *> all;
    return all;
}

QList<QPointer<KavloModalAttached>> &layers()
{
    static QList<QPointer<KavloModalAttached>> open;
    return open;
}

bool &refreshScheduled()
{
    static bool scheduled = false;
    return scheduled;
}

// Bindings that read `frontmost` follow on the next turn: a layer may open or close in the middle
// of a scene change (a Loader building or tearing down its item), where re-evaluating every
// binding of the window at once is unsafe.
void scheduleRefresh()
{
    if (refreshScheduled() || !QCoreApplication::instance())
        return;
    refreshScheduled() = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            refreshScheduled() = false;
            QList<QPointer<KavloModalAttached>> targets;
            for (KavloModalAttached *attached : std::as_const(allAttached()))
                targets.append(attached);
            for (const QPointer<KavloModalAttached> &attached : std::as_const(targets)) {
                if (attached)
                    attached->refresh();
            }
        },
        Qt::QueuedConnection);
}

QList<QQuickItem *> chainFromRoot(QQuickItem *item)
{
    QList<QQuickItem *> chain;
    for (QQuickItem *it = item; it; it = it->parentItem())
        chain.prepend(it);
    return chain;
}

// True when `a` is drawn after `b`: siblings paint by z, then in the order of their parent's
// children (Qt Quick's own paint order).
bool drawnAbove(QQuickItem *a, QQuickItem *b)
{
    const QList<QQuickItem *> chainA = chainFromRoot(a);
    const QList<QQuickItem *> chainB = chainFromRoot(b);
    qsizetype common = 0;
    while (common < chainA.size() && common < chainB.size() && chainA.at(common) == chainB.at(common))
        ++common;
    if (common == 0)
        return false;
    if (common == chainA.size())
        return false; // `a` holds `b`, which is drawn over it
    if (common == chainB.size())
        return true;
    QQuickItem *siblingA = chainA.at(common);
    QQuickItem *siblingB = chainB.at(common);
    if (siblingA->z() != siblingB->z())
        return siblingA->z() > siblingB->z();
    const QList<QQuickItem *> siblings = chainA.at(common - 1)->childItems();
    return siblings.indexOf(siblingA) > siblings.indexOf(siblingB);
}

// Whether `item` belongs to `layer`: it lies inside it, or in a popup a control inside it opened (a
// picker's list, a date field's calendar), which Qt Quick puts on the window's overlay rather than
// under the control.
bool holds(const QQuickItem *layer, const QQuickItem *item)
{
    for (const QQuickItem *it = item; it;) {
        if (it == layer)
            return true;
        QObject *owner = it->parent();
        if (it->inherits("QQuickPopupItem") && owner && owner->inherits("QQuickPopup"))
            it = owner->property("parent").value<QQuickItem *>();
        else
            it = it->parentItem();
    }
    return false;
}

// Holds the keyboard inside the frontmost layer of the window a key goes to (see KavloModal). It
// sees every key before the window hands it to an item, so neither Qt Quick's own tab chain (which
// runs through the whole window unless a popup fences it) nor a control that keeps Tab for itself
// can take the focus out of the layer.
class LayerFocusTrap final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_layerAtPress = KavloModal::frontmostLayerOf(qobject_cast<QQuickWindow *>(watched));
            return false;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            dropPassiveGrabsBeneath(static_cast<QPointerEvent *>(event));
            return false;
        case QEvent::KeyPress:
            break;
        default:
            return false;
        }
        auto *window = qobject_cast<QQuickWindow *>(watched);
        QQuickItem *layer = window ? KavloModal::frontmostLayerOf(window) : nullptr;
        if (!layer)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        QQuickItem *focused = window->activeFocusItem();
        const Qt::KeyboardModifiers chord
            = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && chord == Qt::NoModifier) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (QQuickItem *next = KavloModal::nextTabStopIn(layer, focused, forward))
                next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            else if (!holds(layer, focused))
                layer->forceActiveFocus(Qt::OtherFocusReason);
            return true;
        }
        if (!holds(layer, focused)) {
            // Into the layer before the key is delivered: the window hands it to its focus item then.
            QQuickItem *first = KavloModal::nextTabStopIn(layer, nullptr, true);
            (first ? first : layer)->forceActiveFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    // Qt Quick hands a press on to the pointer handlers of every item beneath the point once an item
    // above has accepted it, and a handler that only watches (a tap handler) acts on the release
    // unless someone took the point for itself. A list in a layer accepts the press without taking
    // it (it waits to see whether a drag follows), so a tap on a row of a layer's list also tapped
    // the field or card lying beneath the layer. Before the point moves or is released, the
    // handlers outside the layer that was frontmost at the press lose their watch on it.
    void dropPassiveGrabsBeneath(QPointerEvent *event)
    {
        QQuickItem *layer = m_layerAtPress;
        if (!layer)
            return;
        for (const QEventPoint &point : event->points()) {
            const QList<QPointer<QObject>> watchers = event->passiveGrabbers(point);
            for (const QPointer<QObject> &watcher : watchers) {
                auto *item = watcher ? qobject_cast<QQuickItem *>(watcher->parent()) : nullptr;
                if (item && !holds(layer, item) && !item->isAncestorOf(layer))
                    event->removePassiveGrabber(point, watcher.data());
            }
        }
        if (event->type() == QEvent::MouseButtonRelease)
            m_layerAtPress = nullptr;
    }

    QPointer<QQuickItem> m_layerAtPress;
};

void trapKeysInLayers()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(new LayerFocusTrap(QCoreApplication::instance()));
}

} // namespace

KavloModalAttached::KavloModalAttached(QObject *attachee)
    : QObject(attachee)
    , m_attachee(attachee)
{
    allAttached().append(this);
    watchItem();
}

KavloModalAttached::~KavloModalAttached()
{
    allAttached().removeOne(this);
    if (m_isLayer) {
        layers().removeAll(QPointer<KavloModalAttached>(this));
        layers().removeAll(QPointer<KavloModalAttached>());
        scheduleRefresh();
    }
}

void KavloModalAttached::setLayer(bool isLayer)
{
    if (m_isLayer == isLayer)
        return;
    m_isLayer = isLayer;
    if (isLayer) {
        trapKeysInLayers();
        layers().append(this);
    } else
        layers().removeAll(QPointer<KavloModalAttached>(this));
    scheduleRefresh();
    emit layerChanged();
}

QQuickItem *KavloModalAttached::item() const
{
    for (QObject *object = m_attachee; object; object = object->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(object))
            return item;
        // A popup is no item: what it shows is its content item.
        if (object->inherits("QQuickPopup"))
            return object->property("contentItem").value<QQuickItem *>();
    }
    return nullptr;
}

void KavloModalAttached::watchItem()
{
    QQuickItem *current = item();
    if (current == m_watched)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = current;
    if (!current)
        return;
    // Moving into or out of a window or under another parent can change which layer holds it; a
    // layer's own visibility decides whether it is open at all.
    const auto moved = [this] {
        if (m_isLayer)
            scheduleRefresh();
        refresh();
    };
    connect(current, &QQuickItem::windowChanged, this, moved);
    connect(current, &QQuickItem::parentChanged, this, moved);
    connect(current, &QQuickItem::visibleChanged, this, [this] {
        if (m_isLayer)
            scheduleRefresh();
    });
}

void KavloModalAttached::refresh()
{
    watchItem();
    const bool now = KavloModal::isFrontmost(item());
    if (now != m_lastFrontmost) {
        m_lastFrontmost = now;
        emit frontmostChanged();
    }
}

bool KavloModalAttached::isFrontmost() const
{
    m_lastFrontmost = KavloModal::isFrontmost(item());
    return m_lastFrontmost;
}

KavloModalAttached *KavloModal::qmlAttachedProperties(QObject *object)
{
    return new KavloModalAttached(object);
}

QQuickItem *KavloModal::frontmostLayer(const QQuickItem *item)
{
    return item ? frontmostLayerOf(item->window()) : nullptr;
}

QQuickItem *KavloModal::frontmostLayerOf(const QQuickWindow *window)
{
    if (!window)
        return nullptr;
    QQuickItem *front = nullptr;
    for (const QPointer<KavloModalAttached> &layer : std::as_const(layers())) {
        QQuickItem *candidate = layer ? layer->item() : nullptr;
        if (!candidate || candidate->window() != window || !candidate->isVisible())
            continue;
        if (!front || drawnAbove(candidate, front))
            front = candidate;
    }
    return front;
}

QQuickItem *KavloModal::nextTabStopIn(QQuickItem *layer, QQuickItem *from, bool forward)
{
    if (!layer)
        return nullptr;
    // The window's tab chain, walked from where the focus is (or from the layer itself, whose first
    // descendant comes next) until it comes back into the layer; a chain that returns to its start,
    // or to any item twice, has no other stop there.
    QQuickItem *const start = holds(layer, from) ? from : layer;
    QSet<QQuickItem *> seen { start };
    for (QQuickItem *it = start->nextItemInFocusChain(forward); it && !seen.contains(it);
         it = it->nextItemInFocusChain(forward)) {
        seen.insert(it);
        if (it != layer && holds(layer, it))
            return it;
    }
    return nullptr;
}

bool KavloModal::isFrontmost(const QQuickItem *item)
{
    const QQuickItem *front = frontmostLayer(item);
    return !front || front == item || front->isAncestorOf(item);
}

} // namespace kavlo
