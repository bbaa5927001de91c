#include "KavloDesignSystem/KavloTheme/KavloShadowItem.h"

#include "KavloDesignSystem/KavloTheme/KavloBlurCache.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cmath>
#include <memory>

namespace kavlo {

namespace {

// Holds the texture and the nine image nodes that draw it. The slices do not own the texture they
// share, and the renderer compares a slice's material with its neighbours' whenever one of them
// changes: no slice may ever point at a texture that is gone. So the slices are deleted before the
// texture, and a replaced texture lives until every slice has moved to its successor.
class ShadowNode final : public QSGNode {
public:
    ShadowNode() = default;
    ShadowNode(const ShadowNode &) = delete;
    ShadowNode &operator=(const ShadowNode &) = delete;
    ~ShadowNode() override
    {
        while (QSGNode *slice = firstChild()) {
            removeChildNode(slice);
            delete slice;
        }
    }

    std::unique_ptr<QSGTexture> texture;
    qint64 imageKey = 0;
    QSize shape;
    int margin = 0;
    qreal dpr = 1;
};

} // namespace

KavloShadowItem::KavloShadowItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void KavloShadowItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit shadowChanged();
}

void KavloShadowItem::setBlurRadius(double radius)
{
    if (qFuzzyCompare(radius + 1, m_blurRadius + 1))
        return;
    m_blurRadius = radius;
    update();
    emit shadowChanged();
}

void KavloShadowItem::setOffsetX(double x)
{
    if (qFuzzyCompare(x + 1, m_offsetX + 1))
        return;
    m_offsetX = x;
    update();
    emit shadowChanged();
}

void KavloShadowItem::setOffsetY(double y)
{
    if (qFuzzyCompare(y + 1, m_offsetY + 1))
        return;
    m_offsetY = y;
    update();
    emit shadowChanged();
}

void KavloShadowItem::setCornerRadius(double radius)
{
    if (qFuzzyCompare(radius + 1, m_cornerRadius + 1))
        return;
    m_cornerRadius = radius;
    update();
    emit shadowChanged();
}

void KavloShadowItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *KavloShadowItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<ShadowNode *>(oldNode);
    if (m_color.alpha() == 0 || width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    const qreal dpr = window()->effectiveDevicePixelRatio();
    const QSize devicePixels(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    const auto patch = KavloBlurCache::shadowPatch(devicePixels, m_cornerRadius * dpr, m_blurRadius * dpr, m_color);
    if (!node) {
        node = new ShadowNode;
        for (int i = 0; i < 9; ++i) {
            auto *image = window()->createImageNode();
            image->setFiltering(QSGTexture::Linear);
            image->setOwnsTexture(false);
            node->appendChildNode(image);
        }
    }
    // The texture the slices drew until now: released when this function returns, after the loop
    // below has pointed every slice at the new one.
    std::unique_ptr<QSGTexture> retired;
    if (!node->texture || node->imageKey != patch.image.cacheKey()) {
        retired = std::move(node->texture);
        node->texture.reset(window()->createTextureFromImage(patch.image));
        node->imageKey = patch.image.cacheKey();
    }
    node->shape = patch.shape;
    node->margin = patch.margin;
    node->dpr = dpr;

    // Nine slices: the middle row and column of the image are one image pixel that stretches; the
    // others cover `scale` device pixels each.
    const int imageWidth = patch.image.width();
    const int imageHeight = patch.image.height();
    const int left = (imageWidth - 1) / 2;
    const int top = (imageHeight - 1) / 2;
    const qreal sourceX[4] = { 0, qreal(left), qreal(left + 1), qreal(imageWidth) };
    const qreal sourceY[4] = { 0, qreal(top), qreal(top + 1), qreal(imageHeight) };
    const qreal pixel = patch.scale / dpr; // one image pixel, in item coordinates
    const qreal margin = patch.margin / dpr;
    const qreal originX = m_offsetX - margin;
    const qreal originY = m_offsetY - margin;
    const qreal fullWidth = width() + 2 * margin;
    const qreal fullHeight = height() + 2 * margin;
    const qreal targetX[4] = { originX, originX + left * pixel, originX + fullWidth - (imageWidth - left - 1) * pixel,
        originX + fullWidth };
    const qreal targetY[4] = { originY, originY + top * pixel, originY + fullHeight - (imageHeight - top - 1) * pixel,
        originY + fullHeight };

    auto *child = node->firstChild();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto *image = static_cast<QSGImageNode *>(child);
            image->setTexture(node->texture.get());
            image->setSourceRect(
                QRectF(QPointF(sourceX[column], sourceY[row]), QPointF(sourceX[column + 1], sourceY[row + 1])));
            image->setRect(
                QRectF(QPointF(targetX[column], targetY[row]), QPointF(targetX[column + 1], targetY[row + 1])));
            child = child->nextSibling();
        }
    }
    return node;
}

} // namespace kavlo
