#pragma once
//! A rounded outline stroked inside its edge with a linear gradient: the highlights of glass controls.

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

//! Qt Quick's Rectangle cannot stroke with a gradient, so the edge and top highlights are painted here.
//! The stroke lies within the item's rounded shape (corner radius clamped to half the shorter side).
//! `diagonal` runs the gradient from the top-leading to the bottom-trailing corner, otherwise from top
//! to bottom; `fadesDownward` masks the stroke with opaque-to-clear from top to bottom.
//! The stroke is painted into an image when its shape or colours change and drawn as that image; no
//! copy of it is kept beside the texture (a painted item keeps one, and under the software renderer
//! a second).
class KavloGlassStroke : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(KavloGlassStroke)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY strokeChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY strokeChanged)
    Q_PROPERTY(bool diagonal READ diagonal WRITE setDiagonal NOTIFY strokeChanged)
    Q_PROPERTY(bool fadesDownward READ fadesDownward WRITE setFadesDownward NOTIFY strokeChanged)
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY strokeChanged)

public:
    explicit KavloGlassStroke(QQuickItem *parent = nullptr);

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    bool diagonal() const { return m_diagonal; }
    void setDiagonal(bool diagonal);
    bool fadesDownward() const { return m_fadesDownward; }
    void setFadesDownward(bool fades);
    QVariantList colors() const;
    void setColors(const QVariantList &colors);

    //! The stroke of an item of `size` painted into a transparent image at `devicePixelRatio` (whole
    //! device pixels, so up to one past a fractional edge).
    [[nodiscard]] QImage strokeImage(QSizeF size, qreal devicePixelRatio) const;

signals:
    void strokeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    //! Paints the image again on the next frame.
    void repaint();
    void strokeEdited();

    bool m_imageStale = true;
    double m_cornerRadius = 0;
    double m_lineWidth = 1;
    bool m_diagonal = true;
    bool m_fadesDownward = false;
    QList<QColor> m_colors;
};

} // namespace kavlo
