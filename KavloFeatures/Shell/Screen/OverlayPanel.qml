import QtQuick
import Kavlo.DesignSystem

// One in-window overlay: the scrim over the whole window (the toolbar too), whose single tap
// dismisses, and the panel loaded anew each time the overlay is shown, so its own state starts over.
// It fades in as it is shown and out as it is hidden (the fast animation); while it fades out it
// takes no input and holds no keys.
// Taps on the panel stay with the panel. While it is the frontmost layer the overlay owns the keys:
// the focus moves to the panel's first field when it opens (and back where it was when it closes),
// the page and the overlays beneath take no shortcut, and Escape reaches `escapePressed()` whatever
// holds the focus inside the panel.
Loader {
    id: overlay

    //! "center", or "top" (22 points below `contentTop`, horizontally centred).
    property string alignment: "center"
    property real contentTop: 0
    //! The least height of a centred panel: in a window too low for it below `contentTop`, the panel
    //! keeps it and stands centred over the whole window (the toolbar too, under the scrim), its
    //! content scrolling inside it.
    property real minimumPanelHeight: 0
    property Component panel
    //! Or the panel's document by address, with its initial properties (`Qt.binding` for live ones):
    //! a document named in `panel` is read with the caller's, one by address when first shown.
    property url panelSource
    property var panelProperties: ({})
    //! Whether the overlay is on screen; the caller binds its model value here.
    property bool shown: false
    //! What a screen reader calls the layer as the keys enter it: the panel's title.
    property string layerName
    //! The panel's flexible frame: when `panelMaximumWidth` is set, the panel takes the width the
    //! window offers it (all of it but the 20-point insets), within these limits; otherwise it is
    //! as wide as it asks to be (its implicit width), at most the width offered.
    property real panelMinimumWidth: 0
    property real panelMaximumWidth: 0
    //! The panel on screen, or null.
    // The layer is this file's own component, which the linter of Qt 6.4 types as a plain object.
    readonly property Item panelItem: item ? item.panel : null // qmllint disable type
    //! A tap on the scrim.
    signal backdropTapped()
    //! Escape while this overlay is the frontmost one.
    signal escapePressed()

    // The focus goes back where it was before the overlay opened: KavloModal returns it as the
    // layer closes. A hidden overlay stays loaded until it has faded out.
    //! Whether the loaded layer was closed (it fades out, and is unloaded once it has).
    property bool layerClosed: false
    //! Whether no layer is on screen: none loaded, or the closed one has faded out.
    property bool layerGone: true
    active: overlay.shown || !overlay.layerGone
    anchors.fill: parent
    // Shown again while it fades out: a new panel, as for every showing.
    onShownChanged: {
        if (overlay.shown && overlay.layerClosed && !overlay.layerGone) {
            overlay.active = false;
            overlay.active = Qt.binding(() => overlay.shown || !overlay.layerGone);
        }
    }

    sourceComponent: Item {
        id: panelLayer
        objectName: "overlayPanelLayer"
        readonly property alias panel: panelLoader.item
        //! Set once the overlay's flag turns false: the layer fades out and is unloaded.
        property bool closed: false
        readonly property bool shown: overlay.shown
        onShownChanged: {
            if (!shown) {
                closed = true;
                overlay.layerClosed = true;
            }
        }

        // The overlay is a layer of its own: what lies beneath is not frontmost while it is open. A
        // screen reader meets it as a dialog, named by its title.
        KavloModal.layer: !closed
        Accessible.role: Accessible.Dialog
        Accessible.name: overlay.layerName
        enabled: !closed
        opacity: 0
        Component.onCompleted: {
            overlay.layerClosed = false;
            overlay.layerGone = false;
            opacity = Qt.binding(() => panelLayer.closed ? 0 : 1);
        }
        onOpacityChanged: if (closed && opacity <= 0) overlay.layerGone = true
        Behavior on opacity {
            KavloFastAnimation {}
        }

        // A mouse area rather than a tap handler: the scrim takes the click for itself, so nothing
        // beneath it (the toolbar included) reacts. It takes the hover too, so no control beneath
        // lights up or shows its tooltip over the panel.
        Rectangle {
            objectName: "scrim"
            anchors.fill: parent
            color: KavloTheme.backdropScrim
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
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
            readonly property Item loadedPanel: panelLoader.item as Item
            readonly property real offeredWidth: Math.max(0, panelLayer.width - 40)
            width: !loadedPanel ? 0
                : overlay.panelMaximumWidth > 0
                    ? Math.max(overlay.panelMinimumWidth, Math.min(overlay.panelMaximumWidth, offeredWidth))
                    : Math.min(loadedPanel.implicitWidth, offeredWidth)
            readonly property real centredHeight: Math.max(availableHeight,
                Math.min(overlay.minimumPanelHeight, panelLayer.height))
            height: loadedPanel
                ? (overlay.alignment === "top" ? Math.min(loadedPanel.implicitHeight, availableHeight) : centredHeight)
                : 0
            // On whole pixels: a panel centred on a half pixel draws every outline in it across two
            // rows of pixels, each at half strength.
            x: Math.round((panelLayer.width - width) / 2)
            y: Math.round(height > availableHeight ? Math.max(0, (panelLayer.height - height) / 2) : availableTop)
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
                Component.onCompleted: if (!overlay.panel) setSource(overlay.panelSource, overlay.panelProperties)
                onLoaded: (item as Item).forceActiveFocus()
            }
        }

        // A shortcut rather than a key handler, so a control inside the panel that keeps Escape for
        // itself, or a focus that sits on nothing in particular, cannot hold the overlay open.
        Shortcut {
            enabled: panelLayer.KavloModal.frontmost
            // The linter of Qt 6.4 has no type description of the key sequences' StandardKey enumeration.
            sequences: [StandardKey.Cancel] // qmllint disable unqualified
            onActivated: overlay.escapePressed()
        }
    }
}
