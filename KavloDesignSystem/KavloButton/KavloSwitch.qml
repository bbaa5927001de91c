import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem

// The one switch of the design: a capsule track with a round knob, the accent when on (shaded in light to
// keep 3:1 against every surface) and a grey outline colour when off (3:1 against the page or sheet), the knob white, at 3:1 against the track it rides
// in, on and off. Turning it slides the knob and passes the track's
// colour over with the fast animation. An optional `text` stands after it, read as its name. Off
// (`enabled: false`) it fades as a whole.
Controls.Switch {
    id: control

    //! What the focus ring scrolls into view with the switch (the preference it sets, say).
    property Item revealItem: control
    //! How far it has gone towards on, eased over the fast animation: the knob's place and the track's
    //! colour follow it together.
    property real onAmount: checked ? 1 : 0
    Behavior on onAmount {
        KavloFastAnimation {}
    }

    // Space flips it, as the desktop's switches do; Return is its own and does nothing: the keys stay on
    // the switch, and a second Return of a slip would flip it back (nor is it the page's or sheet's Return
    // around it, which would save or create beside the flip).
    Keys.onReturnPressed: event => { event.accepted = true; }
    Keys.onEnterPressed: event => { event.accepted = true; }
    KavloKeys.keepsReturn: true
    // A click flips it and leaves the keys where they are, as the desktop's switches do: taking them
    // would close the floating label of an empty field above it, and the form would move under the
    // pointer. Tab still reaches it.
    focusPolicy: Qt.TabFocus
    padding: 0
    spacing: 10
    implicitWidth: indicator.implicitWidth + (text !== "" ? spacing + contentItem.implicitWidth : 0)
    implicitHeight: Math.max(indicator.implicitHeight, text !== "" ? contentItem.implicitHeight : 0)

    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 40
        implicitHeight: 24
        x: 0
        // Whole pixels, so the capsule's edge and the knob stay crisp beside a label of any height.
        y: Math.round((control.height - height) / 2)
        radius: height / 2
        opacity: control.enabled ? 1 : 0.45
        // Off, the control outline in light; in dark a fainter one, between what keeps 3:1 against the
        // page and what leaves the white knob 3:1 against it (the dark outline, a light grey, does not).
        readonly property color offColour: {
            KavloTheme.isDark;
            return KavloTheme.isDark ? KavloTheme.withOpacity(KavloTheme.textTertiary, 0.6) : KavloTheme.controlOutline;
        }
        // On, the accent; in light the focus ring's shade of it, which keeps 3:1 against every surface
        // a switch stands on (the accent alone fell just short on the settings' cards) and leaves the
        // white knob stronger still. In dark the accent keeps 3:1 there, and a lighter one would not
        // leave the knob its 3:1.
        readonly property color onColour: {
            KavloTheme.isDark;
            return KavloTheme.isDark ? KavloTheme.accent : KavloTheme.focusRing;
        }
        color: KavloTheme.mix(offColour, onColour, control.onAmount)
        Rectangle {
            objectName: "switchKnob"
            width: 20
            height: 20
            radius: 10
            y: 2
            x: 2 + (parent.width - width - 4) * control.onAmount
            // White keeps 3:1 against the accent and against the control outline of both themes.
            color: "white"
        }
        KavloFocusRing {
            target: control
            revealItem: control.revealItem
            cornerRadius: parent.height / 2
        }
    }
    contentItem: KavloText {
        // Read as the switch's name.
        readByHolder: true
        visible: control.text !== ""
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        textStyle: "body"
    }
}
