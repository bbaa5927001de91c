import QtQuick
import Kavlo.DesignSystem

// The glass frame around a message composer.
Item {
    id: shell

    default property alias content: column.data

    implicitWidth: column.implicitWidth + 24
    implicitHeight: column.implicitHeight + 20

    KavloGlassSurface {
        anchors.fill: parent
        role: "composer"
        cornerRadius: KavloTokens.radius.group
    }
    // The frame is the message field's box: outlined as a field is, so it shows against the page.
    KavloOutline {
        objectName: "composerOutline"
        radius: KavloTokens.radius.group
        border.color: KavloTheme.controlOutline
    }
    Column {
        id: column
        x: 12
        y: 10
        width: shell.width - 24
        spacing: 8
    }
}
