import QtQuick
import Kavlo.DesignSystem

// The segmented picker of toolbars and forms: an optional title and divider, then one glass segment
// per option in a row that scrolls sideways when it does not fit. `selection` is the caller's value;
// each click emits `activated(option)` (also for the segment already selected) and the caller writes
// it into its state. Segments are told apart by position, so equal options are separate segments.
// The keys reach the control as one tab stop, on the selected segment: Left and Right (Home, End)
// move between the segments and Space or Return chooses the one they are on.
Item {
    id: control

    property string title
    //! What assistive technology calls the switch: its title, or a name of its own where it shows none.
    property string accessibleName: title
    property var selection
    property var options: []
    property real minSegmentWidth: 72
    // A function from an option to its label; by default the option as text.
    property var label: function (option) { return String(option); }
    // The position of the segment under the pointer, or -1.
    property int hoveredOptionIndex: -1
    //! The position of the segment the keys are on while the control holds the focus.
    property int focusedOptionIndex: 0

    signal activated(var option)

    //! The label colour: textPrimary when the segment is selected or hovered, textSecondary
    //! otherwise, and between the two while a change animates (`selectedAmount` and `hoveredAmount`
    //! run from 0 to 1 as the segment becomes selected or hovered).
    function segmentForeground(selectedAmount, hoveredAmount) {
        const primary = 1 - (1 - selectedAmount) * (1 - hoveredAmount);
        return KavloTheme.mix(KavloTheme.textSecondary, KavloTheme.textPrimary, primary);
    }
    function moveFocusedOption(to) {
        const last = control.options.length - 1;
        if (last < 0)
            return false;
        control.focusedOptionIndex = Math.max(0, Math.min(last, to));
        return true;
    }
    function chooseFocusedOption() {
        if (control.focusedOptionIndex < 0 || control.focusedOptionIndex >= control.options.length)
            return;
        control.activated(control.options[control.focusedOptionIndex]);
    }

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(34, row.implicitHeight)

    activeFocusOnTab: control.options.length > 0 || activeFocus
    // The keys start on the selected segment, or on the first when none is.
    onActiveFocusChanged: {
        if (activeFocus)
            control.focusedOptionIndex = Math.max(0, control.options.indexOf(control.selection));
    }
    Keys.onLeftPressed: event => { event.accepted = control.moveFocusedOption(control.focusedOptionIndex - 1); }
    Keys.onRightPressed: event => { event.accepted = control.moveFocusedOption(control.focusedOptionIndex + 1); }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home)
            event.accepted = control.moveFocusedOption(0);
        else if (event.key === Qt.Key_End)
            event.accepted = control.moveFocusedOption(control.options.length - 1);
    }
    Keys.onSpacePressed: control.chooseFocusedOption()
    Keys.onReturnPressed: control.chooseFocusedOption()
    Keys.onEnterPressed: control.chooseFocusedOption()
    // Its keys come before a shortcut of the form or sheet it lies in (a sheet's Return).
    KavloKeys.keepsReturn: true
    // A switch between views: a list of tabs, the chosen one selected, each read as the keys reach it.
    Accessible.role: Accessible.PageTabList
    Accessible.name: control.accessibleName

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        width: control.width
        spacing: 4

        KavloText {
            // Read in the name of the control that holds it.
            readByHolder: true
            objectName: "segmentedTitle"
            // Whole pixels, so the divider and the segments after it stand on them.
            width: Math.ceil(implicitWidth)
            anchors.verticalCenter: parent.verticalCenter
            visible: control.title !== ""
            leftPadding: 2
            text: control.title
            textStyle: "subheadline"
            color: KavloTheme.textSecondary
        }
        Item {
            objectName: "segmentedDivider"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.title !== ""
            width: 1 + 2
            height: 18
            Rectangle {
                width: 1
                height: 18
                color: {
                    KavloTheme.isDark;
                    return KavloTheme.withOpacity(KavloTheme.border("chrome"), KavloTheme.isDark ? 0.72 : 0.5);
                }
            }
        }
        Flickable {
            id: strip
            objectName: "segmentedStrip"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, row.width - (control.title !== "" ? x : 0))
            height: segments.implicitHeight
            contentWidth: segments.implicitWidth
            contentHeight: segments.implicitHeight
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            clip: contentWidth > width

            Row {
                id: segments
                spacing: 2
                Repeater {
                    model: control.options
                    // segmentButton: one segment for the option at `index`
                    delegate: Item {
                        id: segment

                        required property var modelData
                        required property int index
                        readonly property bool isSelected: control.selection === modelData
                        readonly property bool isHovered: control.hoveredOptionIndex === index
                        readonly property string text: control.label(modelData)

                        // Changes of the selection and of the hover animate with the fast animation:
                        // each eases its own number, and the surfaces, the label's colour and the
                        // scale follow the two.
                        property real selectedAmount: isSelected ? 1 : 0
                        Behavior on selectedAmount {
                            KavloFastAnimation {}
                        }
                        property real hoveredAmount: isHovered ? 1 : 0
                        Behavior on hoveredAmount {
                            KavloFastAnimation {}
                        }

                        objectName: "segment" + index
                        // Whole pixels: a label's width is fractional, and each segment after one
                        // would stand between pixels, its outline drawn across two columns of them.
                        implicitWidth: Math.ceil(Math.max(control.minSegmentWidth, labelText.implicitWidth + 24))
                        implicitHeight: 34
                        scale: 1 + 0.015 * hoveredAmount
                        // The segment's rounded shape is its hit area, for clicks and for hover.
                        containmentMask: KavloRoundedHitShape {
                            width: segment.width
                            height: segment.height
                            radius: 12
                        }

                        Accessible.role: Accessible.PageTab
                        Accessible.name: text
                        Accessible.selectable: true
                        KavloAccessible.selected: isSelected
                        Accessible.onPressAction: control.activated(modelData)
                        KavloAccessible.keyCurrent: control.activeFocus && control.focusedOptionIndex === segment.index

                        // The selected glass, else the hovered glass, else none: each fades in and
                        // out as the segment's state changes.
                        KavloSegmentBackground {
                            id: selectedSegmentSurface
                            objectName: "selectedSegmentSurface"
                            anchors.fill: parent
                            opacity: segment.selectedAmount
                            visible: opacity > 0
                            selected: true
                        }
                        KavloSegmentBackground {
                            id: hoveredSegmentSurface
                            objectName: "hoveredSegmentSurface"
                            anchors.fill: parent
                            opacity: segment.hoveredAmount * (1 - segment.selectedAmount)
                            visible: opacity > 0
                            selected: false
                        }
                        KavloText {
                            // Read in the name of the control that holds it.
                            readByHolder: true
                            id: labelText
                            objectName: "segmentLabel"
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 24)
                            text: segment.text
                            textStyle: "bodyBold"
                            color: control.segmentForeground(segment.selectedAmount, segment.hoveredAmount)
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: Math.floor(15 * 0.85)
                        }
                        // The selected segment's marker, which tells the choice at 3:1 against the bar
                        // (its glass alone is barely lighter than the bar's): a bar under its label in
                        // the secondary text's grey. A bar, not an outline, so it is never taken for
                        // the focus ring, which goes round the segment the keys are on, at its edge
                        // where the strip clips. It comes and goes with the selection.
                        Rectangle {
                            objectName: "selectedSegmentMarker"
                            width: Math.round(Math.min(labelText.width, segment.width - 24))
                            height: 2
                            radius: 1
                            x: Math.round((segment.width - width) / 2)
                            y: segment.height - 6
                            opacity: segment.selectedAmount
                            visible: opacity > 0
                            color: KavloTheme.textSecondary
                        }
                        KavloFocusRing {
                            target: control
                            current: control.focusedOptionIndex === segment.index
                            revealItem: segment
                            cornerRadius: 12
                            // The strip clips the segments when they overflow it.
                            inside: strip.clip
                        }
                        HoverHandler {
                            // A leave clears the hover only if it still points here, so an entry into the neighbour
                            // that arrived first stays in force.
                            onHoveredChanged: {
                                if (hovered)
                                    control.hoveredOptionIndex = segment.index;
                                else if (control.hoveredOptionIndex === segment.index)
                                    control.hoveredOptionIndex = -1;
                            }
                        }
                        TapHandler {
                            onTapped: control.activated(segment.modelData)
                        }
                    }
                }
            }
        }
    }
}
