import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// A preference with its explanation and a switch; `toggled` reports a flip, and the caller writes
// the model, whose value the switch then shows.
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
        width: row.width - toggle.width - 12
        spacing: 4
        KavloText {
            width: parent.width
            text: row.title
            textStyle: "bodyBold"
        }
        KavloText {
            width: parent.width
            text: row.subtitle
            textStyle: "caption1"
            color: KavloTheme.textTertiary
            wrapMode: Text.Wrap
        }
    }
    Switch {
        id: toggle
        objectName: "switch" + row.title.replace(/ /g, "")
        anchors.right: parent.right
        checked: row.isOn
        enabled: !row.isDisabled
        Accessible.name: row.title
        onToggled: {
            row.toggled(checked);
            // The shown value is the model's: a refused write flips back.
            checked = Qt.binding(() => row.isOn);
        }
    }
}
