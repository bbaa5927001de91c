#include "KavloDesignSystem/KavloTheme/KavloAccessible.h"

#include "KavloCore/Foundation/SpokenText.h"
#include "KavloDesignSystem/KavloTheme/KavloAtSpiStates.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

// Qt Quick's accessible item, whose reading of states this library completes: Qt 6.4 offers no public
// way to report an item disabled or focused other than by its own focus.
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace kavlo {

namespace {

// Whether nothing of `item` shows: it lies wholly outside an ancestor that clips (a list scrolled
// past it, a lane cut by the panel beside it) or outside the window.
bool isClippedOut(const QQuickItem *item)
{
    const QQuickWindow *window = item->window();
    if (!window)
        return false;
    QRectF shown = item->mapRectToScene(item->boundingRect());
    if (shown.isEmpty())
        return false;
    shown = shown.intersected(QRectF(QPointF(0, 0), window->size()));
    for (const QQuickItem *ancestor = item->parentItem(); ancestor && !shown.isEmpty();
         ancestor = ancestor->parentItem()) {
        if (ancestor->clip())
            shown = shown.intersected(ancestor->mapRectToScene(ancestor->boundingRect()));
    }
    return shown.width() < 1 || shown.height() < 1;
}

// Whether a list keeps `item`, or an item that holds it, out of what it draws: a delegate in its pool
// of reusable ones, or one it released (the card of a task just deleted), which Qt Quick culls rather
// than hides. It stays visible, and would be read as showing where nothing of it is drawn.
bool isCulled(const QQuickItem *item)
{
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (QQuickItemPrivate::get(it)->culled)
            return true;
    }
    return false;
}

// What a user acts on. A text or a picture that takes no input only to leave it to what holds it (a
// message's text leaves presses to its row) is no control drawn disabled: a reader would call every
// message unavailable.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::StaticText:
    case QAccessible::Heading:
    case QAccessible::Graphic:
    case QAccessible::Grouping:
    case QAccessible::Pane:
    case QAccessible::Client:
    case QAccessible::Separator:
    case QAccessible::Indicator:
    case QAccessible::Whitespace:
    case QAccessible::NoRole:
        return false;
    default:
        return true;
    }
}

// How `item` stands to the frontmost layer of its window (a sheet, a popover, a menu that holds the
// keys): the layer itself (or the popup that shows it), inside it, or beneath it. What lies beneath an
// open layer is inert: the keys and the pointer cannot reach it, so a reader is not to either.
enum class LayerPlace { noLayer, isLayer, inside, beneath };

LayerPlace placeBesideLayer(QQuickItem *item)
{
    QQuickItem *layer = KavloModal::frontmostLayerOf(item->window());
    if (!layer)
        return LayerPlace::noLayer;
    if (item == layer || (item->inherits("QQuickPopupItem") && item->isAncestorOf(layer)))
        return LayerPlace::isLayer;
    // What holds the layer holds the page too; what lies over the layer (the toast) stays in reach.
    if (item->isAncestorOf(layer) || KavloModal::holds(layer, item) || KavloModal::isDrawnAbove(item, layer))
        return LayerPlace::inside;
    return LayerPlace::beneath;
}

// The items whose `keyCurrent` holds now: the key rows of the lists that hold the keys (one or two).
QSet<const QQuickItem *> &keyCurrentItems()
{
    static QSet<const QQuickItem *> items;
    return items;
}

// The focus scope `item` lies in (a sheet's, a panel's), or null.
const QQuickItem *focusScopeAround(const QQuickItem *item)
{
    for (const QQuickItem *it = item->parentItem(); it; it = it->parentItem()) {
        if (it->flags() & QQuickItem::ItemIsFocusScope)
            return it;
    }
    return nullptr;
}

// Whether `item` reports itself focused: only the item that holds the keys does, or, in a list that
// keeps them as one stop (or a picker with its list open), its key row in its place; so does a row a
// field marks with the arrow keys beside it in the scope they share (the search's result), the field
// keeping the keys only for what is typed. Qt Quick marks every focus scope above the item with the
// keys as focused too (a sheet's dialog while its field holds them, a list while its row does), and a
// reader would meet several elements that say they hold the keys.
bool reportsFocus(const QQuickItem *item, const KavloAccessible *attached)
{
    if (attached && attached->keyCurrent())
        return true;
    const QQuickWindow *window = item->window();
    if (!window || window->activeFocusItem() != item)
        return false;
    const QSet<const QQuickItem *> &rows = keyCurrentItems();
    const QQuickItem *scope = focusScopeAround(item);
    return std::none_of(rows.cbegin(), rows.cend(), [&](const QQuickItem *row) {
        return KavloModal::holds(item, row) || (scope && KavloModal::holds(scope, row));
    });
}

