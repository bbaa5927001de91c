/*
 * Paints a window's backdrop, a diagonal gradient with two blurred orbs, into a small image that
 * the scene graph stretches over the item. Theme changes and the setters store their values on the
 * item and call update(); Qt Quick then calls updatePaintNode, which renders again only when its
 * node has no texture or was made from different inputs. Rendering is split into free functions
 * that hold no state: one places the orbs, one paints the scene, one cuts round corners. The node
 * keeps the texture together with the values it was made from, so the two must be updated
 * together.
 */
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

// Pixels rendered per logical unit: a 1000 by 600 item gets a 250 by 150 image. The scene is all
// soft gradients and blur, so linear filtering can enlarge it without visible loss.
constexpr double kSceneScale = 0.25;

void drawOrb(QPainter &painter, const KavloSceneLayout::Orb &orb, double scale, const QColor &color)
{
    if (color.alpha() == 0 || orb.diameter <= 0)
        return;
    const QSize size = painter.device() ? QSize(painter.device()->width(), painter.device()->height()) : QSize();
    // The mask is as large as the whole target, not just the circle, so the blur can spread past
    // the circle's edge and the result can be drawn at the origin.
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The block ends the painter before the blur works on the mask's pixels.
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.setPen(Qt::NoPen);
        maskPainter.setBrush(QColor(0, 0, 0, 255));
        const double radius = orb.diameter * scale / 2.0;
        maskPainter.drawEllipse(orb.center * scale, radius, radius);
    }
    // Blur lengths are in logical units, so they shrink with the image: 120 at a scale of 0.25
    // passes 15 here.
    KavloBlurCache::blurAlpha(mask, orb.blurRadius * scale / 2.0);
    QImage colored(size, QImage::Format_ARGB32_Premultiplied);
    colored.fill(color);
    {
        QPainter maskApply(&colored);
        // DestinationIn keeps the flat colour but multiplies its alpha by the mask's, so a
        // translucent orb colour stays translucent at its centre and fades outwards.
        maskApply.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        maskApply.drawImage(0, 0, mask);
    }
    painter.drawImage(0, 0, colored);
}

} // namespace

// Places the orbs in logical units as fractions of the size, so the picture keeps its composition
// at any size. For 1000 by 600, orb A is 420 wide around (240, 120) and orb B 360 wide around
// (820, 348). The height caps both diameters in a very wide window.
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
    // Matches what kavloRenderScene paints: the gradient and two orbs make three, the shade of a
    // dark theme a fourth.
    layout.layerCount = dark ? 4 : 3;
    return layout;
}

QImage kavloRenderScene(
    QSizeF logicalSize, QSize pixelSize, bool dark, const KavloSceneBackground &colors, const QColor &accent)
{
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Returning here also keeps the scale below from dividing by a zero width.
    if (pixelSize.isEmpty() || logicalSize.isEmpty())
        return image;
    // Taken from the width alone and used for both axes, so the orbs stay circles even when
    // rounding up the pixel size makes the two ratios differ slightly.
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

    // Painted last, so it darkens the orbs as well as the gradient, from 4% black at the top to
    // 14% at the bottom.
    if (dark) {
        QLinearGradient shade(QPointF(0, 0), QPointF(0, pixelSize.height()));
        shade.setColorAt(0.0, QColor::fromRgbF(0, 0, 0, 0.04f));
        shade.setColorAt(1.0, QColor::fromRgbF(0, 0, 0, 0.14f));
        painter.fillRect(image.rect(), shade);
    }
    return image;
}

QImage kavloRoundedScene(const QImage &scene, QSize pixelSize, double radius)
{
    if (pixelSize.isEmpty() || scene.isNull())
        return {};
    QImage rounded = scene.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // At most half the shorter side, in pixels: a radius of 50 on 100 by 40 becomes 20.
    const double r = std::clamp(radius, 0.0, std::min(pixelSize.width(), pixelSize.height()) / 2.0);
    if (r <= 0)
        return rounded;
    QImage mask(pixelSize, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.setPen(Qt::NoPen);
        maskPainter.setBrush(Qt::black);
        maskPainter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixelSize)), r, r);
    }
    QPainter painter(&rounded);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return rounded;
}

