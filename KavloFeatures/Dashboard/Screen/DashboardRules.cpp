/*
 * Hands the page's width rule to QML: layout() runs dashboardLayout on the offered size and
 * returns each field of the result under the field's own name, so a key renamed here must also
 * change where QML reads it.
 */
#include "KavloFeatures/Dashboard/Screen/DashboardRules.h"

#include "KavloFeatures/Dashboard/Screen/DashboardPresenter.h"

namespace kavlo {

DashboardRules::DashboardRules(QObject *parent)
    : QObject(parent)
{
}

QVariantMap DashboardRules::layout(double availableWidth, double availableHeight) const
{
    const DashboardLayout layout = dashboardLayout(availableWidth, availableHeight);
    return {
        { QStringLiteral("layoutWidth"), layout.layoutWidth },
        { QStringLiteral("isTwoColumn"), layout.isTwoColumn },
        { QStringLiteral("railWidth"), layout.railWidth },
        { QStringLiteral("minimumWidth"), layout.minimumWidth },
        { QStringLiteral("minimumHeight"), layout.minimumHeight },
    };
}

} // namespace kavlo
