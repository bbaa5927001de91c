#pragma once
//! A drop shadow as a design token, optionally with a second set of values for a dark colour scheme.

#include "KavloDesignSystem/KavloTheme/KavloColorValue.h"

#include <optional>

namespace kavlo {

class ShadowStyle {
public:
    //! The values used in a dark colour scheme. Outside the design system, build one with `adaptive`.
    struct Variant {
        KavloColorValue color;
        double radius = 0;
        double x = 0;
        double y = 0;

        friend bool operator==(const Variant &, const Variant &) = default;
    };

    constexpr ShadowStyle() = default;
    constexpr ShadowStyle(KavloColorValue color, double radius, double x, double y)
        : m_color(color)
        , m_radius(radius)
        , m_x(x)
        , m_y(y)
    {
    }

    //! `light`'s values, with `dark`'s values as the dark variant; variants carried by either are dropped.
    [[nodiscard]] static constexpr ShadowStyle adaptive(const ShadowStyle &light, const ShadowStyle &dark)
    {
        ShadowStyle result(light.m_color, light.m_radius, light.m_x, light.m_y);
        result.m_darkVariant = Variant { dark.m_color, dark.m_radius, dark.m_x, dark.m_y };
        return result;
    }

    [[nodiscard]] constexpr KavloColorValue color() const { return m_color; }
    [[nodiscard]] constexpr double radius() const { return m_radius; }
    [[nodiscard]] constexpr double x() const { return m_x; }
    [[nodiscard]] constexpr double y() const { return m_y; }
    [[nodiscard]] constexpr const std::optional<Variant> &darkVariant() const { return m_darkVariant; }

    //! The four values to draw in a colour scheme: the dark variant's in a dark scheme when there is
    //! one, the style's own otherwise.
    [[nodiscard]] constexpr Variant resolved(bool darkColorScheme) const
    {
        if (darkColorScheme && m_darkVariant)
            return *m_darkVariant;
        return { m_color, m_radius, m_x, m_y };
    }

    friend bool operator==(const ShadowStyle &, const ShadowStyle &) = default;

private:
    KavloColorValue m_color;
    double m_radius = 0;
    double m_x = 0;
    double m_y = 0;
    std::optional<Variant> m_darkVariant;
};

} // namespace kavlo
