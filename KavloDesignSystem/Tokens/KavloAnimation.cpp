#include "KavloDesignSystem/Tokens/KavloAnimation.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavlo {

QList<qreal> KavloAnimationCurve::bezierControlPoints() const
{
    switch (kind) {
    case Kind::easeOut:
        return { 0.0, 0.0, 0.58, 1.0 };
    case Kind::easeInOut:
        return { 0.42, 0.0, 0.58, 1.0 };
    case Kind::spring:
        break;
    }
    // An under-damped spring passes its target once before settling. A cubic Bézier cannot ring, so
    // the approximation keeps the first overshoot, whose height for damping fraction z is
    // exp(-z*pi/sqrt(1-z^2)) of the distance.
    const double z = std::clamp(dampingFraction, 0.0, 1.0);
    const double overshoot = z >= 1.0 ? 0.0 : std::exp(-z * std::numbers::pi / std::sqrt(1.0 - z * z));
    return { 0.2, 0.0, 0.3, 1.0 + 3.0 * overshoot };
}

QEasingCurve KavloAnimationCurve::easingCurve() const
{
    const auto points = bezierControlPoints();
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(points[0], points[1]), QPointF(points[2], points[3]), QPointF(1.0, 1.0));
    return curve;
}

double KavloAnimationCurve::settleDuration() const
{
    if (kind != Kind::spring)
        return duration;
    // The envelope of a spring of period `response` and damping z decays as exp(-z*2*pi*t/response);
    // it is under 1 % after ln(100)*response/(2*pi*z).
    const double z = std::clamp(dampingFraction, 0.05, 1.0);
    return std::max(response, std::log(100.0) * response / (2.0 * std::numbers::pi * z));
}

int KavloAnimationCurve::milliseconds() const
{
    return int(std::lround(settleDuration() * 1000.0));
}

} // namespace kavlo