// The roles of what only holds controls: a layer's dialog, a window, a pane or a group that is no stop.
bool isHolderRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Dialog:
    case QAccessible::Window:
    case QAccessible::Pane:
    case QAccessible::Client:
    case QAccessible::Grouping:
    case QAccessible::Form:
    case QAccessible::NoRole:
        return true;
    default:
        return false;
    }
}

// Whether `event` tells a reader the keys reached what only holds controls (a sheet's dialog, a pane):
// Qt Quick gives the keys to the nearest focus scope as it hides or destroys the control that had them,
// or as a layer opens, and tells the element that stands for the scope, before they go on, frames
// later, to the control they land on (the next line's field, the row in a removed row's place, the
// layer's first control). Heard, it would have a reader say the dialog's name on the way each time. A
// holder that is a stop of its own (a member's row) is a control, and is told.
bool announcesAHolderOnTheWay(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return false;
    auto *item = qobject_cast<QQuickItem *>(event->object());
    if (!item || item->activeFocusOnTab())
        return false;
    const QAccessibleInterface *element = event->accessibleInterface();
    if (!element || !isHolderRole(element->role()))
        return false;
    // Only as the keys come to rest in it (on it, or on a scope inside it that reads as it): an item of
    // the program's own that tells a focus while the keys stand elsewhere means it.
    const QQuickWindow *window = item->window();
    const QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    return focused && (focused == item || (item->isAncestorOf(focused) && !focused->activeFocusOnTab()));
}

QAccessible::UpdateHandler previousUpdateHandler = nullptr;

// Whether `event` tells a reader the keys reached a list that may keep them as one stop (a board, the
// messages, a view's tabs): its key row, which stands for it, is told in its place once the list's
// bindings have followed the keys, on the same turn.
bool announcesAListTakingTheKeys(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus || !qobject_cast<QQuickItem *>(event->object()))
        return false;
    const QAccessibleInterface *element = event->accessibleInterface();
    switch (element ? element->role() : QAccessible::NoRole) {
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
        return true;
    default:
        return false;
    }
}

void handOn(QAccessibleEvent *event);

// Tells a reader the keys rest on `list` itself, unless a key row of it stands for them by then; while
// none does, looked at again after each of the next `frames` frames (its rows are built with the
// frame's layout), and told after the last.
void tellListUnlessARowStands(const QPointer<QQuickItem> &list, int frames)
{
    QQuickWindow *window = list ? list->window() : nullptr;
    if (!window || window->activeFocusItem() != list || !QAccessible::isActive())
        return;
    const QSet<const QQuickItem *> &rows = keyCurrentItems();
    if (std::any_of(rows.cbegin(), rows.cend(), [&](const QQuickItem *row) { return KavloModal::holds(list, row); }))
        return;
    if (frames <= 0) {
        QAccessibleEvent told(list.data(), QAccessible::Focus);
        handOn(&told);
        return;
    }
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(window, &QQuickWindow::afterAnimating, window, [list, frames, watch] {
        QObject::disconnect(*watch);
        // Out of the frame's signal, once what the frame's layout built has set its bindings.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [list, frames] { tellListUnlessARowStands(list, frames - 1); },
            Qt::QueuedConnection);
    });
    window->update();
}

// Hands every accessibility event on, as the window would without this handler (to the handler that
// was installed before it, else the platform's bridge), but for a focus event on the way, and a
// list's own as the keys enter it: one move, one focus event, on its key row (the item, never its list
// first); a list that has none within a few frames is told then, if it still holds them.
void handOnUpdate(QAccessibleEvent *event)
{
    if (announcesAHolderOnTheWay(event))
        return;
    if (announcesAListTakingTheKeys(event)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [list = QPointer<QQuickItem>(qobject_cast<QQuickItem *>(event->object()))] {
                tellListUnlessARowStands(list, 3);
            },
            Qt::QueuedConnection);
        return;
    }
    handOn(event);
}

void handOn(QAccessibleEvent *event)
{
    QAccessible::installUpdateHandler(previousUpdateHandler);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&handOnUpdate);
}

// Whether `item` is a field that draws bullets in place of what is typed (a password).
bool isMasked(const QQuickItem *item)
{
    // QQuickTextInput::Normal is 0; NoEcho, Password and PasswordEchoOnEdit mask the text.
    return item && item->inherits("QQuickTextInput") && item->property("echoMode").toInt() != 0;
}

