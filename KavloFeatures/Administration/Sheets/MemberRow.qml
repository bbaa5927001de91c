import QtQuick
import Kavlo.DesignSystem

// One member of the administration sheet: avatar, name (with "You" for the signed-in user), the
// handle and e-mail line, the role picker or the fixed role, and Remove where the rules allow it. The
// row is a tab stop of its own, before its controls: the keys reach every member, the signed-in owner
// too, whose row has no control.
Item {
    id: row

    required property var member
    property bool isMutating: false

    signal roleChosen(string role)
    signal removeRequested()

    objectName: "memberRow"
    height: Math.max(36, texts.height, controls.height) + 24
    // One element for assistive technology, reading what the row shows; the picker and Remove
    // stay controls of their own inside it.
    readonly property string accessibleSummary: [row.member.displayName + (row.member.isYou ? ", You" : ""),
        row.member.secondary, row.member.isPicker ? "" : row.member.roleTitle].filter(part => part !== "").join(", ")
    activeFocusOnTab: true
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleSummary
    Accessible.focusable: true

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
        cornerRadius: 16
    }
    // Within the row: the sheet's scrolling area clips what lies outside it.
    KavloFocusRing {
        inside: true
        cornerRadius: 16
    }
    KavloProfileAvatar {
        id: avatar
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        imageData: row.member.avatarImageData || null
        symbol: row.member.avatarSymbol !== "" ? row.member.avatarSymbol : "person.crop.circle"
        role: "pill"
        size: 36
        iconSize: 14
    }
    Column {
        id: texts
        x: avatar.x + avatar.width + 12
        anchors.verticalCenter: parent.verticalCenter
        // A flexible space of at least 8 stands between the texts and the controls, with the
        // row's spacing of 12 on either side of it.
        width: controls.x - (12 + 8 + 12) - x
        spacing: 2
        Row {
            width: parent.width
            spacing: 4
            // The name wraps, with no line limit, beside the "You" pill.
            KavloText {
                objectName: "memberName"
                anchors.verticalCenter: parent.verticalCenter
                // Whole pixels, so the pill after it stands on them.
                width: Math.min(Math.ceil(implicitWidth), Math.floor(parent.width - (youPill.visible ? youPill.width + 4 : 0)))
                text: row.member.displayName
                // Read in the row's name, as every text of the row.
                readByHolder: true
                textStyle: "subheadline"
                wrapMode: Text.Wrap
            }
            KavloGlassPill {
                id: youPill
                objectName: "youPill"
                visible: row.member.isYou
                anchors.verticalCenter: parent.verticalCenter
                horizontalPadding: 10
                verticalPadding: 6
                KavloText {
                    text: "You"
                    readByHolder: true
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                }
            }
        }
        KavloText {
            objectName: "memberSecondary"
            width: parent.width
            text: row.member.secondary
            readByHolder: true
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    Row {
        id: controls
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        KavloComboBox {
            id: rolePicker
            objectName: "rolePicker"
            visible: row.member.isPicker
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            // Off while a change runs, keeping the keys that chose the role: the row stays this
            // member's as the list sorts again once it is done, and the keys stay on this picker.
            isEnabled: !row.isMutating
            model: row.member.roleOptions
            textRole: "title"
            valueRole: "role"
            function modelIndex() {
                const options = row.member.roleOptions;
                for (let i = 0; i < options.length; ++i) {
                    if (options[i].role === row.member.role)
                        return i;
                }
                return -1;
            }
            currentIndex: modelIndex()
            Accessible.name: row.member.roleAccessibilityLabel
            // The picker shows the new role only once the model's list changes.
            onActivated: index => {
                row.roleChosen(row.member.roleOptions[index].role);
                currentIndex = Qt.binding(() => rolePicker.modelIndex());
            }
        }
        KavloGlassPill {
            objectName: "rolePill"
            visible: !row.member.isPicker
            anchors.verticalCenter: parent.verticalCenter
            horizontalPadding: 10
            verticalPadding: 6
            KavloText {
                text: row.member.roleTitle
                readByHolder: true
                textStyle: "caption1"
            }
        }
        KavloButton {
            objectName: "removeMemberButton"
            visible: row.member.canRemove
            anchors.verticalCenter: parent.verticalCenter
            label: "Remove"
            // Every removable member has one: its name says whom it removes.
            accessibilityLabel: "Remove " + row.member.displayName
            variant: "destructive"
            size: "small"
            isLoading: row.isMutating
            onAction: row.removeRequested()
        }
    }
}
