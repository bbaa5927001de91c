import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// A selectable navigation row: symbol, title, optional subtitle and badge. Its look in each hover and
// selection state, and its accessibility texts, come from the row presenter; every change the hover
// or the selection causes animates with the design's fast animation. The background stays 4 points
// inside the row; the row's rounded shape (radius 16, the padding included) is its hit area, for
// clicks and for hover.
// The keys work it as the pointer does: it takes the focus (while `isTabStop`, from Tab), shows the
// focus ring, and Space or Return activate it.
Item {
    id: row

    property string title
    property string subtitle
    property bool hasSubtitle: false
    property string symbol
    // The count at the trailing edge; below 0 for none.
    property real badge: -1
    property bool isSelected: false
    // A disabled row is shown and cannot be activated.
    property bool isEnabled: true
    //! Whether Tab stops here; a list of rows makes one of them its stop and moves with the arrows.
    property bool isTabStop: true
    property var density: ShellRules.regularDensity()

    signal activated()

    function activate() {
        if (row.isEnabled)
            row.activated();
    }

    readonly property bool isHovered: hover.hovered
    //! Whether a change of the selection or the hover eases; a list turns it off while it hands the
    //! row to another conversation, which then shows its own state at once.
    property bool easesChanges: true
    // How far the row has gone towards selected and towards hovered: everything either change causes
    // follows these two numbers as they ease over the fast animation.
    property real selectedAmount: isSelected ? 1 : 0
    Behavior on selectedAmount {
        enabled: row.easesChanges
        KavloFastAnimation {}
    }
    property real hoveredAmount: isHovered ? 1 : 0
    Behavior on hoveredAmount {
        enabled: row.easesChanges
        KavloFastAnimation {}
    }
    // The four states' looks, and the row between them.
    readonly property var restLook: ShellRules.rowLook(false, false)
    readonly property var hoveredLook: ShellRules.rowLook(false, true)
    readonly property var selectedLook: ShellRules.rowLook(true, false)
    readonly property var selectedHoveredLook: ShellRules.rowLook(true, true)
    readonly property var blend: ShellRules.rowBlend(selectedAmount, hoveredAmount)
    readonly property var highlight: ShellRules.rowHighlight(blend.highlightIntensity, KavloTheme.isDark)
    // How much of the subtitle shows: all of it in the regular density, none in the compact one, and
    // between while a change of density animates, its room opening or closing as it fades.
    readonly property real subtitleAmount: hasSubtitle ? density.rowSubtitleAmount : 0
    readonly property bool showsSubtitle: subtitleAmount > 0
    readonly property string accessibilityValue: ShellRules.rowAccessibilityValue(
        row.hasSubtitle ? row.subtitle : "", row.badge, row.isSelected)
    readonly property string accessibilityHint: ShellRules.rowAccessibilityHint(row.title, row.isSelected)

    function namedColor(name) {
        if (name === "accent")
            return platformPalette.highlight;
        return KavloTheme[name];
    }
    //! The colour the looks give under `key` ("iconColor", "badgeForeground"), mixed by how far the
    //! row is selected and hovered.
    function stateColor(key) {
        KavloTheme.isDark;
        const unselected = KavloTheme.mix(row.namedColor(row.restLook[key]), row.namedColor(row.hoveredLook[key]),
                                          row.hoveredAmount);
        const selected = KavloTheme.mix(row.namedColor(row.selectedLook[key]),
                                        row.namedColor(row.selectedHoveredLook[key]), row.hoveredAmount);
        return KavloTheme.mix(unselected, selected, row.selectedAmount);
    }

    implicitHeight: Math.max(density.rowFrameMinHeight, texts.implicitHeight + 2 * density.rowVerticalPadding)
    opacity: isEnabled ? 1 : 0.55
    containmentMask: KavloRoundedHitShape {
        width: row.width
        height: row.height
        radius: 16
    }
    // Kept while it has the focus: Qt Quick refuses to take the focused item out of the tab chain.
    activeFocusOnTab: (isTabStop && isEnabled) || activeFocus

    // One element: its value (subtitle, unread count, selection) and hint are read after its title.
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: ShellRules.rowAccessibilityDescription(row.accessibilityValue, row.accessibilityHint)
    Accessible.selectable: true
    KavloAccessible.selected: isSelected
    Accessible.focusable: true
    Accessible.ignored: !row.visible
    Accessible.onPressAction: row.activate()
    // Drawn dimmed when it does not act (a member's "New channel"): read as disabled too.
    KavloAccessible.disabled: !row.isEnabled

    // The row's keys come before any shortcut of the page.
    KavloKeys.keepsReturn: true
    Keys.onSpacePressed: row.activate()
    Keys.onReturnPressed: row.activate()
    Keys.onEnterPressed: row.activate()

    // One background state's shadow, at its share of the background.
    component StateShadow: KavloShadow {
        property var look: ({})
        anchors.fill: parent
        visible: opacity > 0
        cornerRadius: 16
        color: Qt.rgba(0, 0, 0, KavloTheme.isDark ? look.shadowOpacityDark : look.shadowOpacityLight)
        blurRadius: look.shadowRadius
        offsetY: look.shadowY
    }

    SystemPalette {
        id: platformPalette
        colorGroup: SystemPalette.Active
    }

    Item {
        id: rowBackground
        objectName: "rowBackground"
        x: 4
        width: row.width - 8
        height: row.height
        opacity: row.blend.backgroundOpacity
        visible: opacity > 0

        // Most rows show no background (only the selected or hovered one does), so its shapes exist
        // only while it shows, fading in included. Each state's shadow shows in its share.
        Loader {
            id: backgroundShapes
            anchors.fill: parent
            active: rowBackground.visible
            sourceComponent: Item {
                objectName: "rowBackgroundShapes"
                StateShadow {
                    look: row.hoveredLook
                    opacity: row.blend.hoveredShadow
                }
                StateShadow {
                    look: row.selectedLook
                    opacity: row.blend.selectedShadow
                }
                StateShadow {
                    look: row.selectedHoveredLook
                    opacity: row.blend.selectedHoveredShadow
                }
                KavloGlassSurface {
                    objectName: "rowGlass"
                    anchors.fill: parent
                    role: "chrome"
                    toRole: "selection"
                    toAmount: row.blend.backgroundSelection
                    cornerRadius: 16
                }
                KavloHighlightStrokes {
                    anchors.fill: parent
                    cornerRadius: 16
                    edgeWidth: 1
                    rimWidth: 1.2
                    edgeColors: [KavloTheme.withOpacity(KavloTheme.glassHighlightPrimary, row.highlight.edgePrimary),
                        KavloTheme.withOpacity(KavloTheme.glassHighlightSecondary, row.highlight.edgeSecondary),
                        Qt.rgba(0, 0, 0, row.highlight.edgeShade)]
                    rimColors: [KavloTheme.withOpacity(KavloTheme.glassHighlightPrimary, row.highlight.topPrimary),
                        Qt.rgba(0, 0, 0, 0)]
                }
            }
        }
    }

    // The current row's marker, which tells it at 3:1 against the sidebar (its glass alone is barely
    // lighter than the rows beside it): a bar in the gutter at its leading edge, in the secondary
    // text's grey. A bar, not an outline, and grey, not the accent, so it is never taken for the
    // focus ring, which goes round the row the keys are on in the accent. It comes and goes with the
    // selection.
    Rectangle {
        objectName: "currentRowMarker"
        x: 0
        width: 3
        height: Math.round(row.height / 2)
        y: Math.round((row.height - height) / 2)
        radius: 1.5
        opacity: row.selectedAmount
        visible: opacity > 0
        color: KavloTheme.textSecondary
    }

    Row {
        id: content
        x: 4 + row.density.rowHorizontalPadding
        width: row.width - 8 - 2 * row.density.rowHorizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        KavloIcon {
            objectName: "rowIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: row.density.rowIconWidth
            symbol: row.symbol
            pointSize: row.density.rowIconSize
            font.weight: Font.DemiBold
            color: row.stateColor("iconColor")
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            // Before the badge: a spacer that may shrink to nothing, with the row's spacing on either
            // side of it.
            width: Math.max(0, content.width - row.density.rowIconWidth - content.spacing
                - (badgeView.visible ? badgeView.width + 2 * content.spacing : 0))
            spacing: 2 * row.subtitleAmount

            KavloText {
                // Read in the row's name and description.
                readByHolder: true
                objectName: "rowTitle"
                width: parent.width
                text: row.title
                textStyle: "subheadline"
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            KavloText {
                // Read in the row's name and description.
                readByHolder: true
                objectName: "rowSubtitle"
                visible: row.showsSubtitle
                opacity: row.subtitleAmount
                height: implicitHeight * row.subtitleAmount
                // Its room closes as it fades: it never runs into the row below.
                clip: row.subtitleAmount < 1
                verticalAlignment: Text.AlignTop
                width: parent.width
                text: row.subtitle
                textStyle: "caption1"
                color: KavloTheme.textSecondary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    // Made only while the row has a count to show; a sidebar's rows mostly have none.
    Loader {
        id: badgeView
        active: row.badge >= 0
        visible: active
        anchors.right: parent.right
        anchors.rightMargin: 4 + row.density.rowHorizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Item {
            objectName: "rowBadge"
            // Whole pixels, so its outline stands on them.
            implicitWidth: Math.ceil(badgeText.implicitWidth + 14)
            implicitHeight: Math.ceil(badgeText.implicitHeight + 8)

            KavloGlassSurface {
                anchors.fill: parent
                role: "elevated"
                toRole: "pill"
                toAmount: row.blend.badgePill
                cornerRadius: row.blend.badgeRadius
            }
            KavloOutline {
                opacity: row.blend.badgeOutlineOpacity
                visible: opacity > 0
                radius: row.blend.badgeRadius
                border.color: KavloTheme.withOpacity(KavloTheme.border("selection"), 0.72)
            }
            KavloText {
                // Read in the row's name and description.
                readByHolder: true
                id: badgeText
                objectName: "rowBadgeCount"
                anchors.centerIn: parent
                text: row.badge >= 0 ? String(row.badge) : ""
                textStyle: "caption1"
                color: row.stateColor("badgeForeground")
            }
        }
    }

    // On the background's own outline: the rows stand close together in a clipped column.
    KavloFocusRing {
        inside: true
        horizontalInset: 4
        cornerRadius: 16
    }

    HoverHandler {
        id: hover
        cursorShape: row.isEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        onTapped: row.activate()
    }
}
