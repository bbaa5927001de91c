#pragma once
//! The dashboard's width rule for QML.

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

class DashboardRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DashboardRules(QObject *parent = nullptr);

    //! {layoutWidth, isTwoColumn, railWidth, minimumWidth, minimumHeight} for the offered size.
    Q_INVOKABLE QVariantMap layout(double availableWidth, double availableHeight) const;
};

} // namespace kavlo
