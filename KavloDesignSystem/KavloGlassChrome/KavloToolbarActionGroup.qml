import QtQuick
import Kavlo.DesignSystem

// The pill that groups toolbar buttons. Every KavloButton inside reads `kavloButtonContext` and takes
// its toolbar-group metrics and calmer surface.
Item {
    id: group

    property real spacing: 4
    default property alias content: row.data
    readonly property alias contentRow: row
    readonly property string kavloButtonContext: "toolbarGroup"

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 8

    KavloShadow {
        anchors.fill: parent
        cornerRadius: 18
        color: Qt.rgba(0, 0, 0, KavloTheme.isDark ? 0.18 : 0.08)
        blurRadius: 12
        offsetY: 6
    }
    KavloGlassSurface {
        anchors.fill: parent
        role: "pill"
        cornerRadius: 18
    }
    KavloHighlightStrokes {
        anchors.fill: parent
        cornerRadius: 18
        edgeWidth: 1
        rimWidth: 1.2
        edgeColors: [
            KavloTheme.withOpacity(KavloTheme.glassHighlightPrimary, KavloTheme.isDark ? 0.78 : 0.88),
            KavloTheme.withOpacity(KavloTheme.glassHighlightSecondary, KavloTheme.isDark ? 0.36 : 0.28),
            Qt.rgba(0, 0, 0, KavloTheme.isDark ? 0.26 : 0.10)
        ]
        rimColors: [
            KavloTheme.withOpacity(KavloTheme.glassHighlightPrimary, KavloTheme.isDark ? 0.72 : 0.80),
            Qt.rgba(1, 1, 1, 0)
        ]
    }
    Row {
        id: row
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: group.spacing
    }
}
