import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Model
import Kavlo.Sheets

// Opens a direct message with one chosen teammate. The choice lives in the model: a row click marks
// that teammate (and only that one); "Open" follows the model's rule and busy flag.
//
// The teammate list scrolls inside what `maximumHeight` leaves, so the buttons stay on screen; its
// scroll bar then says that more teammates lie beyond the edge.
//
// Tab reaches Open before Cancel (the choice made, the next key opens it), while the row shows them
// in the usual order, Cancel first.
FocusScope {
    id: form

    required property ChatComposerSheetModel sheet
    //! The teammates: a list of maps (id, displayName, roleTitle).
    required property var candidates
    property string workspaceName
    property real maximumHeight: 720

    objectName: "newDirectMessageSheet"
    implicitWidth: Math.max(420, glass.implicitWidth) + 24
    implicitHeight: glass.implicitHeight + 24
    focus: true

    Keys.onEscapePressed: event => {
        event.accepted = true;
        form.sheet.dismiss();
    }
    // Return is the sheet's default action, Open, once a teammate is chosen (a teammate's row chooses
    // with Space and leaves Return to it), unless the control with the keys keeps Return for itself.
    Shortcut {
        enabled: form.KavloModal.frontmost && form.sheet.canOpenDirectMessage
        sequences: ["Return", "Enter"]
        onActivated: form.sheet.openDirectMessage()
    }

    KavloGlassSheet {
        id: glass
        x: 12
        y: 12
        width: form.width - 24
        role: "overlay"
        title: "New direct message"
        subtitle: form.workspaceName

        Column {
            width: parent.width
            spacing: 12

            KavloText {
                objectName: "noTeammates"
                visible: form.candidates.length === 0
                width: parent.width
                text: "No teammates are available in this workspace yet."
                textStyle: "callout"
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
            }
            ListView {
                id: teammateList
                objectName: "teammateList"
                visible: form.candidates.length > 0
                width: parent.width
                readonly property real available: form.maximumHeight - 24 - 32 - 16 - 56 - 48 - 2 * 12
                    - (errorLine.visible ? errorLine.height + 12 : 0)
                height: visible ? Math.max(0, Math.min(contentHeight, available)) : 0
                clip: true
                // The rows stand in the sheet's column: 12 apart, as its other parts.
                spacing: 12
                boundsBehavior: Flickable.StopAtBounds
                Controls.ScrollBar.vertical: KavloScrollBar {
                    id: teammateBar
                    objectName: "teammateScrollBar"
                    gap: 4
                }
                // The rows keep clear of the bar.
                readonly property real rowWidth: width - teammateBar.occupiedWidth
                model: form.candidates
                delegate: SheetRow {
                    id: teammateRow
                    required property var modelData
                    required property int index
                    // Space chooses the teammate; Return is the sheet's (Open, once one is chosen), as in
                    // the channel sheet's members: a second Return of a slip after the sheet opened (its
                    // first row holds the keys) opens no conversation with whoever stands first.
                    returnActivates: false
                    returnPassesOn: true
                    markRadius: 8
                    onActivated: form.sheet.chooseDirectMessageParticipant(teammateRow.modelData.id)
                    onActiveFocusChanged: if (activeFocus) ListView.view.positionViewAtIndex(index, ListView.Contain)
                    readonly property bool isChosen: form.sheet.directMessageParticipantID === modelData.id
                    objectName: "teammateRow"
                    width: teammateList.rowWidth
                    height: teammateTexts.implicitHeight + 8
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.displayName
                    // The role shown under the name.
                    Accessible.description: modelData.roleTitle || ""
                    Accessible.checked: isChosen
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        // Inset, so the focus mark around the row keeps clear of the mark and name.
                        x: 6
                        width: parent.width - 12
                        spacing: 8
                        KavloIcon {
                            id: teammateMark
                            objectName: "teammateMark"
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: teammateRow.isChosen ? "checkmark.circle.fill" : "circle"
                            color: teammateRow.isChosen ? KavloTheme.accent : KavloTheme.textSecondary
                        }
                        // The rest of the row: a long name or role wraps onto further lines, and
                        // the row grows to hold them.
                        Column {
                            id: teammateTexts
                            width: parent.width - teammateMark.width - parent.spacing
                            spacing: 2
                            KavloText {
                                objectName: "teammateName"
                                width: parent.width
                                // Read as the row's name.
                                readByHolder: true
                                text: teammateRow.modelData.displayName
                                textStyle: "callout"
                                wrapMode: Text.Wrap
                            }
                            KavloText {
                                objectName: "teammateRole"
                                // Read in the row's description.
                                readByHolder: true
                                width: parent.width
                                text: teammateRow.modelData.roleTitle
                                textStyle: "caption1"
                                color: KavloTheme.textSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
            KavloText {
                id: errorLine
                objectName: "directMessageError"
                visible: form.sheet.directMessageErrorMessage !== ""
                width: parent.width
                text: form.sheet.directMessageErrorMessage
                textStyle: "caption1"
                color: KavloTheme.error
                // Appears on its own: a reader hears it as it does.
                announces: true
                wrapMode: Text.Wrap
            }
            // Cancel, then Open: the tab order and a reader meet them as they are drawn.
            Row {
                spacing: 8
                KavloButton {
                    objectName: "cancelButton"
                    label: "Cancel"
                    variant: "ghost"
                    size: "medium"
                    onAction: form.sheet.dismiss()
                }
                KavloButton {
                    objectName: "openButton"
                    label: "Open"
                    variant: "primary"
                    size: "medium"
                    isLoading: form.sheet.isOpeningDirectMessage
                    isEnabled: form.sheet.canOpenDirectMessage
                    onAction: form.sheet.openDirectMessage()
                }
            }
        }
    }
}
