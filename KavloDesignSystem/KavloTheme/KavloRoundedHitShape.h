#pragma once
//! A rounded rectangle as an item's hit area: clicks and hover outside its corners miss the item.

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

//! Set as an item's `containmentMask` with the item's size: the item then takes the pointer only
//! inside the rectangle of that size with corners of `radius` (at most half the shorter side), so a
//! click in a corner outside the curve reaches what lies beneath, as it does on a rounded button.
class KavloRoundedHitShape : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit KavloRoundedHitShape(QObject *parent = nullptr);

    double width() const { return m_width; }
    void setWidth(double width);
    double height() const { return m_height; }
    void setHeight(double height);
    double radius() const { return m_radius; }
    void setRadius(double radius);

    //! Whether `point` (in the item's coordinates) lies inside the shape, its edge included.
    Q_INVOKABLE bool contains(const QPointF &point) const;

signals:
    void changed();

private:
    double m_width = 0;
    double m_height = 0;
    double m_radius = 0;
};

} // namespace kavlo
