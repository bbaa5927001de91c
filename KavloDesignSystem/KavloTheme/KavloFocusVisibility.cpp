#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QJSEngine>

namespace kavlo {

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
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return shownBefore;
    case Qt::OtherFocusReason:
    case Qt::NoFocusReason:
        break;
    }
    return lastPressWasKey;
}

void KavloFocusVisibility::followLastPress()
{
    setFromKeyboard(m_lastPressWasKey);
}

bool KavloFocusVisibility::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        m_lastPressWasKey = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        m_lastPressWasKey = false;
        break;
    case QEvent::FocusIn:
        setFromKeyboard(
            afterFocusChange(static_cast<QFocusEvent *>(event)->reason(), m_fromKeyboard, m_lastPressWasKey));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KavloFocusVisibility::setFromKeyboard(bool fromKeyboard)
{
    if (fromKeyboard == m_fromKeyboard)
        return;
    m_fromKeyboard = fromKeyboard;
    emit fromKeyboardChanged();
}

} // namespace kavlo
