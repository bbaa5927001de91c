#include "KavloDesignSystem/KavloTheme/KavloAccessibility.h"

#include "KavloCore/Foundation/SpokenText.h"
#include "KavloDesignSystem/KavloTheme/KavloAccessible.h"
#include "KavloDesignSystem/KavloTheme/KavloAtSpiStates.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace kavlo {

KavloAccessibility *KavloAccessibility::instance()
{
    static KavloAccessibility *object = [] {
        auto *created = new KavloAccessibility;
        // Parented to the application so it goes with it; QML engines never own it.
        if (auto *app = QCoreApplication::instance())
            created->setParent(app);
        return created;
    }();
    return object;
}

KavloAccessibility *KavloAccessibility::create(QQmlEngine *, QJSEngine *)
{
    auto *object = instance();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

namespace {

// The platform's bridge registers its handler of the elements' calls right after it turns
// accessibility on: the states it leaves out are completed on the next turn.
void completeTheBridgedStates()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { KavloAtSpiStates::install(); }, Qt::QueuedConnection);
}

} // namespace

KavloAccessibility::KavloAccessibility()
    : m_active(QAccessible::isActive())
{
    QAccessible::installActivationObserver(this);
    if (m_active)
        completeTheBridgedStates();
}

QString KavloAccessibility::sentences(const QStringList &parts) const
{
    return spokenSentences(parts);
}

void KavloAccessibility::setRole(QQuickItem *item, int role)
{
    if (auto *attached = qobject_cast<KavloAccessible *>(qmlAttachedPropertiesObject<KavloAccessible>(item, true)))
        attached->setRole(role);
}

KavloAccessibility::~KavloAccessibility()
{
    QAccessible::removeActivationObserver(this);
}

namespace {

// Asks every item under `item` that can expose itself (KavloText's `exposeToReaders`) to do so.
// A closed popup's content hangs off the popup object, out of the window's item tree until it
// opens: it is reached through the objects an item owns, where no item holds it.
void exposeAll(QQuickItem *item)
{
    if (item->metaObject()->indexOfMethod("exposeToReaders()") >= 0)
        QMetaObject::invokeMethod(item, "exposeToReaders");
    for (QQuickItem *child : item->childItems())
        exposeAll(child);
    for (QObject *owned : item->children()) {
        if (qobject_cast<QQuickItem *>(owned))
            continue;
        for (QQuickItem *detached : owned->findChildren<QQuickItem *>(Qt::FindDirectChildrenOnly)) {
            if (!detached->parentItem())
                exposeAll(detached);
        }
    }
}

} // namespace

void KavloAccessibility::accessibilityActiveChanged(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // The texts made while nothing read them take their accessible properties now; those made from
    // here on take them as they are made.
    if (m_active) {
        completeTheBridgedStates();
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (auto *quick = qobject_cast<QQuickWindow *>(window))
                exposeAll(quick->contentItem());
        }
    }
    emit isActiveChanged();
}

} // namespace kavlo
