#include "KavloDesignSystem/KavloTheme/KavloGlassStroke.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>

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

// Holds the stroke's texture and the image node that draws it; the texture lives as long as the node
// points at it.
class StrokeNode final : public QSGNode {
public:
    StrokeNode() = default;
    StrokeNode(const StrokeNode &) = delete;
    StrokeNode &operator=(const StrokeNode &) = delete;
    ~StrokeNode() override
    {
        delete image;
        image = nullptr;
    }

    QSGImageNode *image = nullptr;
    std::unique_ptr<QSGTexture> texture;
};

} // namespace

KavloGlassStroke::KavloGlassStroke(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void KavloGlassStroke::repaint()
{
    m_imageStale = true;
    update();
}

void KavloGlassStroke::strokeEdited()
{
    repaint();
    emit strokeChanged();
}

void KavloGlassStroke::setCornerRadius(double radius)
{
    if (qFuzzyCompare(radius + 1, m_cornerRadius + 1))
        return;
    m_cornerRadius = radius;
    strokeEdited();
}

void KavloGlassStroke::setLineWidth(double width)
{
    if (qFuzzyCompare(width + 1, m_lineWidth + 1))
        return;
    m_lineWidth = width;
    strokeEdited();
}

void KavloGlassStroke::setDiagonal(bool diagonal)
{
    if (diagonal == m_diagonal)
        return;
    m_diagonal = diagonal;
    strokeEdited();
}

void KavloGlassStroke::setFadesDownward(bool fades)
{
    if (fades == m_fadesDownward)
        return;
    m_fadesDownward = fades;
    strokeEdited();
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
    strokeEdited();
}

void KavloGlassStroke::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        repaint();
}

void KavloGlassStroke::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // A window on a denser screen needs the stroke in more pixels.
    if (change == ItemDevicePixelRatioHasChanged)
        repaint();
}

QImage KavloGlassStroke::strokeImage(QSizeF size, qreal devicePixelRatio) const
{
    QImage image(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    if (m_colors.isEmpty() || size.isEmpty() || m_lineWidth <= 0)
        return image;
    const QRectF bounds(QPointF(0, 0), size);
    const double half = m_lineWidth / 2.0;
    const double radius = std::clamp(m_cornerRadius, 0.0, std::min(bounds.width(), bounds.height()) / 2.0);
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
    // The colours and a downward fade run down the same axis when the gradient is vertical, so they
    // make one gradient; a diagonal gradient is faded by masking the stroke afterwards.
    if (m_fadesDownward && !m_diagonal)
        pen.setBrush(QBrush(fadedDownward(gradient)));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, pen);
    if (m_fadesDownward && m_diagonal) {
        QLinearGradient mask(bounds.topLeft(), bounds.bottomLeft());
        mask.setColorAt(0, QColor(255, 255, 255, 255));
        mask.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(bounds, mask);
    }
    return image;
}

QSGNode *KavloGlassStroke::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<StrokeNode *>(oldNode);
    if (m_colors.isEmpty() || width() <= 0 || height() <= 0 || m_lineWidth <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new StrokeNode;
        node->image = window()->createImageNode();
        node->image->setFiltering(QSGTexture::Linear);
        node->image->setOwnsTexture(false);
        node->appendChildNode(node->image);
        m_imageStale = true;
    }
    if (m_imageStale || !node->texture) {
        const qreal dpr = window()->effectiveDevicePixelRatio();
        const QImage image = strokeImage(size(), dpr);
        // The texture the node drew until now goes once the node points at its successor.
        std::unique_ptr<QSGTexture> retired = std::move(node->texture);
        node->texture.reset(window()->createTextureFromImage(image));
        node->image->setTexture(node->texture.get());
        // Whole device pixels, one to one: the image reaches up to one past a fractional edge.
        node->image->setSourceRect(QRectF(QPointF(0, 0), QSizeF(image.size())));
        node->image->setRect(QRectF(QPointF(0, 0), QSizeF(image.size()) / dpr));
        m_imageStale = false;
    }
    return node;
}

} // namespace kavlo
