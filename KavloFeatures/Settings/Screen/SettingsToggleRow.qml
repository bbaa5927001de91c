import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// A preference with its explanation and a switch; `toggled` reports a flip, and the caller writes
// the model, whose value the switch then shows. The switch is a tab stop; Space or Return flips it.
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
    Switch {
        id: toggle
        objectName: "switch" + row.title.replace(/ /g, "")
        anchors.right: parent.right
        width: 40
        height: 24
        padding: 0
        checked: row.isOn
        enabled: !row.isDisabled
        Accessible.name: row.title
        Accessible.description: row.subtitle
        // A capsule with a round knob: the accent when on, a grey that keeps 3:1 against the page
        // when off, faded when it cannot be used. Turning it slides the knob and passes the fill over
        // with the fast animation.
        property real onAmount: checked ? 1 : 0
        Behavior on onAmount {
            KavloFastAnimation {}
        }
        indicator: Rectangle {
            implicitWidth: 40
            implicitHeight: 24
            x: 0
            y: 0
            radius: height / 2
            opacity: toggle.enabled ? 1 : 0.45
            color: KavloTheme.mix(KavloTheme.controlOutline, KavloTheme.accent,
                                  toggle.onAmount)
            border.width: 0.75
            border.color: KavloTheme.border("content")
            Rectangle {
                width: 20
                height: 20
                radius: 10
                y: 2
                x: 2 + (parent.width - width - 4) * toggle.onAmount
                color: "white"
                border.width: 0.5
                border.color: KavloTheme.withOpacity(KavloTheme.textTertiary, 0.4)
            }
            KavloFocusRing {
                target: toggle
                // The whole preference comes into view with its switch, its explanation too.
                revealItem: row
                cornerRadius: parent.height / 2
            }
        }
        contentItem: Item {}
        onToggled: {
            row.toggled(checked);
            // The shown value is the model's: a refused write flips back.
            checked = Qt.binding(() => row.isOn);
        }
        // Return flips it as Space does, before the page's own Return (Save).
        Keys.onReturnPressed: toggle.flip()
        Keys.onEnterPressed: toggle.flip()
        Keys.onShortcutOverride: event => {
            event.accepted = toggle.enabled && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
                && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter);
        }
        function flip() {
            if (!toggle.enabled)
                return;
            toggle.toggle();
            toggle.toggled();
        }
    }
}
