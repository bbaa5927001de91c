#pragma once
//! The window's backdrop: a diagonal three-colour gradient, two blurred orbs, and in dark mode a shade.

#include "KavloDesignSystem/KavloTheme/KavloSceneBackground.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

//! Where the layers of the backdrop go in a space of a given size.
struct KavloSceneLayout {
    struct Orb {
        QPointF center;
        double diameter = 0;
        double blurRadius = 0;
    };
    Orb orbA;
    Orb orbB;
    int layerCount = 3; //!< gradient, two orbs, and the dark shade in dark mode
};

//! Orb sizes follow the width (a diameter never exceeds the height); offsets from the centre follow the
//! width horizontally and the height vertically.
[[nodiscard]] KavloSceneLayout kavloSceneLayout(QSizeF size, bool dark);

//! Draws the backdrop into an image of `pixelSize`, standing for a space of `logicalSize`. Everything in
//! it is soft, so the view renders it at a quarter of the window's size and lets the GPU stretch it.
[[nodiscard]] QImage kavloRenderScene(
    QSizeF logicalSize, QSize pixelSize, bool dark, const KavloSceneBackground &colors, const QColor &accent);

//! The backdrop `scene` stretched to `pixelSize` with its corners cut round at `radius` pixels
//! (anti-aliased, transparent outside): a panel drawn on the backdrop has the rounded corners of the
//! glass sheets. The stretch happens here rather than on the GPU, so the curve is sharp.
[[nodiscard]] QImage kavloRoundedScene(const QImage &scene, QSize pixelSize, double radius);

//! Under a threaded render loop the scene graph is synchronised on the render thread, so the view
//! takes the theme's values on the GUI thread when they change and the render thread reads only
//! these copies; the rendered image and its texture belong to the node.
class KavloSceneBackgroundView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    //! Rounds the corners, for a sheet drawn on the backdrop; 0 (the window's backdrop) leaves them square.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit KavloSceneBackgroundView(QQuickItem *parent = nullptr);

    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

signals:
    void cornerRadiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void takeTheme();

    bool m_dark = false;
    double m_cornerRadius = 0;
    QColor m_accent;
    KavloSceneBackground m_colors;
};

} // namespace kavlo
