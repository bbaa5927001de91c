#pragma once
//! A palette colour: a fixed sRGB colour with an opacity, or the platform's accent colour with an opacity.

#include <QColor>

namespace kavlo {

//! The accent is resolved when the colour is drawn, so a palette that names it follows the user's
//! accent setting. Components are sRGB in 0...1; opacity is kept apart so factors multiply it exactly.
struct KavloColorValue {
    enum class Source { fixed, accent };

    Source source = Source::fixed;
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 0;

    friend bool operator==(const KavloColorValue &, const KavloColorValue &) = default;

    //! (r, g, b) as integers k meaning k/255, with an opacity.
    [[nodiscard]] static constexpr KavloColorValue rgb(int r, int g, int b, double opacity = 1.0)
    {
        return { Source::fixed, r / 255.0, g / 255.0, b / 255.0, opacity };
    }
    [[nodiscard]] static constexpr KavloColorValue rgbF(double r, double g, double b, double opacity)
    {
        return { Source::fixed, r, g, b, opacity };
    }
    [[nodiscard]] static constexpr KavloColorValue white(double opacity) { return rgbF(1, 1, 1, opacity); }
    [[nodiscard]] static constexpr KavloColorValue black(double opacity) { return rgbF(0, 0, 0, opacity); }
    [[nodiscard]] static constexpr KavloColorValue clear() { return rgbF(0, 0, 0, 0); }
    [[nodiscard]] static constexpr KavloColorValue accent(double opacity = 1.0)
    {
        return { Source::accent, 0, 0, 0, opacity };
    }

    [[nodiscard]] constexpr bool isAccent() const { return source == Source::accent; }
    //! The same colour with its own opacity multiplied by `factor`.
    [[nodiscard]] constexpr KavloColorValue withFactor(double factor) const
    {
        KavloColorValue result = *this;
        result.opacity *= factor;
        return result;
    }
    //! The colour to draw, with `accentColor` standing for the accent (its own alpha multiplies too).
    [[nodiscard]] QColor resolved(const QColor &accentColor) const;
};

} // namespace kavlo
