import QtQuick
import Kavlo.DesignSystem

// One in-window overlay: the scrim over the whole window (the toolbar too), whose single tap
// dismisses, and the panel loaded anew each time the overlay is shown, so its own state starts over.
// Taps on the panel stay with the panel; Escape inside it dismisses as the caller decides.
Loader {
    id: overlay

    //! "center", or "top" (22 points below `contentTop`, horizontally centred).
    property string alignment: "center"
    property real contentTop: 0
    property Component panel
    //! A tap on the scrim.
    signal backdropTapped()
    //! Escape inside the panel; unset for a panel that handles Escape itself.
    property bool dismissesOnEscape: true
    signal escapePressed()

    active: false
    anchors.fill: parent

    sourceComponent: Item {
        id: panelLayer
        opacity: 0
        Component.onCompleted: opacity = 1
        Behavior on opacity {
            NumberAnimation {
                duration: KavloTokens.fastDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: KavloTokens.fastBezier
            }
        }

        // A mouse area rather than a tap handler: the scrim takes the click for itself, so nothing
        // beneath it (the toolbar included) reacts.
        Rectangle {
            objectName: "scrim"
            anchors.fill: parent
            color: KavloTheme.backdropScrim
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onClicked: overlay.backdropTapped()
            }
        }
        FocusScope {
            id: holder
            objectName: "panelHolder"
            focus: true
            readonly property real availableTop: overlay.alignment === "top" ? overlay.contentTop + 22
                                                                             : overlay.contentTop + 20
            readonly property real availableHeight: panelLayer.height - availableTop - 20
            width: panelLoader.item ? Math.min(panelLoader.item.implicitWidth, panelLayer.width - 40) : 0
            height: panelLoader.item
                ? (overlay.alignment === "top" ? Math.min(panelLoader.item.implicitHeight, availableHeight) : availableHeight)
                : 0
            x: (panelLayer.width - width) / 2
            y: availableTop
            Keys.onEscapePressed: event => {
                if (!overlay.dismissesOnEscape)
                    return;
                event.accepted = true;
                overlay.escapePressed();
            }
            // Swallows taps on the panel's own background, so only taps beside it reach the scrim.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: false
            }
            Loader {
                id: panelLoader
                objectName: "panel"
                anchors.fill: parent
                focus: true
                sourceComponent: overlay.panel
                onLoaded: item.forceActiveFocus()
            }
        }
    }
}
