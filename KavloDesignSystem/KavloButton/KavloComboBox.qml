import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem

// A pop-up picker in the design system's look: the chosen row's title on a pill with an up-down
// chevron, and a menu of rows on a floating glass surface. The row under the pointer or the keys is
// tinted with the accent and the chosen row carries a check mark, each drawn in a colour that stays
// readable on that tint (the Basic style's rows are drawn in the palette's highlighted-text colour
// on its light colour, white on white in a light window). Set `model`, `textRole` and
// `currentIndex` as on any ComboBox.
//
// A choice is made in the open list only: on the closed picker Space, Return, the arrows, Home, End
// and a letter open it on the chosen row, as a reader's Press does, and Return or Space there chooses
// the row the keys reached (Escape closes it unchanged). Return on the closed picker is its own, not the
// sheet's around it (Save): after a choice, which leaves the keys on the picker, a second Return opens
// the list again and changes nothing.
//
// Turn it off with `isEnabled: false` where it may hold the keys as it turns off (a role picker while
// the change chosen in it runs): it looks and reads disabled and takes no key or press, but keeps the
// keys, which a disabled Qt Quick item drops onto nothing, and is no tab stop once they leave it.
//
// A screen reader meets the open list as a dialog named as the picker is (its `Accessible.name`), each
// row by its title, the chosen one checked; the row the arrows reach is announced as the focus (the
// picker keeps the keys while its list is open).
Controls.ComboBox {
    id: picker

    //! The text style of the shown title and of the rows.
    property string textStyle: "body"
    //! The accent tint under the row the pointer or the keys are on.
    readonly property color rowTint: KavloTheme.accentSoftTint
    //! Whether it takes keys and presses; see above.
    property bool isEnabled: true
    readonly property bool effectiveEnabled: enabled && isEnabled

    focusPolicy: isEnabled || activeFocus ? Qt.StrongFocus : Qt.NoFocus
    KavloAccessible.disabled: !picker.effectiveEnabled
    onIsEnabledChanged: if (!isEnabled) picker.popup.close()
    // Turned off, it keeps Tab and Shift+Tab only. Closed, the keys that would choose another row at
    // once (the arrows, Home, End, a row's first letter) open the list on the chosen row instead: a
    // choice is made with Return or Space in the open list, where a reader hears each row the keys
    // reach, and never on the way through it (the workspace picker's choice switches the workspace).
    Keys.onPressed: event => {
        if (!picker.isEnabled) {
            event.accepted = event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab;
            return;
        }
        event.accepted = false;
        if (picker.popup.visible || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
            return;
        // Its press is taken here, its release opens the list (see Keys.onReleased).
        if (picker.KavloKeys.isPlainReturn(event)) {
            event.accepted = true;
            return;
        }
        const moves = [Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_End, Qt.Key_PageUp, Qt.Key_PageDown];
        // (A letter, a digit or a sign: no space, control character or Escape.)
        const printable = event.text.length === 1 && event.text.charCodeAt(0) > 32 && event.text.charCodeAt(0) !== 127;
        const opens = moves.indexOf(event.key) >= 0 || printable;
        if (!opens)
            return;
        picker.popup.open();
        // A letter goes on to the open list, which marks the first row it begins.
        event.accepted = moves.indexOf(event.key) >= 0;
    }
    Keys.onReleased: event => {
        if (picker.isEnabled && !picker.popup.visible && picker.KavloKeys.isPlainReturn(event)) {
            // Opened on its release, as Space opens it: the list would take the release as a choice.
            picker.popup.open();
            event.accepted = true;
            return;
        }
        event.accepted = !picker.isEnabled && event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab;
    }
    KavloKeys.keepsReturn: picker.isEnabled && !picker.popup.visible
    MouseArea {
        objectName: "pickerOff"
        anchors.fill: parent
        z: 1
        enabled: !picker.isEnabled
        acceptedButtons: Qt.AllButtons
    }

    implicitHeight: 32
    font: KavloTokens.font(textStyle)

    // Outlined as the fields are: its title and chevron alone do not tell it from a line of text.
    background: KavloGlassSurface {
        role: "pill"
        cornerRadius: 10
        KavloOutline {
            radius: 10
            border.color: KavloTheme.controlOutline
        }
    }
    contentItem: KavloText {
        objectName: "pickerTitle"
        leftPadding: 10
        rightPadding: picker.indicator.width + 6
        verticalAlignment: Text.AlignVCenter
        text: picker.displayText
        textStyle: picker.textStyle
        color: picker.effectiveEnabled ? KavloTheme.textPrimary : KavloTheme.textSecondary
        elide: Text.ElideRight
    }
    indicator: KavloIcon {
        x: picker.width - width - 8
        y: (picker.height - height) / 2
        symbol: "chevron.up.chevron.down"
        pointSize: 11
        color: KavloTheme.textSecondary
    }
    KavloFocusRing {
        cornerRadius: 10
    }

    // Disabled, the picker fades as a whole, as a disabled button does, rather than losing colours.
    opacity: effectiveEnabled ? 1 : 0.55
    // A hidden picker is not announced.
    Accessible.ignored: !picker.visible
    // A reader's Press opens the list, as Space does (a combo box's own action on the desktop).
    Accessible.onPressAction: if (picker.effectiveEnabled && !picker.popup.visible) picker.popup.open()

    delegate: Controls.ItemDelegate {
        id: row

        required property int index
        readonly property bool isCurrent: picker.currentIndex === index
        // The tint under a highlighted row, over the popup's frosted base: what the text must read on.
        readonly property color behind: highlighted
            ? KavloTheme.composited(picker.rowTint, popupSurface.baseColor) : popupSurface.baseColor

        objectName: "pickerRow" + index
        text: picker.textAt(index)
        // The chosen row is checked, as its tick shows.
        checked: isCurrent
        KavloAccessible.keyCurrent: row.highlighted && picker.popup.visible
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 30
        highlighted: picker.highlightedIndex === index
        hoverEnabled: picker.hoverEnabled
        leftPadding: 8
        rightPadding: 10

        contentItem: Row {
            spacing: 6
            KavloIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                symbol: "checkmark"
                pointSize: 11
                opacity: row.isCurrent ? 1 : 0
                // The tick alone tells the current row: it keeps 3:1 on the row as drawn, so it aims for
                // body text's 4.5:1 over the colour computed for it (the glass as drawn differs).
                color: KavloTheme.readableText(KavloTheme.accentTint, row.behind, 4.5)
            }
            KavloText {
                // The row is read by its text.
                readByHolder: true
                objectName: "pickerRowTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: row.text
                textStyle: picker.textStyle
                font.weight: row.isCurrent ? Font.DemiBold : KavloTokens.font(picker.textStyle).weight
                color: KavloTheme.readableText(KavloTheme.textPrimary, row.behind)
                elide: Text.ElideRight
            }
        }
        background: Rectangle {
            radius: 8
            color: row.highlighted ? picker.rowTint : "transparent"
        }
    }

    popup: Controls.Popup {
        id: pickerPopup
        objectName: "pickerPopup"
        //! Whether the rows are made: from the list's showing to the turn after it hides, so that the row
        //! the keys were on lets them go (it is no key row once the list hides) before it goes, and the
        //! picker that keeps them is heard again.
        property bool rowsMade: false
        onAboutToShow: rowsMade = true
        onVisibleChanged: if (!visible) Qt.callLater(pickerPopup.unmakeRows) // qmllint disable type
        function unmakeRows() {
            if (!pickerPopup.visible)
                pickerPopup.rowsMade = false;
        }
        KavloLayerName {
            popup: pickerPopup
            name: picker.Accessible.name
        }
        y: picker.height + 4
        width: Math.max(picker.width, 180)
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        padding: 4
        background: KavloGlassSurface {
            id: popupSurface
            // The opaque colour the rows are drawn over: the frosted base under the glass.
            readonly property color baseColor: {
                KavloTheme.isDark;
                KavloTheme.accent;
                return KavloTheme.surfaceBackdrop("elevated", true);
            }
            role: "elevated"
            floating: true
            cornerRadius: 12
        }
        contentItem: ListView {
            id: pickerRows
            objectName: "pickerRows"
            clip: true
            // The list makes the current row first: a reader meets the rows in the order they are
            // drawn all the same.
            KavloReadingOrder {
                target: pickerRows.contentItem
            }
            implicitHeight: contentHeight
            // Qt 6.4 ships no type description of QQmlInstanceModel for the linter.
            model: pickerPopup.rowsMade ? picker.delegateModel : null // qmllint disable type
            currentIndex: picker.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            Controls.ScrollIndicator.vertical: Controls.ScrollIndicator {}
        }
    }
}
