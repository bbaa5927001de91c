#include "KavloDesignSystem/KavloTheme/KavloRoundedHitShape.h"

#include <algorithm>
#include <cmath>

namespace kavlo {

KavloRoundedHitShape::KavloRoundedHitShape(QObject *parent)
    : QObject(parent)
{
}

void KavloRoundedHitShape::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit changed();
}

void KavloRoundedHitShape::setHeight(double height)
{
    if (height == m_height)
        return;
    m_height = height;
    emit changed();
}

void KavloRoundedHitShape::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit changed();
}

bool KavloRoundedHitShape::contains(const QPointF &point) const
{
    if (point.x() < 0 || point.y() < 0 || point.x() > m_width || point.y() > m_height)
        return false;
    const double r = std::clamp(m_radius, 0.0, std::min(m_width, m_height) / 2);
    // The distance from the point to the rectangle inset by the radius on every side: within the
    // radius of it means inside the rounded shape.
    const double dx = std::max({ r - point.x(), 0.0, point.x() - (m_width - r) });
    const double dy = std::max({ r - point.y(), 0.0, point.y() - (m_height - r) });
    return dx * dx + dy * dy <= r * r;
}

} // namespace kavlo
