#include "KavloDesignSystem/KavloTheme/KavloGlassStroke.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kavlo {

KavloGlassStroke::KavloGlassStroke(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void KavloGlassStroke::setCornerRadius(double radius)
{
    if (qFuzzyCompare(radius + 1, m_cornerRadius + 1))
        return;
    m_cornerRadius = radius;
    update();
    emit strokeChanged();
}

void KavloGlassStroke::setLineWidth(double width)
{
    if (qFuzzyCompare(width + 1, m_lineWidth + 1))
        return;
    m_lineWidth = width;
    update();
    emit strokeChanged();
}

void KavloGlassStroke::setDiagonal(bool diagonal)
{
    if (diagonal == m_diagonal)
        return;
    m_diagonal = diagonal;
    update();
    emit strokeChanged();
}

void KavloGlassStroke::setFadesDownward(bool fades)
{
    if (fades == m_fadesDownward)
        return;
    m_fadesDownward = fades;
    update();
    emit strokeChanged();
}

QVariantList KavloGlassStroke::colors() const
{
    QVariantList result;
    for (const auto &color : m_colors)
        result.append(QVariant::fromValue(color));
    return result;
}

void KavloGlassStroke::setColors(const QVariantList &values)
{
    QList<QColor> colors;
    for (const auto &value : values)
        colors.append(value.value<QColor>());
    if (colors == m_colors)
        return;
    m_colors = colors;
    update();
    emit strokeChanged();
}

void KavloGlassStroke::paint(QPainter *painter)
{
    if (m_colors.isEmpty() || width() <= 0 || height() <= 0 || m_lineWidth <= 0)
        return;
    const QRectF bounds(0, 0, width(), height());
    const double half = m_lineWidth / 2.0;
    const double radius = std::clamp(m_cornerRadius, 0.0, std::min(width(), height()) / 2.0);
    const QRectF inset = bounds.adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(inset, std::max(0.0, radius - half), std::max(0.0, radius - half));

    QLinearGradient gradient(bounds.topLeft(), m_diagonal ? bounds.bottomRight() : bounds.bottomLeft());
    if (m_colors.size() == 1) {
        gradient.setColorAt(0, m_colors.first());
        gradient.setColorAt(1, m_colors.first());
    } else {
        for (qsizetype i = 0; i < m_colors.size(); ++i)
            gradient.setColorAt(double(i) / double(m_colors.size() - 1), m_colors[i]);
    }
    QPen pen(QBrush(gradient), m_lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);

    if (!m_fadesDownward) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->strokePath(path, pen);
        return;
    }
    // Stroke into a layer, then keep it by a top-to-bottom opaque-to-clear mask.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage layer((bounds.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        layerPainter.strokePath(path, pen);
        QLinearGradient mask(bounds.topLeft(), bounds.bottomLeft());
        mask.setColorAt(0, QColor(255, 255, 255, 255));
        mask.setColorAt(1, QColor(255, 255, 255, 0));
        layerPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        layerPainter.fillRect(bounds, mask);
    }
    painter->drawImage(QPointF(0, 0), layer);
}

} // namespace kavlo
