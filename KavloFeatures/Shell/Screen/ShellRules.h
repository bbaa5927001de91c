#pragma once
//! The shell's layout and text rules for QML: densities, row looks, accessibility texts and the
//! choice among button arrangements.

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

class ShellRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ShellRules(QObject *parent = nullptr);

    //! The regular set, used wherever no sidebar chose a density.
    Q_INVOKABLE QVariantMap regularDensity() const;
    //! The density `compactAmount` (0 to 1) of the way from the regular set to the compact one, as
    //! turning the compact setting on or off animates it.
    Q_INVOKABLE QVariantMap densityBetween(double compactAmount) const;
    Q_INVOKABLE QVariantMap rowLook(bool isSelected, bool isHovered) const;
    //! SidebarRowBlend: a row part way through a change of selection or hover.
    Q_INVOKABLE QVariantMap rowBlend(double selectedAmount, double hoveredAmount) const;
    Q_INVOKABLE QVariantMap rowHighlight(double intensity, bool isDark) const;
    //! `badge` below 0 means no badge; an empty `subtitle` takes no part.
    Q_INVOKABLE QString rowAccessibilityValue(const QString &subtitle, double badge, bool isSelected) const;
    Q_INVOKABLE QString rowAccessibilityHint(const QString &title, bool isSelected) const;
    Q_INVOKABLE QString rowAccessibilityDescription(const QString &value, const QString &hint) const;
    Q_INVOKABLE double rowWidth(const QVariantList &itemWidths, double spacing) const;
    Q_INVOKABLE int firstArrangementThatFits(const QVariantList &widths, double available) const;
};

} // namespace kavlo
