#include "KavloDesignSystem/KavloTheme/KavloKeys.h"

#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/KavloTheme/KavloWindowKeys.h"

#include <QQuickWindow>
#include <QtQml/qqml.h>
#include <QtQml/qqmlinfo.h>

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

bool KavloKeys::takesAwayOn(const QQuickItem *item)
{
    const KavloKeysAttached *declared = declaredOn(item);
    return declared && declared->takesAway();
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

void KavloKeysAttached::setTakesAway(bool takesAway)
{
    if (m_takesAway == takesAway)
        return;
    m_takesAway = takesAway;
    emit takesAwayChanged();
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

void KavloKeysAttached::setLandsOn(QQuickItem *item)
{
    if (!m_actionWatch && parent() && parent()->metaObject()->indexOfSignal("action()") >= 0)
        m_actionWatch = connect(parent(), SIGNAL(action()), this, SLOT(awaitLanding()));
    if (!m_actionWatch && item && !m_warnedOfNoAction) {
        // Nothing tells when the control acted: the declaration would be read by no one.
        m_warnedOfNoAction = true;
        qmlWarning(parent()) << "KavloKeys.landsOn has no effect: the control has no action() signal";
    }
    if (m_landsOn == item)
        return;
    m_landsOn = item;
    emit landsOnChanged();
}

void KavloKeysAttached::awaitLanding()
{
    stopAwaitingLanding();
    auto *control = qobject_cast<QQuickItem *>(parent());
    KavloWindowKeys *state = KavloWindowKeys::of(control ? control->window() : nullptr);
    if (!state)
        return;
    // What the action opens shows, or is made, before or after this hears of it: within the action's
    // own handler, or as a later turn or frame builds it (the first build of a line's delegate takes
    // longer than later ones). The wait ends with the next key or press of the window, which acts where
    // the keys rest then; nothing counts frames.
    m_awaitingLanding = true;
    state->awaitLanding(this);
    QQuickWindow *window = state->window();
    m_landingWatch = { connect(this, &KavloKeysAttached::landsOnChanged, this, &KavloKeysAttached::watchLanding),
        connect(window, &QQuickWindow::afterAnimating, this, &KavloKeysAttached::land),
        connect(window, &QObject::destroyed, this, &KavloKeysAttached::stopAwaitingLanding) };
    watchLanding();
    window->update();
}

void KavloKeysAttached::watchLanding()
{
    disconnect(m_landsOnShown);
    if (m_landsOn)
        m_landsOnShown = connect(m_landsOn, &QQuickItem::visibleChanged, this, &KavloKeysAttached::land);
    land();
}

void KavloKeysAttached::land()
{
    QQuickItem *target = m_landsOn;
    if (!m_awaitingLanding || !target || !target->window() || !target->isVisible() || !target->isEnabled()
        || !KavloModal::isFrontmost(target))
        return;
    stopAwaitingLanding();
    if (!target->hasActiveFocus())
        target->forceActiveFocus(Qt::OtherFocusReason);
    // Moved by code: the ring shows when the user works with the keys.
    KavloFocusVisibility::instance()->followLastPress();
}

void KavloKeysAttached::stopAwaitingLanding()
{
    m_awaitingLanding = false;
    for (const QMetaObject::Connection &watch : std::as_const(m_landingWatch))
        disconnect(watch);
    m_landingWatch.clear();
    disconnect(m_landsOnShown);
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
