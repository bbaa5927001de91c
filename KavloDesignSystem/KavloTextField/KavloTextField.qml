import QtQuick
import Kavlo.DesignSystem

// The single-line text input of the forms: a floating label once there is text or focus (its room kept
// while it is hidden), an optional leading symbol, plain or masked entry, and an error or help line
// underneath. `text` is the edited text (every edit lands there); pass `error` to show a validation
// failure and clear it to hide it. Where the form shows a refusal of the field's value in a line of its
// own (a sheet's error line), pass it as `formError`: the field draws itself in error without repeating
// the line. Given the focus, the field hands it to its input.
//
// A reader meets the field as one element: named by its placeholder, described by the line under it
// (its help or its error) and by `formError`, and read as an invalid entry while either refusal holds.
FocusScope {
    id: field

    property string placeholder
    property alias text: inputField.text
    property string icon
    property string error
    //! A refusal of the value that the form shows in a line of its own; see above.
    property string formError
    property string helperText
    property bool isSecure: false
    // "glass" or "solid"
    property string surfaceStyle: "glass"
    readonly property bool isFocused: inputField.activeFocus
    readonly property bool isHovered: hover.hovered
    //! How far the field has gone towards its focused look: everything that comes with the focus
    //! (the floating label, the colours, the border's width, the in-field placeholder) follows this
    //! one number as it eases over the fast animation. Hover, error and text alone change at once.
    property real focusAmount: isFocused ? 1 : 0
    Behavior on focusAmount {
        KavloFastAnimation {}
    }

    implicitWidth: 280
    implicitHeight: column.implicitHeight

    KavloTextFieldStyle {
        id: style
        error: field.error
        refused: field.formError !== ""
        helperText: field.helperText
        placeholder: field.placeholder
        focusAmount: field.focusAmount
        hovered: field.isHovered
        hasText: inputField.text.length > 0
        surfaceStyle: field.surfaceStyle
    }

    Column {
        id: column
        width: field.width

        // The floating label with the stack's spacing of 4 under it. Its room stays whether it shows
        // or not: it fades in and out in place, and the input row under it, the line under the field
        // and whatever stands below never move as the field takes or loses the keys (a click on the
        // control below a field that held them stays under the pointer).
        Item {
            objectName: "floatingLabelSlot"
            width: field.width
            height: floatingLabel.implicitHeight + 4

            KavloText {
                id: floatingLabel
                objectName: "floatingLabel"
                opacity: style.floatingLabelAmount
                visible: opacity > 0
                text: style.floatingLabel
                // The field is named by it: read there, once.
                readByHolder: true
                textStyle: "caption1"
                tracking: 0.4
                // The focused field's accent label, kept readable on what it stands on: the sheet or page
                // round the field, above the field's own fill, whatever that fill.
                color: {
                    KavloTheme.isDark;
                    KavloTheme.accent;
                    return KavloTheme.readableOn(style.labelColor, "overlay", true);
                }
            }
        }

        Item {
            id: inputRow
            width: field.width
            height: 48

            // fieldBackground: glass of the overlay role, or the solid fill
            KavloGlassSurface {
                anchors.fill: parent
                visible: style.usesGlass
                role: "overlay"
                cornerRadius: 12
            }
            Rectangle {
                anchors.fill: parent
                visible: !style.usesGlass
                radius: 12
                color: style.solidFill
            }

            Row {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8

                KavloIcon {
                    objectName: "fieldIcon"
                    visible: field.icon !== ""
                    width: 18
                    height: parent.height
                    symbol: field.icon
                    pointSize: 14
                    color: style.iconColor
                }
                Item {
                    width: parent.width - (field.icon !== "" ? 18 + parent.spacing : 0)
                    height: parent.height

                    TextInput {
                        id: inputField
                        objectName: "fieldInput"
                        focus: true
                        // A stop of the tab chain: Tab and Shift+Tab reach the field like any control.
                        activeFocusOnTab: true
                        anchors.fill: parent
                        verticalAlignment: TextInput.AlignVCenter
                        clip: true
                        echoMode: field.isSecure ? TextInput.Password : TextInput.Normal
                        color: KavloTheme.textPrimary
                        selectionColor: KavloTheme.accentSoftTint
                        selectedTextColor: KavloTheme.textPrimary
                        font: KavloTokens.font("body")
                        selectByMouse: true
                        Accessible.role: Accessible.EditableText
                        Accessible.name: field.placeholder
                        Accessible.ignored: !inputField.visible
                        Accessible.passwordEdit: field.isSecure
                        // What describes the field is tied to it: heard as the keys reach it.
                        Accessible.description: KavloAccessibility.sentences([field.formError,
                            style.showsFooter ? style.footerText : ""])
                        KavloAccessible.invalid: field.error !== "" || field.formError !== ""
                        // (Qt Quick drops a password field's `Accessible.name`.)
                        KavloAccessible.passwordName: field.isSecure ? field.placeholder : ""
                    }
                    // One line, as the input's own: a placeholder longer than the field ends in an
                    // ellipsis rather than running out of it.
                    KavloText {
                        objectName: "inFieldPlaceholder"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        elide: Text.ElideRight
                        opacity: style.inFieldPlaceholderAmount
                        visible: opacity > 0
                        text: field.placeholder
                        textStyle: "body"
                        color: KavloTheme.textTertiary
                        // The field itself is read by its label and placeholder.
                        readByHolder: true
                    }
                }
            }

            KavloOutline {
                objectName: "fieldBorder"
                radius: 12
                lineWidth: style.borderWidth
                border.color: style.borderColor
            }

            KavloFocusRing {
                target: field
                cornerRadius: 12
            }

            HoverHandler {
                id: hover
                cursorShape: Qt.IBeamCursor
            }
            TapHandler {
                onTapped: inputField.forceActiveFocus()
            }
        }

        KavloText {
            objectName: "fieldFooter"
            visible: style.showsFooter
            width: field.width
            // The stack's spacing above it.
            topPadding: 4
            text: style.footerText
            // Help is read as the field's description; an error is that too, and a message that
            // appears on its own, announced as it does.
            readByHolder: field.error === ""
            announces: field.error !== ""
            textStyle: "caption1"
            color: style.footerColor
            wrapMode: Text.Wrap
            lineSpacing: 0
        }
    }
}
