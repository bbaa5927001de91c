import QtQuick
import Kavlo.DesignSystem

// The outline of a control or surface: a line of `lineWidth` laid inside its parent's edge and rounded
// to whole device pixels. Centred on the edge, half of a one-pixel line would fall on each of two rows
// of pixels and the frame would draw both at half strength; inside an edge on whole pixels it is one
// crisp row in its own colour. Set `radius` as the shape's and `border.color`.
Rectangle {
    //! The design's width of the line, before it is rounded to whole device pixels.
    property real lineWidth: 1

    anchors.fill: parent
    color: "transparent"
    border.width: KavloTokens.crispWidth(lineWidth, Screen.devicePixelRatio)
}
