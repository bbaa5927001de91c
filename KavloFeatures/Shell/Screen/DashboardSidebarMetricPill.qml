import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// A counter pill: the title in capitals above the value, on pill glass; it takes the width it is
// offered and grows taller than the density's minimum only when its texts need it (they wrap).
Item {
    id: pill

    property string title
    property string value
    property var density: ShellRules.regularDensity()

    implicitHeight: Math.max(density.metricMinHeight, texts.implicitHeight + 20)
    implicitWidth: texts.implicitWidth + 28

    Accessible.role: Accessible.StaticText
    Accessible.name: title + " " + value
    Accessible.ignored: !pill.visible

    KavloGlassSurface {
        anchors.fill: parent
        role: "pill"
        cornerRadius: 18
    }
    Column {
        id: texts
        x: 14
        width: pill.width - 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        KavloText {
            // Read in the pill's name.
            readByHolder: true
            objectName: "metricTitle"
            width: parent.width
            text: pill.title.toUpperCase()
            textStyle: "caption1"
            color: KavloTheme.textTertiary
            wrapMode: Text.Wrap
        }
        KavloText {
            // Read in the pill's name.
            readByHolder: true
            objectName: "metricValue"
            width: parent.width
            text: pill.value
            textStyle: "bodyBold"
            wrapMode: Text.Wrap
        }
    }
}
