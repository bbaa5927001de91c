/*
 * Keeps one state object per window, found again by its object name among the window's direct
 * children. A lookup through of() creates the object only when find() misses, so repeated calls
 * share the same state. Landings collect in a list until input arrives, which empties it and then
 * informs the keeper.
 */
#include "KavloDesignSystem/KavloTheme/KavloWindowKeys.h"

#include "KavloDesignSystem/KavloTheme/KavloKeys.h"
#include "KavloDesignSystem/KavloTheme/KavloKeysAfterAction.h"

namespace kavlo {

namespace {

const QString windowKeysName = QStringLiteral("kavloWindowKeys");

} // namespace

KavloWindowKeys::KavloWindowKeys(QQuickWindow *window)
    : QObject(window)
    , m_window(window)
{
    // find() matches on this name; without it, of() would create another object on each call.
    setObjectName(windowKeysName);
    m_keeper = new KeysKeeper(window, this);
}

KavloWindowKeys *KavloWindowKeys::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    if (KavloWindowKeys *found = find(window))
        return found;
    return new KavloWindowKeys(window);
}

KavloWindowKeys *KavloWindowKeys::find(const QQuickWindow *window)
{
    return window ? window->findChild<KavloWindowKeys *>(windowKeysName, Qt::FindDirectChildrenOnly) : nullptr;
}

void KavloWindowKeys::stopWaiting()
{
    // The connection handle lives in the record, so it must be disconnected before the reset
    // discards it.
    if (pending)
        QObject::disconnect(pending->watch);
    pending.reset();
}

QQuickItem *KavloWindowKeys::keysInPassing()
{
    // Null again if the item was destroyed with its parent, in which case a new one is made.
    if (!m_keysInPassing) {
        // In the content an application window shows, which a closing popup gives the focus back to
        // (it would hand the keys to whatever had them last in there, on the way).
        auto *content = m_window->property("contentItem").value<QQuickItem *>();
        m_keysInPassing = new QQuickItem(content ? content : m_window->contentItem());
        m_keysInPassing->setObjectName(QStringLiteral("keysInPassing"));
    }
    return m_keysInPassing;
}

bool KavloWindowKeys::keysWaitInPassing() const
{
    const QQuickItem *focused = m_window->activeFocusItem();
    // The null check matters: with no focus and no holder yet, both pointers are null and would
    // compare equal.
    return focused && focused == m_keysInPassing.data();
}

void KavloWindowKeys::awaitLanding(KavloKeysAttached *declared)
{
    m_landingsAwaited.removeAll(QPointer<KavloKeysAttached>());
    if (!m_landingsAwaited.contains(declared))
        m_landingsAwaited.append(declared);
}

void KavloWindowKeys::inputArrives()
{
    // Emptying the member first keeps the loop unaffected by landings registered while it runs.
    const QList<QPointer<KavloKeysAttached>> awaited = std::exchange(m_landingsAwaited, {});
    for (const QPointer<KavloKeysAttached> &declared : awaited) {
        if (declared)
            declared->stopAwaitingLanding();
    }
    m_keeper->inputArrives();
}

} // namespace kavlo
