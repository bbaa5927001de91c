import QtQuick
import Kavlo.DesignSystem

// A preference with its explanation and a switch; `toggled` reports a flip, and the caller writes
// the model, whose value the switch then shows. The switch is a tab stop; Space flips it (Return does
// nothing there, see KavloSwitch).
Item {
    id: row

    property string title
    property string subtitle
    property bool isOn: false
    property bool isDisabled: false
    signal toggled(bool on)

    implicitHeight: Math.max(texts.implicitHeight, toggle.implicitHeight)

    Column {
        id: texts
        // The switch keeps a spacer of at least 12 from the texts, with the row's spacing of 12 on
        // either side of it.
        width: row.width - toggle.width - (12 + 12 + 12)
        spacing: 4
        KavloText {
            objectName: "toggleRowTitle"
            // The switch is named by it and described by the line below: read there, once.
            readByHolder: true
            width: parent.width
            text: row.title
            textStyle: "bodyBold"
            wrapMode: Text.Wrap
        }
        KavloText {
            objectName: "toggleRowSubtitle"
            readByHolder: true
            width: parent.width
            text: row.subtitle
            textStyle: "caption1"
            color: KavloTheme.textTertiary
            wrapMode: Text.Wrap
        }
    }
    KavloSwitch {
        id: toggle
        objectName: "switch" + row.title.replace(/ /g, "")
        anchors.right: parent.right
        width: 40
        height: 24
        checked: row.isOn
        enabled: !row.isDisabled
        // The whole preference comes into view with its switch, its explanation too.
        revealItem: row
        Accessible.name: row.title
        Accessible.description: row.subtitle
        onToggled: {
            row.toggled(checked);
            // The shown value is the model's: a refused write flips back.
            checked = Qt.binding(() => row.isOn);
        }
    }
}
