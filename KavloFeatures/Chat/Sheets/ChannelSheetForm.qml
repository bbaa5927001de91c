import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Model
import Kavlo.Sheets

// The form the new-channel and edit-channel sheets share: name, topic, the private switch with the
// member list, the error line and Cancel / submit. Every field writes the model at once; the submit
// button follows the model's rule and busy flag, and Return acts only while it is enabled.
//
// The member list scrolls inside what `maximumHeight` leaves, so a workspace with many members keeps
// the buttons on screen; its scroll bar then says that more members lie beyond the edge.
FocusScope {
    id: form

    required property ChatComposerSheetModel sheet
    //! The teammates offered as members: a list of maps (id, displayName).
    required property var candidates
    property string title
    property string submitTitle
    property string workspaceName
    property real maximumHeight: 720

    implicitWidth: Math.max(420, glass.implicitWidth) + 24
    implicitHeight: glass.implicitHeight + 24

    Keys.onEscapePressed: event => {
        event.accepted = true;
        form.sheet.dismiss();
    }
    // Return is the sheet's default action: it submits while submitting is allowed, unless the control
    // with the keys keeps Return for itself (a button, a member's row, the private switch).
    Shortcut {
        enabled: form.KavloModal.frontmost && form.sheet.canSubmitChannel
        sequences: ["Return", "Enter"]
        onActivated: form.sheet.submitChannel()
    }

    KavloGlassSheet {
        id: glass
        objectName: "channelSheet"
        x: 12
        y: 12
        width: form.width - 24
        role: "overlay"
        title: form.title
        subtitle: form.workspaceName

        Column {
            id: fields
            width: parent.width
            spacing: 12

            KavloTextField {
                objectName: "channelNameField"
                width: parent.width
                placeholder: "Channel name"
                icon: "number"
                focus: true
                // A refusal of the name (taken, or missing) puts the field itself in error too.
                formError: form.sheet.channelNameError
                text: form.sheet.channelName
                onTextChanged: if (text !== form.sheet.channelName) form.sheet.channelName = text
            }
            KavloTextField {
                objectName: "channelTopicField"
                width: parent.width
                placeholder: "Topic"
                icon: "text.alignleft"
                text: form.sheet.channelTopic
                onTextChanged: if (text !== form.sheet.channelTopic) form.sheet.channelTopic = text
            }
            KavloSwitch {
                objectName: "privateChannelSwitch"
                text: "Private channel"
                checked: form.sheet.channelIsPrivate
                onToggled: form.sheet.channelIsPrivate = checked
            }
            Column {
                objectName: "channelMembers"
                visible: form.sheet.channelIsPrivate
                width: parent.width
                spacing: 4
                KavloText {
                    text: "Members"
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                }
                ListView {
                    id: memberList
                    objectName: "channelMemberList"
                    width: parent.width
                    readonly property real available: form.maximumHeight - 24 - 32 - 16 - 56 - 3 * 56 - 48 - 5 * 12
                        - (errorLine.visible ? errorLine.height + 12 : 0)
                    height: Math.max(0, Math.min(contentHeight, available))
                    clip: true
                    // The rows stand 4 apart, as under the heading.
                    spacing: 4
                    boundsBehavior: Flickable.StopAtBounds
                    Controls.ScrollBar.vertical: KavloScrollBar {
                        id: memberBar
                        objectName: "channelMemberScrollBar"
                        gap: 4
                    }
                    // The rows keep clear of the bar.
                    readonly property real rowWidth: width - memberBar.occupiedWidth
                    model: form.candidates
                    delegate: SheetRow {
                        id: memberRow
                        required property var modelData
                        required property int index
                        // Space ticks the member; Return stays the sheet's (Create or Save).
                        returnActivates: false
                        returnPassesOn: true
                        markRadius: 8
                        onActivated: form.sheet.toggleChannelMember(memberRow.modelData.id)
                        onActiveFocusChanged: if (activeFocus) ListView.view.positionViewAtIndex(index, ListView.Contain)
                        readonly property bool isSelected: form.sheet.channelSelectedMemberIDs.indexOf(modelData.id) >= 0
                        objectName: "channelMemberRow"
                        width: memberList.rowWidth
                        // 28 for a name on one line; a longer name wraps and the row grows with it.
                        height: Math.max(28, memberName.implicitHeight + 8)
                        Accessible.role: Accessible.CheckBox
                        Accessible.name: modelData.displayName
                        Accessible.checked: isSelected
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            // Inset, so the focus mark around the row keeps clear of the mark and name.
                            x: 6
                            width: parent.width - 12
                            spacing: 8
                            KavloIcon {
                                id: memberMark
                                objectName: "memberMark"
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: memberRow.isSelected ? "checkmark.circle.fill" : "circle"
                                color: memberRow.isSelected ? KavloTheme.accent : KavloTheme.textSecondary
                            }
                            KavloText {
                                id: memberName
                                objectName: "memberName"
                                // Read as the member's check box name.
                                readByHolder: true
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - memberMark.width - parent.spacing
                                text: memberRow.modelData.displayName
                                textStyle: "callout"
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
            KavloText {
                id: errorLine
                objectName: "channelError"
                visible: form.sheet.channelErrorMessage !== ""
                width: parent.width
                text: form.sheet.channelErrorMessage
                textStyle: "caption1"
                color: KavloTheme.error
                // Appears on its own: a reader hears it as it does.
                announces: true
                wrapMode: Text.Wrap
            }
            // Cancel, then the submit button: the tab order and a reader meet them as they are
            // drawn.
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
                    objectName: "submitButton"
                    label: form.submitTitle
                    variant: "primary"
                    size: "medium"
                    isLoading: form.sheet.isSubmittingChannel
                    isEnabled: form.sheet.canSubmitChannel
                    onAction: form.sheet.submitChannel()
                }
            }
        }
    }
}
