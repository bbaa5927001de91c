#pragma once
//! The named animations and plain durations every control reads by name.

#include <QEasingCurve>
#include <QList>

namespace kavlo {

//! One named animation: an eased curve over a duration, or a spring given by its response and damping.
struct KavloAnimationCurve {
    enum class Kind { easeOut, easeInOut, spring };

    Kind kind = Kind::easeInOut;
    double duration = 0; //!< seconds; for springs, see `settleDuration()`
    double response = 0; //!< seconds, springs only
    double dampingFraction = 1; //!< 0 to 1, springs only
    double blendDuration = 0; //!< seconds, springs only (always 0 here)

    friend bool operator==(const KavloAnimationCurve &, const KavloAnimationCurve &) = default;

    //! The cubic Bézier control points (x1, y1, x2, y2) of the curve. Eased curves use the standard
    //! ease-out and ease-in-out points; a spring is approximated by a curve whose overshoot follows its
    //! damping (none when critically damped).
    [[nodiscard]] QList<qreal> bezierControlPoints() const;
    //! The curve as Qt's easing curve (a Bézier spline through `bezierControlPoints()`).
    [[nodiscard]] QEasingCurve easingCurve() const;
    //! How long the animation runs, in seconds: the duration of an eased curve, or for a spring the
    //! time its envelope needs to fall under 1 % of the distance (never less than its response).
    [[nodiscard]] double settleDuration() const;
    //! `settleDuration()` in whole milliseconds, for Qt's animation types.
    [[nodiscard]] int milliseconds() const;
};

namespace KavloAnimation {

inline constexpr KavloAnimationCurve instant { KavloAnimationCurve::Kind::easeOut, 0.1 };
inline constexpr KavloAnimationCurve fast { KavloAnimationCurve::Kind::easeInOut, 0.2 };
inline constexpr KavloAnimationCurve normal { KavloAnimationCurve::Kind::spring, 0, 0.4, 0.85, 0 };
inline constexpr KavloAnimationCurve slow { KavloAnimationCurve::Kind::spring, 0, 0.6, 0.85, 0 };
inline constexpr KavloAnimationCurve expressive { KavloAnimationCurve::Kind::spring, 0, 0.5, 0.7, 0 };
inline constexpr KavloAnimationCurve bounce { KavloAnimationCurve::Kind::spring, 0, 0.35, 0.6, 0 };

//! Plain durations in seconds, for callers that need a number rather than an animation. The springs
//! above do not read them.
namespace Duration {
inline constexpr double instant = 0.1;
inline constexpr double fast = 0.2;
inline constexpr double normal = 0.3;
inline constexpr double slow = 0.5;
inline constexpr double expressive = 0.7;
} // namespace Duration

} // namespace KavloAnimation

} // namespace kavlo
