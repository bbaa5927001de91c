/*
 * Gives QML the KavloRadius constants through a value type that holds no data. Every property
 * reads a static getter, which returns the constant of the same name, so the numbers themselves
 * stay in KavloRadius.h. KavloTokensObject::radius() hands out a default-constructed instance, and
 * since nothing is stored, all copies read alike. A new radius therefore needs three matching
 * entries: the constant, the getter and the property.
 */
#pragma once
//! The corner radii as QML reads them (`KavloTokens.radius.panel`): one typed value per radius, so the
//! QML compiler and qmllint know each name.

#include "KavloDesignSystem/Tokens/KavloRadius.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

// A gadget is copied by value and has no parent or owner to outlive. QML_ANONYMOUS gives it no
// name in QML, so it is reached through a property of that type, not created there.
class KavloRadiusTokens {
    // CONSTANT on the properties below promises that a value never changes, so bindings to them
    // need no notify signal.
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(double none READ none CONSTANT)
    Q_PROPERTY(double sm READ sm CONSTANT)
    Q_PROPERTY(double md READ md CONSTANT)
    Q_PROPERTY(double badge READ badge CONSTANT)
    Q_PROPERTY(double lg READ lg CONSTANT)
    Q_PROPERTY(double xl READ xl CONSTANT)
    Q_PROPERTY(double group READ group CONSTANT)
    Q_PROPERTY(double toolbar READ toolbar CONSTANT)
    Q_PROPERTY(double bubble READ bubble CONSTANT)
    Q_PROPERTY(double panel READ panel CONSTANT)
    Q_PROPERTY(double hero READ hero CONSTANT)
    Q_PROPERTY(double full READ full CONSTANT)
    Q_PROPERTY(double control READ control CONSTANT)
    Q_PROPERTY(double selection READ selection CONSTANT)

public:
    [[nodiscard]] static double none() { return KavloRadius::none; }
    [[nodiscard]] static double sm() { return KavloRadius::sm; }
    [[nodiscard]] static double md() { return KavloRadius::md; }
    [[nodiscard]] static double badge() { return KavloRadius::badge; }
    [[nodiscard]] static double lg() { return KavloRadius::lg; }
    [[nodiscard]] static double xl() { return KavloRadius::xl; }
    [[nodiscard]] static double group() { return KavloRadius::group; }
    [[nodiscard]] static double toolbar() { return KavloRadius::toolbar; }
    [[nodiscard]] static double bubble() { return KavloRadius::bubble; }
    [[nodiscard]] static double panel() { return KavloRadius::panel; }
    [[nodiscard]] static double hero() { return KavloRadius::hero; }
    [[nodiscard]] static double full() { return KavloRadius::full; }
    [[nodiscard]] static double control() { return KavloRadius::control; }
    [[nodiscard]] static double selection() { return KavloRadius::selection; }

    // With no members to compare, this is true for any two instances.
    friend bool operator==(const KavloRadiusTokens &, const KavloRadiusTokens &) = default;
};

} // namespace kavlo
