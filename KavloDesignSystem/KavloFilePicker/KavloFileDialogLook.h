#pragma once
//! The look of Qt's own file dialog, drawn inside the window where the desktop offers none of its
//! own: its parts that draw fixed colours take the window's palette, so they read in both themes.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace kavlo {

//! The singleton `KavloFileDialogLook`. Qt Quick's file dialog (its own, in the window) follows the
//! window's palette but for its path bar, whose background is plain white: in the dark theme the bar's
//! light text stood on white. `dress` gives that background the palette's base, as a field's, and
//! does so again whenever the theme turns while a dialog is up.
class KavloFileDialogLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KavloFileDialogLook(QObject *parent = nullptr);

    //! Dresses every file dialog open in the window of `item`, and keeps them dressed.
    Q_INVOKABLE void dress(QQuickItem *item);

private:
    void dressWindow();

    QPointer<QQuickWindow> m_window;
};

} // namespace kavlo