class KavloAccessibleQuickItem final : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        QQuickItem *quickItem = item();
        if (!quickItem)
            return state;
        const KavloAccessible *attached = KavloAccessible::of(quickItem);
        if ((!quickItem->isEnabled() && isControl(role())) || (attached && attached->disabled()))
            state.disabled = true;
        state.focused = reportsFocus(quickItem, attached);
        if (attached && attached->isSelectable()) {
            state.selectable = true;
            state.selected = attached->selected();
        }
        if (isCulled(quickItem))
            state.invisible = true;
        if (!state.invisible && isClippedOut(quickItem))
            state.offscreen = true;
        // An open layer is modal; what it covers is drawn but out of reach, as for the keys.
        switch (placeBesideLayer(quickItem)) {
        case LayerPlace::isLayer:
            state.modal = true;
            break;
        case LayerPlace::beneath:
            state.offscreen = true;
            break;
        case LayerPlace::noLayer:
        case LayerPlace::inside:
            break;
        }
        // A scroll indicator only shows how far a list is scrolled: a reader has nothing to read in it.
        if (quickItem->inherits("QQuickScrollIndicator"))
            state.invisible = true;
        return state;
    }

    QAccessible::Role role() const override
    {
        if (const KavloAccessible *attached = KavloAccessible::of(item()); attached && attached->role() >= 0)
            return static_cast<QAccessible::Role>(attached->role());
        return QAccessibleQuickItem::role();
    }

    // Qt Quick describes a text field by its placeholder, which is often its name too: a description
    // that only repeats the name is not read a second time. A command's key binding is its
    // accelerator; a password field's value is the bullets it draws.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Accelerator) {
            if (const KavloAccessible *attached = KavloAccessible::of(item());
                attached && !attached->keyBinding().isEmpty())
                return attached->keyBinding();
        }
        if (kind == QAccessible::Value && isMasked(item()))
            return masked();
        // Qt Quick drops the name a password field is given: it is named by its label all the same.
        if (kind == QAccessible::Name && isMasked(item())) {
            if (const KavloAccessible *attached = KavloAccessible::of(item());
                attached && !attached->passwordName().isEmpty())
                return attached->passwordName();
        }
        QString text = QAccessibleQuickItem::text(kind);
        if (kind == QAccessible::Description && !text.isEmpty()
            && text == QAccessibleQuickItem::text(QAccessible::Name))
            text.clear();
        if (kind == QAccessible::Description) {
            if (const KavloAccessible *attached = KavloAccessible::of(item());
                attached && !attached->unavailableReason().isEmpty() && state().disabled)
                return spokenSentences({ text, attached->unavailableReason() });
        }
        return text;
    }

    // Each action once: Qt Quick lists a button's Press for its role and again for the item's
    // `Accessible.onPressAction`. What reads as disabled offers nothing but taking the keys: a file still
    // syncing would answer a reader's Press with nothing.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleQuickItem::actionNames();
        names.removeDuplicates();
        if (state().disabled)
            names.removeIf([](const QString &name) { return name != QAccessibleActionInterface::setFocusAction(); });
        return names;
    }
    void doAction(const QString &actionName) override
    {
        if (actionNames().contains(actionName))
            QAccessibleQuickItem::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        const KavloAccessible *attached = KavloAccessible::of(item());
        if (attached && !attached->keyBinding().isEmpty() && actionName == QAccessibleActionInterface::pressAction())
            return { attached->keyBinding() };
        return QAccessibleQuickItem::keyBindingsForAction(actionName);
    }

    // A password field's text, as any program on the accessibility bus may ask for it: the bullets the
    // field draws, as many as the characters typed, never the typed text.
    QString text(int startOffset, int endOffset) const override
    {
        if (!isMasked(item()))
            return QAccessibleQuickItem::text(startOffset, endOffset);
        return masked().mid(startOffset, endOffset - startOffset);
    }
    QString textAtOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const override
    {
        if (!isMasked(item()))
            return QAccessibleQuickItem::textAtOffset(offset, boundaryType, startOffset, endOffset);
        return maskedPart(offset, boundaryType, startOffset, endOffset);
    }
    QString textBeforeOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const override
    {
        if (!isMasked(item()))
            return QAccessibleQuickItem::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
        // The bullets are one run: nothing stands before it but single bullets.
        return boundaryType == QAccessible::CharBoundary && offset > 0
            ? maskedPart(offset - 1, boundaryType, startOffset, endOffset)
            : maskedPart(-1, boundaryType, startOffset, endOffset);
    }
    QString textAfterOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const override
    {
        if (!isMasked(item()))
            return QAccessibleQuickItem::textAfterOffset(offset, boundaryType, startOffset, endOffset);
        return boundaryType == QAccessible::CharBoundary ? maskedPart(offset + 1, boundaryType, startOffset, endOffset)
                                                         : maskedPart(-1, boundaryType, startOffset, endOffset);
    }
    int characterCount() const override
    {
        return isMasked(item()) ? int(masked().size()) : QAccessibleQuickItem::characterCount();
    }

