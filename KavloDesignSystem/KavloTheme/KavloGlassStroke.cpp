#include "KavloDesignSystem/KavloTheme/KavloGlassStroke.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <iterator>

namespace kavlo {

namespace {

// `gradient` multiplied by an opaque-to-clear fade along its own axis, as masking a stroke drawn with
// it by that fade would give. Gradients blend premultiplied colours, so the product is taken of
// premultiplied colours; between two stops it is quadratic, and sampling it every 1/64 of the way
// keeps the linear pieces within a fraction of one colour step of it.
QLinearGradient fadedDownward(const QLinearGradient &gradient)
{
    const QGradientStops stops = gradient.stops();
    const auto premultipliedAt = [&stops](double t) {
        const auto after
            = std::find_if(stops.cbegin(), stops.cend(), [t](const QGradientStop &stop) { return stop.first >= t; });
        const auto components = [](const QColor &color) {
            const double alpha = color.alphaF();
            return std::array<double, 4> { color.redF() * alpha, color.greenF() * alpha, color.blueF() * alpha, alpha };
        };
        if (after == stops.cbegin())
            return components(after->second);
        if (after == stops.cend())
            return components(stops.last().second);
        const auto before = std::prev(after);
        const double span = after->first - before->first;
        const double weight = span > 0 ? (t - before->first) / span : 1.0;
        const auto from = components(before->second);
        const auto to = components(after->second);
        std::array<double, 4> mixed {};
        for (std::size_t i = 0; i < 4; ++i)
            mixed[i] = from[i] + (to[i] - from[i]) * weight;
        return mixed;
    };
    QList<double> positions;
    constexpr int kSamples = 64;
    for (int i = 0; i <= kSamples; ++i)
        positions.append(double(i) / kSamples);
    for (const QGradientStop &stop : stops)
        positions.append(stop.first);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

    QLinearGradient faded(gradient.start(), gradient.finalStop());
    for (const double t : std::as_const(positions)) {
        const auto color = premultipliedAt(t);
        const double alpha = color[3] * (1.0 - t);
        if (alpha <= 0) {
            faded.setColorAt(t, QColor::fromRgbF(0, 0, 0, 0));
            continue;
        }
        const double keep = (1.0 - t) / alpha; // unpremultiply what the fade kept
        faded.setColorAt(t,
            QColor::fromRgbF(float(std::clamp(color[0] * keep, 0.0, 1.0)), float(std::clamp(color[1] * keep, 0.0, 1.0)),
                float(std::clamp(color[2] * keep, 0.0, 1.0)), float(alpha)));
    }
    return faded;
}

} // namespace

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
    if (!m_diagonal) {
        // The colours and the fade run down the same axis, so they make one gradient: stroking with
        // it draws what the layer below draws, without an image the size of the item per paint.
        pen.setBrush(QBrush(fadedDownward(gradient)));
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
