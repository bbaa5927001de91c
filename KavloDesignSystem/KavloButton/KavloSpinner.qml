import QtQuick
import Kavlo.DesignSystem

// The small indeterminate progress indicator: a faint ring with a turning arc.
Item {
    id: spinner

    property color tint: KavloTheme.textPrimary
    property bool running: visible

    implicitWidth: 16
    implicitHeight: 16
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Loading"
    // Announced only while it turns: every button holds one, hidden while the button is idle.
    Accessible.ignored: !spinner.visible

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(spinner.tint.r, spinner.tint.g, spinner.tint.b, spinner.tint.a * 0.25)
    }
    Item {
        id: arc
        anchors.fill: parent
        KavloGlassStroke {
            anchors.fill: parent
            cornerRadius: width / 2
            lineWidth: 2
            diagonal: true
            colors: [spinner.tint, Qt.rgba(spinner.tint.r, spinner.tint.g, spinner.tint.b, 0)]
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
