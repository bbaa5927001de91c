#include "KavloDesignSystem/KavloTheme/KavloModal.h"

#include "KavloDesignSystem/KavloTheme/KavloLayerRegistry.h"
#include "KavloDesignSystem/KavloTheme/KavloWindowKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

// The layers of each window and which of them is in front (`frontmost`); what the keys do as layers
// open and close, after a navigation and after an action, and the window's input filter, each have a
// file of their own.

namespace kavlo {

namespace {

// Every attached object, and those that mark a layer. All of them live on the GUI thread.
QList<KavloModalAttached *> &attachedObjects()
{
    static QList<KavloModalAttached *> all;
    return all;
}

QList<QPointer<KavloModalAttached>> &layers()
{
    static QList<QPointer<KavloModalAttached>> open;
    return open;
}

// Counts the layers as they open, so the one opened last is known.
quint64 lastOpenOrder = 0;

// Bindings that read `frontmost` follow on the next turn: a layer may open or close in the middle
// of a scene change (a Loader building or tearing down its item), where re-evaluating every
// binding of the window at once is unsafe.
void scheduleRefresh()
{
    static bool scheduled = false;
    if (scheduled || !QCoreApplication::instance())
        return;
    scheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            scheduled = false;
            const QList<QPointer<KavloModalAttached>> targets(attachedObjects().cbegin(), attachedObjects().cend());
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

} // namespace

const QList<KavloModalAttached *> &keys::allModalAttached()
{
    return attachedObjects();
}

quint64 keys::lastLayerOpening()
{
    return lastOpenOrder;
}

quint64 keys::countLayerOpening()
{
    return ++lastOpenOrder;
}

KavloModalAttached::KavloModalAttached(QObject *attachee)
    : QObject(attachee)
    , m_attachee(attachee)
{
    // Installed with the first attached object rather than the first layer: a press that opens the
    // first layer must already be seen going down.
    KavloModal::watchTheKeys();
    attachedObjects().append(this);
    watchItem();
}

KavloModalAttached::~KavloModalAttached()
{
    attachedObjects().removeOne(this);
    if (m_isLayer) {
        layers().removeAll(QPointer<KavloModalAttached>(this));
        layers().removeAll(QPointer<KavloModalAttached>());
        scheduleRefresh();
    }
    // The item is being destroyed: only what was noted when the layer opened is read.
    if (m_isOpen)
        returnFocusOnClose();
}

void KavloModalAttached::setLayer(bool isLayer)
{
    if (m_isLayer == isLayer)
        return;
    m_isLayer = isLayer;
    if (isLayer)
        layers().append(this);
    else
        layers().removeAll(QPointer<KavloModalAttached>(this));
    scheduleRefresh();
    updateOpen();
    updateShownInPlace();
    emit layerChanged();
}

void KavloModalAttached::setReturnFocusTo(QQuickItem *item)
{
    if (m_returnFocusTo == item)
        return;
    m_returnFocusTo = item;
    emit returnFocusToChanged();
}

void KavloModalAttached::setCommandKeys(const QStringList &keys)
{
    if (m_commandKeys == keys)
        return;
    m_commandKeys = keys;
    m_commandSequences.clear();
    for (const QString &key : keys) {
        const QKeySequence sequence(key, QKeySequence::PortableText);
        if (!sequence.isEmpty())
            m_commandSequences.append(sequence);
    }
    emit commandKeysChanged();
}

bool KavloModalAttached::holdsBack(const QKeyEvent *key) const
{
    if (m_commandSequences.isEmpty() || KavloModal::isFrontmost(item()))
        return false;
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    return m_commandSequences.contains(pressed);
}

void KavloModalAttached::setInPlace(bool inPlace)
{
    if (m_isInPlace == inPlace)
        return;
    m_isInPlace = inPlace;
    updateShownInPlace();
    emit inPlaceChanged();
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
    KavloWindowKeys::of(current->window());
    // Moving into or out of a window or under another parent can change which layer holds it; a
    // layer's own visibility decides whether it is open at all.
    const auto moved = [this] {
        if (QQuickItem *now = item())
            KavloWindowKeys::of(now->window());
        if (m_isLayer)
            scheduleRefresh();
        refresh();
        updateOpen();
        updateShownInPlace();
    };
    connect(current, &QQuickItem::windowChanged, this, moved);
    connect(current, &QQuickItem::parentChanged, this, moved);
    connect(current, &QQuickItem::visibleChanged, this, [this] {
        if (m_isLayer)
            scheduleRefresh();
        updateOpen();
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

bool KavloModal::holds(const QQuickItem *layer, const QQuickItem *item)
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

bool KavloModal::isDrawnAbove(QQuickItem *a, QQuickItem *b)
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

QQuickItem *KavloModal::frontmostLayerOf(const QQuickWindow *window)
{
    if (!window)
        return nullptr;
    QQuickItem *front = nullptr;
    for (const QPointer<KavloModalAttached> &layer : std::as_const(layers())) {
        QQuickItem *candidate = layer ? layer->item() : nullptr;
        if (!candidate || candidate->window() != window || !candidate->isVisible())
            continue;
        if (!front || isDrawnAbove(candidate, front))
            front = candidate;
    }
    return front;
}

bool KavloModal::isFrontmost(const QQuickItem *item)
{
    const QQuickItem *front = frontmostLayer(item);
    return !front || front == item || front->isAncestorOf(item);
}

} // namespace kavlo
