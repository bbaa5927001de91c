import QtQuick
import Kavlo.DesignSystem

// The two highlight strokes of raised glass controls: an edge highlight with a diagonal gradient, and
// a top rim that fades out downwards.
Item {
    id: strokes

    property real cornerRadius: 12
    property real edgeWidth: 1
    property real rimWidth: 1.2
    property var edgeColors: []
    property var rimColors: []

    KavloGlassStroke {
        id: edgeHighlight
        anchors.fill: parent
        cornerRadius: strokes.cornerRadius
        lineWidth: strokes.edgeWidth
        diagonal: true
        colors: strokes.edgeColors
    }
    KavloGlassStroke {
        id: topHighlight
        anchors.fill: parent
        cornerRadius: strokes.cornerRadius
        lineWidth: strokes.rimWidth
        diagonal: false
        fadesDownward: true
        colors: strokes.rimColors
    }
}
