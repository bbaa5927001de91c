import QtQuick
import Kavlo.DesignSystem

// Who is signed in at the setup gate: "PROFILE", a box with the name (and the e-mail when there is
// one, selectable), and a hint underneath. Long names and addresses wrap inside the box.
Column {
    id: summary

    property string name
    property string email
    property string helperText

    spacing: 4

    KavloText {
        text: "PROFILE"
        isHeading: true
        textStyle: "caption1"
        tracking: 0.4
        color: KavloTheme.textSecondary
    }
    Item {
        width: summary.width
        height: lines.height + 24
        KavloGlassSurface {
            anchors.fill: parent
            role: "overlay"
            cornerRadius: 12
        }
        Column {
            id: lines
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 2
            KavloText {
                objectName: "accountName"
                width: parent.width
                text: summary.name
                textStyle: "bodyBold"
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "accountEmail"
                visible: summary.email !== ""
                width: parent.width
                readOnly: true
                selectByMouse: true
                // The account's address, selectable: read as the text it is.
                Accessible.role: Accessible.StaticText
                Accessible.name: summary.email
                Accessible.selectableText: true
                Accessible.ignored: !visible
                textFormat: TextEdit.PlainText
                font: KavloTokens.font("caption1")
                color: KavloTheme.textSecondary
                selectionColor: KavloTheme.accentSoftTint
                wrapMode: TextEdit.WrapAnywhere
                text: summary.email
            }
        }
    }
    KavloText {
        objectName: "accountHint"
        width: summary.width
        text: summary.helperText
        textStyle: "caption1"
        color: KavloTheme.textTertiary
        wrapMode: Text.Wrap
    }
}
