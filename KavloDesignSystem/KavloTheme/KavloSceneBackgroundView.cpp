#include "KavloDesignSystem/KavloTheme/KavloSceneBackgroundView.h"

#include "KavloDesignSystem/KavloTheme/KavloBlurCache.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <cmath>

namespace kavlo {

namespace {

constexpr double kSceneScale = 0.25;

void drawOrb(QPainter &painter, const KavloSceneLayout::Orb &orb, double scale, const QColor &color)
{
    if (color.alpha() == 0 || orb.diameter <= 0)
        return;
    const QSize size = painter.device() ? QSize(painter.device()->width(), painter.device()->height()) : QSize();
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.setPen(Qt::NoPen);
        maskPainter.setBrush(QColor(0, 0, 0, 255));
        const double radius = orb.diameter * scale / 2.0;
        maskPainter.drawEllipse(orb.center * scale, radius, radius);
    }
    KavloBlurCache::blurAlpha(mask, orb.blurRadius * scale / 2.0);
    QImage colored(size, QImage::Format_ARGB32_Premultiplied);
    colored.fill(color);
    {
        QPainter maskApply(&colored);
        maskApply.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        maskApply.drawImage(0, 0, mask);
    }
    painter.drawImage(0, 0, colored);
}

} // namespace

KavloSceneLayout kavloSceneLayout(QSizeF size, bool dark)
{
    const double w = size.width();
    const double h = size.height();
    const QPointF centre(w / 2.0, h / 2.0);
    KavloSceneLayout layout;
    layout.orbA.diameter = std::min(0.42 * w, h);
    layout.orbA.center = centre + QPointF(-0.26 * w, -0.30 * h);
    layout.orbA.blurRadius = dark ? 120 : 90;
    layout.orbB.diameter = std::min(0.36 * w, h);
    layout.orbB.center = centre + QPointF(0.32 * w, 0.08 * h);
    layout.orbB.blurRadius = dark ? 110 : 78;
    layout.layerCount = dark ? 4 : 3;
    return layout;
}

QImage kavloRenderScene(
    QSizeF logicalSize, QSize pixelSize, bool dark, const KavloSceneBackground &colors, const QColor &accent)
{
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (pixelSize.isEmpty() || logicalSize.isEmpty())
        return image;
    const double scale = pixelSize.width() / logicalSize.width();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient gradient(QPointF(0, 0), QPointF(pixelSize.width(), pixelSize.height()));
    gradient.setColorAt(0.0, colors.topColor.resolved(accent));
    gradient.setColorAt(0.5, colors.middleColor.resolved(accent));
    gradient.setColorAt(1.0, colors.bottomColor.resolved(accent));
    painter.fillRect(image.rect(), gradient);

    const auto layout = kavloSceneLayout(logicalSize, dark);
    drawOrb(painter, layout.orbA, scale, colors.orbColorA.resolved(accent));
    drawOrb(painter, layout.orbB, scale, colors.orbColorB.resolved(accent));

    if (dark) {
        QLinearGradient shade(QPointF(0, 0), QPointF(0, pixelSize.height()));
        shade.setColorAt(0.0, QColor::fromRgbF(0, 0, 0, 0.04f));
        shade.setColorAt(1.0, QColor::fromRgbF(0, 0, 0, 0.14f));
        painter.fillRect(image.rect(), shade);
    }
    return image;
}

KavloSceneBackgroundView::KavloSceneBackgroundView(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    connect(KavloThemeObject::instance(), &KavloThemeObject::themeChanged, this, &QQuickItem::update);
}

void KavloSceneBackgroundView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *KavloSceneBackgroundView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    const auto *theme = KavloThemeObject::instance();
    const QSize logical(int(std::ceil(width())), int(std::ceil(height())));
    const bool dark = theme->isDark();
    const QColor accent = theme->accentColor();
    bool fresh = false;
    if (m_image.isNull() || logical != m_imageLogicalSize || dark != m_imageDark || accent != m_imageAccent) {
        // Only a new size or theme renders again; scrolling and redrawing reuse the texture.
        const QSize pixels(std::max(1, int(std::ceil(logical.width() * kSceneScale))),
            std::max(1, int(std::ceil(logical.height() * kSceneScale))));
        m_image = kavloRenderScene(QSizeF(logical), pixels, dark, theme->theme().sceneBackground(), accent);
        m_imageLogicalSize = logical;
        m_imageDark = dark;
        m_imageAccent = accent;
        fresh = true;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        fresh = true;
    }
    if (fresh)
        node->setTexture(window()->createTextureFromImage(m_image));
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}

} // namespace kavlo
