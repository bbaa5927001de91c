#include "KavloDesignSystem/KavloTheme/KavloKeys.h"

#include "KavloDesignSystem/KavloTheme/KavloModal.h"

#include <QtQml/qqml.h>

namespace kavlo {

KavloKeysAttached *KavloKeys::qmlAttachedProperties(QObject *object)
{
    return new KavloKeysAttached(object);
}

const KavloKeysAttached *KavloKeys::declaredOn(const QQuickItem *item)
{
    return item ? qobject_cast<const KavloKeysAttached *>(qmlAttachedPropertiesObject<KavloKeys>(item, false))
                : nullptr;
}

bool KavloKeys::keepsReturnOn(const QQuickItem *focused)
{
    for (const QQuickItem *it = focused; it; it = it->parentItem()) {
        if (const KavloKeysAttached *declared = declaredOn(it); declared && declared->declaresReturn())
            return declared->keepsReturn();
    }
    return false;
}

KavloKeysAttached::KavloKeysAttached(QObject *attachee)
    : QObject(attachee)
{
    // What reads the declarations sees every key of the application.
    KavloModal::watchTheKeys();
}

void KavloKeysAttached::setKeepsReturn(bool keeps)
{
    m_declaresReturn = true;
    if (m_keepsReturn == keeps)
        return;
    m_keepsReturn = keeps;
    emit keepsReturnChanged();
}

void KavloKeysAttached::setChangesData(bool changes)
{
    if (m_changesData == changes)
        return;
    m_changesData = changes;
    emit changesDataChanged();
}

void KavloKeysAttached::setActsOn(const QVariant &actsOn)
{
    if (m_actsOn == actsOn)
        return;
    m_actsOn = actsOn;
    emit actsOnChanged();
}

void KavloKeysAttached::setFallBackTo(QQuickItem *item)
{
    if (m_fallBackTo == item)
        return;
    m_fallBackTo = item;
    emit fallBackToChanged();
}

bool KavloKeysAttached::isPlainReturn(QObject *keyEvent) const
{
    if (!keyEvent)
        return false;
    const int key = keyEvent->property("key").toInt();
    const int modifiers = keyEvent->property("modifiers").toInt();
    return (key == Qt::Key_Return || key == Qt::Key_Enter) && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool KavloKeysAttached::holds(QQuickItem *holder, QQuickItem *item) const
{
    return holder && item && KavloModal::holds(holder, item);
}

} // namespace kavlo
