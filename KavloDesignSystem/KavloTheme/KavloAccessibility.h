#pragma once
//! Whether assistive technology (a screen reader) reads the application now.

#include <QAccessible>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kavlo {

//! The singleton `KavloAccessibility`. `isActive` turns true once the platform's accessibility bridge
//! is on (a screen reader, or the desktop's accessibility setting, asked for it), which may happen
//! while the program runs. Screens that build parts of a page only as it scrolls into view build all
//! of it while it is true: a screen reader reads the whole page without scrolling it.
class KavloAccessibility final : public QObject, private QAccessible::ActivationObserver {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)

public:
    //! The process-wide instance, following the bridge from its creation.
    static KavloAccessibility *instance();
    //! Called by the QML engine; hands out `instance()` without giving the engine ownership.
    static KavloAccessibility *create(QQmlEngine *, QJSEngine *);
    ~KavloAccessibility() override;

    [[nodiscard]] bool isActive() const { return m_active; }
    //! Reads `item` in `role` (an `Accessible` role) in place of its own, as `KavloAccessible.role`
    //! does: for an item made by a control (a popup's own item), which QML does not reach to attach to.
    Q_INVOKABLE void setRole(QQuickItem *item, int role);
    //! The parts as sentences a reader speaks: blank parts left out, one full stop between two
    //! (`spokenSentences`), so a part that ends with its own stop is not read with a second one.
    Q_INVOKABLE QString sentences(const QStringList &parts) const;

signals:
    void isActiveChanged();

private:
    KavloAccessibility();
    void accessibilityActiveChanged(bool active) override;

    bool m_active = false;
};

} // namespace kavlo
