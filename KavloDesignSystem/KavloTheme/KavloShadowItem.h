#pragma once
//! Draws a soft drop shadow under a rounded shape from a cached blurred image; no shader effect.

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

//! QML's `KavloShadow`, standing for `kavloShadow(_:)` and its KavloShadowStyleModifier: callers pass
//! the values a ShadowStyle resolves to for the current scheme (ShadowStyle::resolved).
//! Give it the geometry of the shape that casts the shadow (usually `anchors.fill` of the surface); it
//! draws outside its own bounds by the blur's reach plus the offset. The blurred image is rendered once
//! per shape, blur and colour (see KavloBlurCache), and uploaded again only when one of them changes;
//! moving or redrawing the item never blurs anything.
class KavloShadowItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(KavloShadow)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shadowChanged)
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY shadowChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY shadowChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shadowChanged)

public:
    explicit KavloShadowItem(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    double offsetX() const { return m_offsetX; }
    void setOffsetX(double x);
    double offsetY() const { return m_offsetY; }
    void setOffsetY(double y);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

signals:
    void shadowChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QColor m_color = QColor(0, 0, 0, 0);
    double m_blurRadius = 0;
    double m_offsetX = 0;
    double m_offsetY = 0;
    double m_cornerRadius = 0;
};

} // namespace kavlo
