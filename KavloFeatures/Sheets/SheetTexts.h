#pragma once
//! The derived texts of the setup gate, the search rows and the administration rows, for QML.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

// Stateless: each call forwards to the tested presenter, so the QML holds no rule of its own.
// Not final: QML derives its element wrapper from it.
class SheetTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SheetTexts(QObject *parent = nullptr);

    //! The sentence under the setup gate's account box; `email` is the signed-in user's, empty
    //! when there is no user or no address.
    Q_INVOKABLE QString accountHelperText(const QString &email) const;
    //! The line of a read-only preview box: `prefix`, then `value` or `placeholder` while it is empty.
    Q_INVOKABLE QString previewText(const QString &prefix, const QString &value, const QString &placeholder) const;
    //! A search row's symbol and accessibility hint by the result kind's raw value.
    Q_INVOKABLE QString searchResultSymbol(const QString &kind) const;
    Q_INVOKABLE QString searchResultHint(const QString &kind) const;
    Q_INVOKABLE QString searchResultLabel(const QString &title, const QString &subtitle) const;
    //! An invite value fit to copy, trimmed; empty when nothing is left.
    Q_INVOKABLE QString normalizedInviteValue(const QString &value) const;
};

} // namespace kavlo