KavloSceneBackgroundView::KavloSceneBackgroundView(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    // The signal only reports later changes, so the current theme is read once here.
    takeTheme();
    connect(KavloThemeObject::instance(), &KavloThemeObject::themeChanged, this, &KavloSceneBackgroundView::takeTheme);
}

void KavloSceneBackgroundView::takeTheme()
{
    const auto *theme = KavloThemeObject::instance();
    m_dark = theme->isDark();
    m_accent = theme->accentColor();
    m_colors = theme->theme().sceneBackground();
    update();
}

void KavloSceneBackgroundView::setCornerRadius(double radius)
{
    radius = std::max(0.0, radius);
    // qFuzzyCompare is relative and does not work against zero, the radius of a square backdrop;
    // adding 1 to both sides avoids that.
    if (qFuzzyCompare(radius + 1, m_cornerRadius + 1))
        return;
    m_cornerRadius = radius;
    update();
    emit cornerRadiusChanged();
}

void KavloSceneBackgroundView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

namespace {

// The image node that draws the backdrop (it owns its texture) and what the image was rendered for.
class SceneNode final : public QSGNode {
public:
    QSGImageNode *image = nullptr;
    // What the current texture was rendered from; updatePaintNode compares these with the item's
    // values to decide whether to render again.
    QSize logicalSize;
    double cornerRadius = 0;
    double devicePixelRatio = 1;
    bool dark = false;
    QColor accent;
};

} // namespace

QSGNode *KavloSceneBackgroundView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<SceneNode *>(oldNode);
    if (width() <= 0 || height() <= 0 || !window()) {
        // Qt Quick expects a node that is no longer returned to be deleted here. The next call
        // with a usable size starts with a fresh node, whose missing texture forces a render.
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new SceneNode;
        node->image = window()->createImageNode();
        node->image->setOwnsTexture(true);
        node->image->setFiltering(QSGTexture::Linear);
        node->appendChildNode(node->image);
    }
    const QSize logical(int(std::ceil(width())), int(std::ceil(height())));
    const double ratio = window()->effectiveDevicePixelRatio();
    const bool rounded = m_cornerRadius > 0;
    // The pixel ratio counts only for rounded corners, since the plain image is sized from logical
    // units alone.
    if (!node->image->texture() || logical != node->logicalSize || m_dark != node->dark || m_accent != node->accent
        || m_cornerRadius != node->cornerRadius || (rounded && ratio != node->devicePixelRatio)) {
        // Only a new size or theme renders again; scrolling and redrawing reuse the texture. The
        // image node deletes the texture it replaces, and it is the texture's only user.
        const QSize pixels(std::max(1, int(std::ceil(logical.width() * kSceneScale))),
            std::max(1, int(std::ceil(logical.height() * kSceneScale))));
        QImage image = kavloRenderScene(QSizeF(logical), pixels, m_dark, m_colors, m_accent);
        // A rounded backdrop is drawn at full size: stretched on the GPU from a quarter, its curve
        // would blur into a wide soft edge.
        if (rounded)
            image = kavloRoundedScene(image, (QSizeF(logical) * ratio).toSize(), m_cornerRadius * ratio);
        node->image->setTexture(window()->createTextureFromImage(image));
        node->logicalSize = logical;
        node->cornerRadius = m_cornerRadius;
        node->devicePixelRatio = ratio;
        node->dark = m_dark;
        node->accent = m_accent;
    }
    // Set on every call with the exact size: growing from 100.2 to 100.8 keeps the logical size at
    // 101 and the texture, but the rectangle must still follow.
    node->image->setRect(QRectF(0, 0, width(), height()));
    return node;
}

} // namespace kavlo
