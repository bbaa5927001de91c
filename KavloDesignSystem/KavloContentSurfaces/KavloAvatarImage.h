#pragma once
//! A profile picture from encoded bytes, scaled to fill a circle; decoded once per distinct content.

#include <QByteArray>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

namespace KavloAvatarDecoder {
//! The decoded picture of `bytes`, or a null image when they are empty or not an image the platform
//! decoder reads. Results (failures included) are cached by content, so a list of members showing the
//! same picture decodes it once; a failure is silent.
[[nodiscard]] QImage decode(const QByteArray &bytes);
//! `image` scaled to fill a `side` x `side` square (keeping its aspect ratio, the overflow cut evenly
//! on both sides) and clipped to the inscribed circle.
[[nodiscard]] QImage circleCrop(const QImage &image, int side);
//! How many byte arrays have been decoded (cache misses) since start.
[[nodiscard]] qint64 decodeCount();
} // namespace KavloAvatarDecoder

class KavloAvatarImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray imageData READ imageData WRITE setImageData NOTIFY imageDataChanged)
    Q_PROPERTY(bool decoded READ decoded NOTIFY imageDataChanged)

public:
    explicit KavloAvatarImage(QQuickItem *parent = nullptr);

    QByteArray imageData() const { return m_imageData; }
    void setImageData(const QByteArray &data);
    //! Whether the bytes decode into a picture; the caller shows its symbol fallback otherwise.
    bool decoded() const { return !m_image.isNull(); }

signals:
    void imageDataChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QByteArray m_imageData;
    QImage m_image;
    QImage m_rendered;
    bool m_dirty = true;
};

} // namespace kavlo
