import QtQuick
import Kavlo.DesignSystem

// The glass behind a selected or hovered segment: surface, two highlight strokes and a soft shadow.
Item {
    id: background

    property bool selected: false
    readonly property real intensity: selected ? 1 : 0.72
    readonly property bool dark: KavloTheme.isDark

    KavloShadow {
        anchors.fill: parent
        cornerRadius: 12
        color: Qt.rgba(0, 0, 0, background.selected ? (background.dark ? 0.15 : 0.05) : (background.dark ? 0.10 : 0.035))
        blurRadius: background.selected ? 8 : 5
        offsetY: background.selected ? 4 : 2
    }
    KavloGlassSurface {
        anchors.fill: parent
        role: background.selected ? "selection" : "chrome"
        cornerRadius: 12
    }
    // segmentEdgeHighlight and segmentTopHighlight, at the background's intensity
    KavloHighlightStrokes {
        anchors.fill: parent
        cornerRadius: 12
        edgeWidth: 1
        rimWidth: 1.2
        edgeColors: [
            KavloTheme.withOpacity(KavloTheme.glassHighlightPrimary, background.intensity * (background.dark ? 0.72 : 0.82)),
            KavloTheme.withOpacity(KavloTheme.glassHighlightSecondary, background.intensity * (background.dark ? 0.34 : 0.28)),
            Qt.rgba(0, 0, 0, background.intensity * (background.dark ? 0.24 : 0.08))
        ]
        rimColors: [
            KavloTheme.withOpacity(KavloTheme.glassHighlightPrimary, background.intensity * (background.dark ? 0.65 : 0.78)),
            Qt.rgba(1, 1, 1, 0)
        ]
    }
}
