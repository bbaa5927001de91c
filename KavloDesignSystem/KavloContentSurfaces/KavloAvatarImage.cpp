/*
 * Decodes encoded image bytes and draws them as a centred circle in a Qt Quick item. Setting the
 * data decodes it through a process-wide cache; the crop and its texture wait for updatePaintNode,
 * which redoes them only when the data, the size or the node is new.
 */
#include "KavloDesignSystem/KavloContentSurfaces/KavloAvatarImage.h"

#include <QCache>
#include <QCryptographicHash>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace kavlo {

namespace KavloAvatarDecoder {

namespace {

qint64 &decodes()
{
    static qint64 count = 0;
    return count;
}

QCache<QByteArray, QImage> &decodedCache()
{
    static QCache<QByteArray, QImage> cache(64 * 1024 * 1024);
    return cache;
}

} // namespace

QImage decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    // The digest keeps cache keys at 32 bytes however large the encoded data is.
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (const auto *hit = decodedCache().object(key))
        return *hit;
    ++decodes();
    QImage image = QImage::fromData(bytes);
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Undecodable data gives a null image of 0 bytes, stored at cost 1 so that it is not decoded
    // again while cached. The cost is capped at the cache's limit because QCache discards at once
    // an object that costs more.
    const auto cost = std::max<qsizetype>(1, image.sizeInBytes());
    decodedCache().insert(key, new QImage(image), int(std::min<qsizetype>(cost, 64 * 1024 * 1024)));
    return image;
}

QImage circleCrop(const QImage &image, int side)
{
    if (image.isNull() || side <= 0)
        return {};
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    // The larger ratio fills the square. A 200 by 100 image with side 50 is scaled by 0.5 to 100
    // by 50 and drawn from x = -25.
    const double scale = std::max(double(side) / image.width(), double(side) / image.height());
    const QSizeF scaled(image.width() * scale, image.height() * scale);
    const QRectF target(QPointF((side - scaled.width()) / 2.0, (side - scaled.height()) / 2.0), scaled);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    painter.drawImage(target, image);
    return result;
}

qint64 decodeCount()
{
    return decodes();
}

} // namespace KavloAvatarDecoder

KavloAvatarImage::KavloAvatarImage(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents, true);
}

void KavloAvatarImage::setImageData(const QByteArray &data)
{
    if (data == m_imageData)
        return;
    m_imageData = data;
    m_image = KavloAvatarDecoder::decode(data);
    m_dirty = true;
    update();
    emit imageDataChanged();
}

void KavloAvatarImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_dirty = true;
        update();
    }
}

QSGNode *KavloAvatarImage::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (m_image.isNull() || width() <= 0 || height() <= 0 || !window()) {
        // The old node belongs to this method, so it is deleted before null is returned.
        delete node;
        return nullptr;
    }
    const double side = std::min(width(), height());
    if (!node) {
        node = window()->createImageNode();
        // The node then frees its texture when it is replaced or the node is deleted.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet.
        m_dirty = true;
    }
    if (m_dirty) {
        // Rounded up to whole device pixels: side 33 at ratio 1.5 gives 50.
        const int pixels = int(std::ceil(side * window()->effectiveDevicePixelRatio()));
        m_rendered = KavloAvatarDecoder::circleCrop(m_image, pixels);
        node->setTexture(window()->createTextureFromImage(m_rendered));
        m_dirty = false;
    }
    node->setRect(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
    return node;
}

} // namespace kavlo
