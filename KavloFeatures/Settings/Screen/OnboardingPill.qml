import QtQuick
import Kavlo.DesignSystem

// A counter of the onboarding hero: its label upper-cased over the value, on a glass pill.
Item {
    id: pill

    property string title
    property string value

    implicitWidth: Math.max(label.implicitWidth, valueText.implicitWidth) + 24
    implicitHeight: label.implicitHeight + valueText.implicitHeight + 3 + 16

    KavloGlassSurface {
        anchors.fill: parent
        role: "pill"
        cornerRadius: 16
    }
    Column {
        x: 12
        y: 8
        spacing: 3
        KavloText {
            id: label
            text: pill.title.toUpperCase()
            textStyle: "caption1"
            tracking: 0.4
            color: KavloTheme.textTertiary
        }
        KavloText {
            id: valueText
            text: pill.value
            textStyle: "bodyBold"
        }
    }
}
