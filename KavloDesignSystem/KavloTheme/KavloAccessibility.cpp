#include "KavloDesignSystem/KavloTheme/KavloAccessibility.h"

#include <QCoreApplication>
#include <QJSEngine>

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

KavloAccessibility::KavloAccessibility()
    : m_active(QAccessible::isActive())
{
    QAccessible::installActivationObserver(this);
}

KavloAccessibility::~KavloAccessibility()
{
    QAccessible::removeActivationObserver(this);
}

void KavloAccessibility::accessibilityActiveChanged(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit isActiveChanged();
}

} // namespace kavlo