private:
    QString masked() const { return item()->property("displayText").toString(); }
    // The bullets at `offset`: one at a character boundary, else the whole run; none outside it.
    QString maskedPart(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
    {
        const QString bullets = masked();
        if (offset < 0 || offset >= bullets.size()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        if (boundaryType == QAccessible::CharBoundary) {
            *startOffset = offset;
            *endOffset = offset + 1;
            return bullets.mid(offset, 1);
        }
        *startOffset = 0;
        *endOffset = int(bullets.size());
        return bullets;
    }
};

QAccessibleInterface *accessibleItemFactory(const QString &className, QObject *object)
{
    // Asked once per class of the object's hierarchy, the most derived first: answering at the first
    // ask keeps Qt Quick's own factory (which answers at QQuickItem) from making the interface.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (!QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new KavloAccessibleQuickItem(item);
}

// The items whose new announcement waits for the next turn, and whether that turn's telling is queued.
QList<QPointer<KavloAccessible>> &waitingAnnouncements()
{
    static QList<QPointer<KavloAccessible>> waiting;
    return waiting;
}
bool announcementsQueued = false;

void sendStateChange(QObject *item, auto setBit)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    setBit(changed);
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

// Tells assistive technology of `type` on `object`, while it is an item a reader can reach.
void sendItemEvent(QObject *object, QAccessible::Event type)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!QAccessible::isActive() || !item || !QQuickItemPrivate::get(item)->isAccessible)
        return;
    QAccessibleEvent event(item, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

KavloAccessible::KavloAccessible(QObject *parent)
    : QObject(parent)
{
}

KavloAccessible::~KavloAccessible()
{
    // Goes with its item (as the item's children go, when it is no item any more): no key row now.
    if (m_keyRow)
        keyCurrentItems().remove(m_keyRow);
}

KavloAccessible *KavloAccessible::qmlAttachedProperties(QObject *object)
{
    return new KavloAccessible(object);
}

KavloAccessible *KavloAccessible::of(const QObject *item)
{
    // The attached object is a child of its item. Found among the children rather than through the QML
    // engine: an item's state is read while it is being destroyed too (it hides as it goes), when the
    // engine's data of it is already gone.
    return item ? item->findChild<KavloAccessible *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void KavloAccessible::setDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    sendStateChange(parent(), [](QAccessible::State &state) { state.disabled = true; });
    // A reason joins or leaves the description read.
    if (!m_unavailableReason.isEmpty())
        sendItemEvent(parent(), QAccessible::DescriptionChanged);
    emit disabledChanged();
}

void KavloAccessible::setUnavailableReason(const QString &reason)
{
    if (m_unavailableReason == reason)
        return;
    m_unavailableReason = reason;
    if (m_disabled)
        sendItemEvent(parent(), QAccessible::DescriptionChanged);
    emit unavailableReasonChanged();
}

void KavloAccessible::setSelected(bool selected)
{
    m_selectable = true;
    if (m_selected == selected)
        return;
    m_selected = selected;
    emit selectedChanged();
    // Qt 6.4's AT-SPI bridge drops a state change of `selected`; a selection event on the item is sent
    // on as the element's "selected" state change, with the state the item reads now.
    sendItemEvent(parent(), QAccessible::Selection);
}

void KavloAccessible::setKeyCurrent(bool keyCurrent)
{
    if (m_keyCurrent == keyCurrent)
        return;
    m_keyCurrent = keyCurrent;
    if (m_keyRow)
        keyCurrentItems().remove(std::exchange(m_keyRow, nullptr));
    if (auto *item = qobject_cast<QQuickItem *>(parent()); item && m_keyCurrent) {
        m_keyRow = item;
        keyCurrentItems().insert(item);
    }
    emit keyCurrentChanged();
    if (!m_keyCurrent) {
        sendStateChange(parent(), [](QAccessible::State &state) { state.focused = true; });
        announceHolderOnTheNextTurn(qobject_cast<QQuickItem *>(parent()));
        return;
    }
    // Told on the next turn, once the list that has just taken the keys stands for them by this row
    // (the list's own announcement is left out then).
    if (!m_announcing) {
        m_announcing = true;
        QMetaObject::invokeMethod(this, &KavloAccessible::announceFocus, Qt::QueuedConnection);
    }
}

void KavloAccessible::setKeyBinding(const QString &keyBinding)
{
    if (m_keyBinding == keyBinding)
        return;
    m_keyBinding = keyBinding;
    emit keyBindingChanged();
}

void KavloAccessible::setRole(int role)
{
    if (m_role == role)
        return;
    m_role = role;
    emit roleChanged();
}

void KavloAccessible::setPasswordName(const QString &passwordName)
{
    if (m_passwordName == passwordName)
        return;
    m_passwordName = passwordName;
    emit passwordNameChanged();
}

void KavloAccessible::setInvalid(bool invalid)
{
    if (m_invalid == invalid)
        return;
    m_invalid = invalid;
    emit invalidChanged();
    KavloAtSpiStates::invalidEntryChanged(parent(), invalid);
}

void KavloAccessible::setAnnouncement(const QString &announcement)
{
    if (m_announcement == announcement)
        return;
    m_announcement = announcement;
    emit announcementChanged();
    // Told on the next turn, once the item's name and its place in the tree follow the new text, with
    // whatever else a change of this turn announces.
    if (!m_announcement.isEmpty() && !m_showing) {
        m_showing = true;
        waitingAnnouncements().append(this);
        if (!announcementsQueued) {
            announcementsQueued = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), &KavloAccessible::announceWaiting, Qt::QueuedConnection);
        }
    }
}

