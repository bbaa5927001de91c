import QtQuick
import Kavlo.DesignSystem

// A compact two-line pill: the user's role and the member count in the header.
Item {
    id: pill

    property string title
    property string value
    property real minWidth: 122

    implicitWidth: Math.max(minWidth, column.implicitWidth + 28)
    implicitHeight: Math.max(72, column.implicitHeight + 20)
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + value
    Accessible.ignored: !visible

    KavloGlassSurface {
        anchors.fill: parent
        role: "pill"
        cornerRadius: 18
    }
    Column {
        id: column
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        KavloText {
            // Read in the pill's name.
            readByHolder: true
            text: pill.title.toUpperCase()
            textStyle: "caption1"
            tracking: 0
            color: KavloTheme.textTertiary
        }
        KavloText {
            // Read in the pill's name.
            readByHolder: true
            text: pill.value
            textStyle: "subheadline"
        }
    }
}
