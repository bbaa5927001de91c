import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Settings
import Kavlo.Model

// The settings page: the profile teammates see (with its picture), the open workspace, push
// delivery and the compact sidebar, on one scrolling page. The drafts start from the saved profile
// when the page appears and unsaved edits go when it leaves (unless a save runs).
Item {
    id: view

    required property SettingsScreenModel screenModel
    readonly property var profile: screenModel ? screenModel.profile : ({})
    readonly property var workspace: screenModel ? screenModel.workspace : ({})
    readonly property var notifications: screenModel ? screenModel.notifications : ({})

    objectName: "settingsView"

    Component.onCompleted: if (screenModel) screenModel.appeared()
    Component.onDestruction: if (screenModel) screenModel.disappeared()

    Flickable {
        id: page
        objectName: "settingsPage"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 12
        boundsBehavior: Flickable.StopAtBounds
        // In a low window the cards below the fold stay in reach: the bar shows whenever they do.
        // In the window's margin beside the cards rather than over their right edges.
        ScrollBar.vertical: KavloScrollBar {
            objectName: "settingsScrollBar"
            parent: view
            x: view.width + 4
            height: page.height
        }

        Column {
            id: column
            x: 4
            width: page.width - 8
            spacing: 16

            KavloGlassToolbar {
                objectName: "settingsHeader"
                width: parent.width
                eyebrow: "Settings"
                title: "Account and workspace"
                subtitle: "Manage how your profile appears, review workspace details, and adjust app preferences."
                role: "header"
                // Without the one action there is no action group at all.
                groupsActions: view.profile.canSwitchToPreviewFallback === true

                KavloButton {
                    objectName: "previewOnboarding"
                    visible: view.profile.canSwitchToPreviewFallback === true
                    label: "Preview onboarding"
                    variant: "secondary"
                    size: "medium"
                    help: "Open the onboarding preview"
                    Accessible.description: "Preview the onboarding flow in a sheet."
                    onAction: view.screenModel.presentedSheet = "onboardingPreview"
                }
            }

            KavloGlassSheet {
                objectName: "profileCard"
                width: parent.width
                role: "elevated"
                title: "Profile"
                subtitle: "Update how your profile appears to your teammates."

                Column {
                    width: parent ? parent.width : 0
                    spacing: 12

                    // The picture panel.
                    Item {
                        width: parent.width
                        height: avatarRow.implicitHeight + 24
                        KavloGlassSurface {
                            anchors.fill: parent
                            role: "overlay"
                            cornerRadius: 12
                        }
                        Item {
                            id: avatarRow
                            x: 12
                            y: 12
                            width: parent.width - 24
                            implicitHeight: Math.max(avatar.height, avatarTexts.implicitHeight, avatarButtons.implicitHeight)
                            KavloProfileAvatar {
                                id: avatar
                                objectName: "settingsAvatar"
                                anchors.verticalCenter: parent.verticalCenter
                                imageData: view.profile.avatarImageData || null
                                symbol: "person.crop.circle"
                                role: "pill"
                                size: 48
                                iconSize: 19
                                // Unnamed: the heading beside it says "Profile picture", and a reader
                                // would hear it twice.
                            }
                            Column {
                                id: avatarTexts
                                anchors.left: avatar.right
                                anchors.leftMargin: 12
                                anchors.right: avatarButtons.left
                                // A spacer of at least 12, with the panel's spacing of 12 on
                                // either side of it.
                                anchors.rightMargin: 12 + 12 + 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                KavloText {
                                    text: "Profile picture"
                                    textStyle: "bodyBold"
                                    isHeading: true
                                }
                                KavloText {
                                    objectName: "avatarCaption"
                                    width: parent.width
                                    text: view.profile.avatarCaption || ""
                                    textStyle: "caption1"
                                    color: KavloTheme.textSecondary
                                    wrapMode: Text.Wrap
                                }
                            }
                            Row {
                                id: avatarButtons
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                KavloButton {
                                    id: choosePhotoButton
                                    objectName: "choosePhoto"
                                    label: view.profile.avatarButtonTitle || "Choose photo"
                                    variant: "secondary"
                                    size: "small"
                                    onAction: photoPicker.open()
                                }
                                KavloButton {
                                    objectName: "removePhoto"
                                    visible: view.profile.hasAvatar === true
                                    label: "Remove"
                                    variant: "ghost"
                                    size: "small"
                                    KavloKeys.takesAway: true
                                    onAction: view.screenModel.removePhoto()
                                }
                            }
                        }
                    }

                    KavloTextField {
                        objectName: "settingsFullName"
                        width: parent.width
                        placeholder: "Full name"
                        icon: "person.crop.circle"
                        text: view.profile.displayName || ""
                        onTextChanged: view.screenModel.updateDisplayName(text)
                    }
                    KavloTextField {
                        objectName: "settingsHandle"
                        width: parent.width
                        placeholder: "Handle"
                        icon: "at"
                        helperText: view.profile.handleHelperText || ""
                        text: view.profile.handle || ""
                        onTextChanged: view.screenModel.updateHandle(text)
                    }
                    SettingsReadOnlyField {
                        width: parent.width
                        title: "Sign-in email"
                        value: view.profile.email || ""
                        icon: "envelope.badge"
                        note: "Email changes are not available yet."
                    }
                    KavloTextField {
                        width: parent.width
                        placeholder: "Role (optional)"
                        icon: "briefcase"
                        text: view.profile.roleTitle || ""
                        onTextChanged: view.screenModel.updateRoleTitle(text)
                    }
                    KavloTextField {
                        width: parent.width
                        placeholder: "Headline (optional)"
                        icon: "quote.bubble"
                        text: view.profile.statusLine || ""
                        onTextChanged: view.screenModel.updateStatusLine(text)
                    }
                    KavloText {
                        objectName: "profileError"
                        visible: view.profile.hasSaveError === true
                        width: parent.width
                        text: view.profile.saveError || ""
                        textStyle: "caption1"
                        color: KavloTheme.error
                        // Appears on its own: a reader hears it as it does.
                        announces: true
                        wrapMode: Text.Wrap
                    }
                    Row {
                        spacing: 8
                        KavloButton {
                            objectName: "saveProfile"
                            label: "Save"
                            variant: "primary"
                            size: "medium"
                            isLoading: view.profile.isSaving === true
                            isEnabled: view.profile.canSave === true
                            onAction: view.screenModel.saveProfile()
                        }
                        KavloButton {
                            objectName: "cancelProfile"
                            label: "Cancel"
                            variant: "secondary"
                            size: "medium"
                            isEnabled: view.profile.canCancel === true
                            onAction: view.screenModel.cancelProfileEdits()
                        }
                        KavloButton {
                            objectName: "settingsSignOut"
                            visible: view.profile.canSignOut === true
                            label: "Sign out"
                            variant: "destructive"
                            size: "medium"
                            onAction: view.screenModel.signOut()
                        }
                    }
                }
            }

            // The preference cards: as many columns of at least 300 as fit, three at most.
            Grid {
                id: cards
                objectName: "settingsCards"
                width: parent.width
                columns: view.screenModel ? view.screenModel.cardGridColumnCount(width) : 1
                columnSpacing: 16
                rowSpacing: 16
                // Whole pixels, so each card's outline stands on them.
                readonly property real cardWidth: Math.floor((width - (columns - 1) * 16) / columns)
                readonly property real rowHeight: Math.max(260, workspaceCard.implicitHeight,
                    notificationsCard.implicitHeight, appearanceCard.implicitHeight)

                KavloGlassSheet {
                    id: workspaceCard
                    objectName: "workspaceCard"
                    width: cards.cardWidth
                    height: cards.columns > 1 ? cards.rowHeight : Math.max(260, implicitHeight)
                    role: "elevated"
                    title: "Workspace"
                    subtitle: "Chat, tasks, and workspace coordination."
                    Column {
                        width: parent ? parent.width : 0
                        spacing: 12
                        Column {
                            width: parent.width
                            Repeater {
                                model: view.workspace.rows || []
                                delegate: Column {
                                    id: entry
                                    required property var modelData
                                    required property int index
                                    width: parent ? parent.width : 0
                                    // The label at the leading edge, the value at the trailing
                                    // edge; a long value (a workspace's name) wraps there.
                                    Item {
                                        objectName: "workspaceInfoRow"
                                        width: parent.width
                                        height: Math.max(rowLabel.implicitHeight, rowValue.implicitHeight)
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: entry.modelData.label
                                        Accessible.description: entry.modelData.value
                                        KavloText {
                                            // Read as the entry's name and description.
                                            readByHolder: true
                                            id: rowLabel
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: entry.modelData.label
                                            textStyle: "caption1"
                                            color: KavloTheme.textSecondary
                                        }
                                        KavloText {
                                            // Read as the entry's name and description.
                                            readByHolder: true
                                            id: rowValue
                                            objectName: "workspaceInfoValue"
                                            anchors.right: parent.right
                                            anchors.verticalCenter: parent.verticalCenter
                                            // A spacer of the usual 8 at least, with the row's
                                            // usual spacing of 8 on either side of it.
                                            width: Math.min(implicitWidth, parent.width - rowLabel.implicitWidth - (8 + 8 + 8))
                                            horizontalAlignment: Text.AlignRight
                                            text: entry.modelData.value
                                            textStyle: "bodyBold"
                                            color: KavloTheme.textPrimary
                                            wrapMode: Text.Wrap
                                        }
                                    }
                                    Item {
                                        visible: entry.index < (view.workspace.rows || []).length - 1
                                        width: parent.width
                                        height: 9
                                        Rectangle {
                                            y: 4
                                            // A line of whole pixels, crisp in its colour.
                                            width: Math.floor(parent.width)
                                            height: 1
                                            color: KavloTheme.textTertiary
                                            opacity: 0.35
                                        }
                                    }
                                }
                            }
                        }
                        KavloText {
                            objectName: "adminNotice"
                            visible: view.workspace.showsAdminNotice === true
                            width: parent.width
                            text: "Only owners and admins can manage invites and archives."
                            textStyle: "caption1"
                            color: KavloTheme.textTertiary
                            wrapMode: Text.Wrap
                        }
                        KavloButton {
                            objectName: "workspaceAdmin"
                            label: "Workspace admin"
                            variant: "secondary"
                            size: "medium"
                            isEnabled: view.workspace.adminEnabled === true
                            help: view.workspace.adminHelp || ""
                            Accessible.description: "Manage invites, members, and workspace lifecycle."
                            onAction: view.screenModel.presentedSheet = "inviteManagement"
                        }
                    }
                }
                KavloGlassSheet {
                    id: notificationsCard
                    objectName: "notificationsCard"
                    width: cards.cardWidth
                    height: cards.columns > 1 ? cards.rowHeight : Math.max(260, implicitHeight)
                    role: "elevated"
                    title: "Notifications"
                    subtitle: "Workspace alerts on this computer."
                    SettingsToggleRow {
                        width: parent ? parent.width : 0
                        title: "Push notifications"
                        subtitle: view.notifications.helpText || ""
                        isOn: view.notifications.isOn === true
                        isDisabled: view.notifications.isDisabled !== false
                        onToggled: on => view.screenModel.setPushNotificationsEnabled(on)
                    }
                }
                KavloGlassSheet {
                    id: appearanceCard
                    objectName: "appearanceCard"
                    width: cards.cardWidth
                    height: cards.columns > 1 ? cards.rowHeight : Math.max(260, implicitHeight)
                    role: "elevated"
                    title: "Appearance"
                    subtitle: "Local display preferences."
                    SettingsToggleRow {
                        width: parent ? parent.width : 0
                        title: "Compact sidebar"
                        subtitle: "Use denser navigation when you want more workspace items visible."
                        isOn: view.screenModel ? view.screenModel.compactSidebarEnabled : false
                        onToggled: on => view.screenModel.compactSidebarEnabled = on
                    }
                }
            }
        }
    }

    // Return saves while Save is enabled; Escape drops unsaved edits. Neither acts while a sheet or
    // the search lies over the page: the keys are theirs then.
    Shortcut {
        enabled: view.KavloModal.frontmost && view.profile.canSave === true
        sequences: ["Return", "Enter"]
        onActivated: view.screenModel.saveProfile()
    }
    Shortcut {
        enabled: view.KavloModal.frontmost && view.profile.canCancel === true
        // The linter of Qt 6.4 has no type description of the key sequences' StandardKey enumeration.
        sequences: [StandardKey.Cancel] // qmllint disable unqualified
        onActivated: view.screenModel.cancelProfileEdits()
    }

    KavloFilePicker {
        id: photoPicker
        title: "Choose a profile picture"
        imagesOnly: true
        onPicked: urls => view.screenModel.importPhoto(urls)
        onFailed: description => view.screenModel.reportPhotoPickerFailure(description)
    }

    // The onboarding preview is the page's own sheet; the administration sheet is the window's
    // overlay's, shown while `presentedSheet` is "inviteManagement".
    Popup {
        id: onboardingSheet
        objectName: "onboardingSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? Math.min(parent.width - 40, Math.max(980, parent.width * 0.9)) : 980
        height: parent ? Math.min(parent.height - 40, Math.max(760, parent.height * 0.9)) : 760
        modal: true
        // The sheet takes the keys as it opens, like every sheet.
        focus: true
        padding: 0
        visible: view.screenModel ? view.screenModel.presentedSheet === "onboardingPreview" : false
        closePolicy: Popup.CloseOnEscape
        KavloLayerName {
            popup: onboardingSheet
            name: "Onboarding Preview"
        }
        onClosed: if (view.screenModel && view.screenModel.presentedSheet === "onboardingPreview")
            view.screenModel.dismissSheet()
        background: Rectangle {
            radius: 24
            color: "transparent"
            clip: true
        }
        contentItem: Loader {
            id: onboardingContent
            objectName: "onboardingContent"
            KavloModal.layer: onboardingSheet.visible
            active: onboardingSheet.visible
            sourceComponent: OnboardingPreviewView {
                screenModel: view.screenModel
                onDismissed: view.screenModel.dismissSheet()
            }
        }
    }
}
