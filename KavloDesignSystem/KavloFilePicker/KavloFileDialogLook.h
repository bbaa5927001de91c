#pragma once
//! The look of Qt's own file dialog, drawn inside the window where the desktop offers none of its
//! own: its parts that draw fixed colours take the window's palette, so they read in both themes.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace kavlo {

//! The singleton `KavloFileDialogLook`. Qt Quick's file dialog (its own, in the window) is made once
//! and kept, and its parts keep the palette they were made in when the window's changes: opened in the
//! other theme than it was made in, its texts stood in the old theme's colours on the new one's fills.
//! Its path bar's background is plain white whatever the palette (in the dark theme its light text
//! stood on white), and its marked file's name takes the palette's highlighted text over a faint tint
//! (white on near white in the light theme). `dress` gives every part of the dialog the window's
//! palette, the bar's background the palette's base and the marked file the palette's text, as it
//! opens and whenever the theme turns while it is up; and an empty folder says why its list is empty.
class KavloFileDialogLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KavloFileDialogLook(QObject *parent = nullptr);

    //! Dresses every file dialog open in the window of `item`, and keeps them dressed. Its list of
    //! files says `emptyFolderText` while the folder shown offers none (Qt's stays blank): why it is
    //! empty, in the words of what the dialog picks.
    Q_INVOKABLE void dress(QQuickItem *item, const QString &emptyFolderText = QString());

private:
    void dressWindow();
    //! The text over the dialog's list `list` that says why it shows no file, made once.
    void sayWhyEmpty(QQuickItem *list);

    QPointer<QQuickWindow> m_window;
    QString m_emptyFolderText;
};

} // namespace kavlo