void KavloAccessible::announceWaiting()
{
    announcementsQueued = false;
    const QList<QPointer<KavloAccessible>> waiting = std::exchange(waitingAnnouncements(), {});
    // What each would say, of those still shown.
    QList<QPair<KavloAccessible *, QString>> shown;
    for (const QPointer<KavloAccessible> &announcer : waiting) {
        if (!announcer)
            continue;
        announcer->m_showing = false;
        auto *item = qobject_cast<QQuickItem *>(announcer->parent());
        if (announcer->m_announcement.isEmpty() || !item || !QAccessible::isActive() || !item->isVisible()
            || !QQuickItemPrivate::get(item)->isAccessible)
            continue;
        shown.append({ announcer.data(), announcer->m_announcement.simplified() });
    }
    // One message, announced once: a failure shown under each section that draws it and in its toast is
    // told by the one that says the most (the toast, with its title), the first of those that say the
    // same.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QString &said = shown.at(i).second;
        bool toldByAnother = false;
        for (qsizetype j = 0; j < shown.size() && !toldByAnother; ++j) {
            const QString &other = shown.at(j).second;
            toldByAnother = j != i && other.contains(said) && (other.size() > said.size() || j < i);
        }
        if (toldByAnother)
            continue;
        QAccessibleEvent event(shown.at(i).first->parent(), QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }
}

void KavloAccessible::announceHolderOnTheNextTurn(QQuickItem *row)
{
    if (!row || !QAccessible::isActive())
        return;
    // What held the row: its parents, and past a popup's item the control that opened the popup (a
    // picker's list holds the picker's rows, and the keys go back to the picker as it closes). The
    // window is theirs: a popup that closed has left it already.
    QList<QPointer<QQuickItem>> holders;
    QQuickWindow *window = nullptr;
    for (QQuickItem *it = row->parentItem(); it;) {
        holders.append(it);
        if (!window)
            window = it->window();
        QObject *owner = it->parent();
        it = it->inherits("QQuickPopupItem") && owner && owner->inherits("QQuickPopup")
            ? owner->property("parent").value<QQuickItem *>()
            : it->parentItem();
    }
    if (!window)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window = QPointer<QQuickWindow>(window), holders] {
            QQuickItem *holder = window ? window->activeFocusItem() : nullptr;
            if (!holder || !QAccessible::isActive() || !holders.contains(QPointer<QQuickItem>(holder)))
                return;
            const QSet<const QQuickItem *> &rows = keyCurrentItems();
            if (std::any_of(
                    rows.cbegin(), rows.cend(), [&](const QQuickItem *row) { return KavloModal::holds(holder, row); }))
                return;
            QAccessibleEvent event(holder, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        },
        Qt::QueuedConnection);
}

void KavloAccessible::announceFocus()
{
    m_announcing = false;
    auto *item = qobject_cast<QQuickItem *>(parent());
    // A row that holds the keys itself (a list view hands them to its current row) was announced by Qt
    // Quick as they reached it: told again, a reader would hear the move twice.
    if (!m_keyCurrent || !item || !QAccessible::isActive() || !item->isVisible() || item->hasActiveFocus())
        return;
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void installAccessibleItemFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleItemFactory);
        previousUpdateHandler = QAccessible::installUpdateHandler(&handOnUpdate);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kavlo
