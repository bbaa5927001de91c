// Qt's private headers of the platform integration and of items: this source is kept out of the unity
// batches (tests/KavloApp/CMakeLists.txt), as Xlib's macros, which the real input's source brings in,
// clash with names in them.
#include "tests/KavloApp/Support/ReaderInProcess.h"

#include <QQuickWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQuick/private/qquickitem_p.h>

namespace kavlo::test {

namespace {

// The recorder's state sits in function-local statics because a Qt update handler is a plain
// function pointer and can carry none of its own; each is created on first use and lasts as long
// as the process.
QList<ToldEvent> &recorded()
{
    static QList<ToldEvent> events;
    return events;
}

bool &recording()
{
    static bool on = false;
    return on;
}

// Whether accessibility was on before the reader turned it on (a bridge a session bus enabled).
bool &wasActive()
{
    static bool active = false;
    return active;
}

bool &beneathTheProgram()
{
    static bool beneath = false;
    return beneath;
}

// Walks up the parents and keeps the first three non-empty object names, nearest first: an unnamed
// QQuickText within "row" within "list" gives "QQuickText:row<list". Anything but a Qt Quick item
// gives an empty string.
QString describeObject(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item)
        return {};
    QStringList names;
    for (const QQuickItem *it = item; it && names.size() < 3; it = it->parentItem()) {
        if (!it->objectName().isEmpty())
            names.append(it->objectName());
    }
    return QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(':') + names.join(QLatin1Char('<'));
}

// Beneath the program's handler, and above nothing: what it hands on goes to the bridge.
void record(QAccessibleEvent *event)
{
    QAccessibleInterface *element = recording() ? event->accessibleInterface() : nullptr;
    // Of the elements that show, a notification is announced (Qt tells every element that turns visible).
    const bool announced = event->type() == QAccessible::ObjectShow && element
        && (element->role() == QAccessible::Notification || element->role() == QAccessible::AlertMessage);
    if (recording() && (event->type() == QAccessible::Focus || announced)) {
        QList<QPointer<QQuickItem>> holders;
        // A popup's item is parented to the window's overlay, so plain parents would lose the
        // control that opened it. From such an item the walk goes on at the popup's own parent: a
        // row of a picker's list leads to the list, the popup's item, then the picker.
        for (QQuickItem *it = qobject_cast<QQuickItem *>(event->object()); it;) {
            holders.append(it);
            QObject *owner = it->parent();
            it = it->inherits("QQuickPopupItem") && owner && owner->inherits("QQuickPopup")
                ? owner->property("parent").value<QQuickItem *>()
                : it->parentItem();
        }
        recorded().append({ event->type(), element ? element->text(QAccessible::Name) : QString(),
            describeObject(event->object()), event->object(), holders });
    }
    // With this handler still installed, updateAccessibility would call it again without end. With
    // none installed, Qt passes the event to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&record);
}

QPlatformAccessibility *platformAccessibility()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

} // namespace

// The handler is installed on the first call only; later calls return that first answer. Where a
// handler was there already it is put back in the recorder's place, and nothing is recorded.
bool recordWhatTheBridgeIsTold()
{
    static const bool beneath = [] {
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&record);
        if (previous)
            QAccessible::installUpdateHandler(previous);
        return previous == nullptr;
    }();
    beneathTheProgram() = beneath;
    return beneath;
}

// The events and flags are shared by the process, so only one reader may live at a time: a second
// would empty the first's list. Whether accessibility was on must be read before it is turned on,
// since the destructor leaves it on if it was.
ReaderInProcess::ReaderInProcess()
{
    recorded().clear();
    recording() = true;
    wasActive() = QAccessible::isActive();
    if (QPlatformAccessibility *accessibility = platformAccessibility())
        accessibility->setActive(true);
}

ReaderInProcess::~ReaderInProcess()
{
    recording() = false;
    recorded().clear();
    if (QPlatformAccessibility *accessibility = platformAccessibility(); accessibility && !wasActive())
        accessibility->setActive(false);
}

bool ReaderInProcess::isListening() const
{
    return beneathTheProgram() && QAccessible::isActive();
}

const QList<ToldEvent> &ReaderInProcess::told() const
{
    return recorded();
}

void ReaderInProcess::clear()
{
    recorded().clear();
}

bool isCulled(const QQuickItem *item)
{
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        // Only the delegate itself carries the flag, so an item inside it is found by looking at
        // its parents.
        if (QQuickItemPrivate::get(it)->culled)
            return true;
    }
    return false;
}

QString whyNotDrawn(const QQuickItem *item)
{
    if (!item || !item->window())
        return QStringLiteral("in no window");
    if (isCulled(item))
        return QStringLiteral("culled by its list");
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible())
            return QStringLiteral("hidden");
        if (it->opacity() <= 0)
            return QStringLiteral("transparent in ") + describeObject(const_cast<QQuickItem *>(it));
    }
    // What it draws: a text's lines may reach past its box.
    QRectF drawn = item->mapRectToScene(item->boundingRect());
    drawn = drawn.intersected(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
    // Clipping starts at the parent, as the item's own clip does not cut its own box. With 10
    // pixels left inside the window and a clipping area covering 0.5 of them, the item counts as
    // not drawn.
    for (const QQuickItem *area = item->parentItem(); area && !drawn.isEmpty(); area = area->parentItem()) {
        if (area->clip())
            drawn = drawn.intersected(area->mapRectToScene(QRectF(0, 0, area->width(), area->height())));
    }
    if (drawn.width() < 1 || drawn.height() < 1)
        return QStringLiteral("out of the window or clipped");
    return {};
}

bool isDrawn(const QQuickItem *item)
{
    return whyNotDrawn(item).isEmpty();
}

KeysAsRead keysAsRead(QQuickWindow *window, const QQuickItem *scope)
{
    KeysAsRead read;
    QList<QAccessibleInterface *> pending { QAccessible::queryAccessibleInterface(window) };
    while (!pending.isEmpty()) {
        QAccessibleInterface *element = pending.takeLast();
        if (!element || !element->isValid())
            continue;
        // Children are queued before any check on the element, so those of the window, which is no
        // item, and of elements outside the scope are still visited.
        for (int i = 0; i < element->childCount(); ++i)
            pending.append(element->child(i));
        auto *item = qobject_cast<QQuickItem *>(element->object());
        if (!item)
            continue;
        const QAccessible::State state = element->state();
        // Focus is gathered over the whole window, before the scope is looked at; a null scope
        // leaves only the undrawn list empty.
        if (state.focused)
            read.focused.append(item);
        const bool within = scope && (item == scope || scope->isAncestorOf(item));
        if (!within || !state.focusable || state.invisible || state.offscreen)
            continue;
        if (const QString why = whyNotDrawn(item); !why.isEmpty())
            read.undrawn.append(
                QStringLiteral("\"%1\" (%2), %3").arg(element->text(QAccessible::Name), describeObject(item), why));
    }
    return read;
}

} // namespace kavlo::test
