#pragma once
//! Whether the focus the window shows was put there by the keyboard, so that a control draws its focus
//! ring after Tab and not after a click.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kavlo {

//! The singleton `KavloFocusVisibility`. A focus ring answers to `activeFocus && fromKeyboard`:
//! Qt Quick items before 6.7 do not say why they got the focus, so this object reads the reason of
//! every focus change in the process. Tab, Backtab and a shortcut's mnemonic show the ring; a click
//! hides it. A focus moved by code (an overlay focusing its first field, a list following the
//! arrows) keeps to how the user last worked: after a key press it shows, after a pointer press it
//! does not. A window that comes back to the front, a popup and the menu bar leave it as it was.
class KavloFocusVisibility : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool fromKeyboard READ fromKeyboard NOTIFY fromKeyboardChanged)

public:
    //! The process-wide instance, watching the application's events from its creation.
    static KavloFocusVisibility *instance();
    //! Called by the QML engine; hands out `instance()` without giving the engine ownership.
    static KavloFocusVisibility *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool fromKeyboard() const { return m_fromKeyboard; }

    //! The focus was put back where it was by code (a layer closed): the ring follows how the user
    //! last worked, as after any focus moved by code, also when the focus had already landed there.
    void followLastPress();

    //! What a focus change with `reason` makes of the ring, given whether it showed before and whether
    //! the user's last press was a key.
    [[nodiscard]] static bool afterFocusChange(Qt::FocusReason reason, bool shownBefore, bool lastPressWasKey);

signals:
    void fromKeyboardChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KavloFocusVisibility();
    void setFromKeyboard(bool fromKeyboard);

    bool m_fromKeyboard = false;
    bool m_lastPressWasKey = false;
};

} // namespace kavlo
