import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Sheets
import Kavlo.Model

// The workspace administration sheet: a header with Close, then Invite Access, Members, Channels and
// Workspace Lifecycle. It refreshes the administration data when it appears and whenever the
// selected workspace changes (asking for the invite token only for owners and admins without a
// loaded token, or after a failed request). Every control is one model call, run at once.
FocusScope {
    id: sheet

    //! Administration, the channel archive, the conversations, the user and the window's toast.
    required property WorkspaceAdministrationContext context
    readonly property WorkspaceAdministration administration: view.administration

    //! Close or Escape.
    signal dismissed()

    readonly property alias view: view

    objectName: "inviteManagementView"
    focus: true
    implicitWidth: 920
    implicitHeight: 700

    Keys.onEscapePressed: event => {
        event.accepted = true;
        sheet.dismissed();
    }

    AdministrationSheetModel {
        id: view
        objectName: "administrationSheetModel"
        context: sheet.context
    }
    Component.onCompleted: view.refreshOnAppearance()

    readonly property bool isMutating: sheet.administration ? sheet.administration.isMutatingWorkspaceAdmin : false

    // Leaving or archiving the workspace reloads it, and the sheet closes with it: the keys wait unheard
    // while the shell is built anew, then go to the sidebar's Workspace picker. Should the sheet still
    // stand once the change is done, its Leave or Archive acts on another workspace: the keys go on by
    // the rule, never staying there, so a second press leaves or archives nothing more. A change the
    // service refuses changed nothing: the keys stay on the button that tried it, beside the error.
    readonly property string adminError: sheet.administration ? sheet.administration.workspaceAdminErrorMessage : ""

    // Framed like the other sheets over the window: their rounded corners, shadow and outline, around
    // the backdrop.
    KavloGlassSurface {
        id: frame
        anchors.fill: parent
        role: "overlay"
        cornerRadius: KavloTokens.radius.panel
    }
    KavloSceneBackgroundView {
        anchors.fill: parent
        cornerRadius: KavloTokens.radius.panel
    }
    KavloOutline {
        objectName: "administrationOutline"
        radius: KavloTokens.radius.panel
        lineWidth: frame.look.borderWidth
        border.color: frame.look.nativeBorder
    }

    Flickable {
        id: scroll
        objectName: "administrationScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Below 700 points of content the sections scroll: the bar says so. It stands in the sheet's
        // right inset, clear of the rounded corners.
        Controls.ScrollBar.vertical: KavloScrollBar {
            objectName: "administrationScrollBar"
            parent: sheet
            x: sheet.width - width - 5
            y: KavloTokens.radius.panel / 2
            height: Math.max(0, sheet.height - KavloTokens.radius.panel)
        }

        Column {
            id: column
            x: 20 + Math.max(0, (scroll.width - 980) / 2)
            y: 20
            width: Math.min(scroll.width, 980) - 40
            spacing: 16

            KavloGlassToolbar {
                objectName: "administrationHeader"
                width: parent.width
                eyebrow: "Workspace Admin"
                title: view.workspaceTitle
                subtitle: "Manage invites, member access, channels, and workspace lifecycle."
                role: "header"
                KavloButton {
                    id: closeButton
                    objectName: "closeButton"
                    label: "Close"
                    variant: "secondary"
                    size: "medium"
                    onAction: sheet.dismissed()
                }
            }

            KavloGlassSheet {
                objectName: "inviteAccessSection"
                width: parent.width
                role: "elevated"
                title: "Invite Access"
                subtitle: "Share links and tokens for teammates to join as members."

                Column {
                    width: parent.width

                    Column {
                        visible: view.isManager
                        width: parent.width
                        spacing: 12
                        InviteAccessField {
                            objectName: "inviteLinkField"
                            width: parent.width
                            title: "Invite link"
                            value: sheet.administration ? sheet.administration.selectedWorkspaceInviteLink : ""
                            placeholder: "Refresh invite access to load a shareable link."
                            icon: "link"
                        }
                        InviteAccessField {
                            objectName: "inviteTokenField"
                            width: parent.width
                            title: "Invite token"
                            value: sheet.administration ? sheet.administration.selectedWorkspaceInviteToken : ""
                            placeholder: "Refresh invite access to load the workspace token."
                            icon: "number"
                        }
                        Row {
                            spacing: 8
                            KavloButton {
                                objectName: "copyInviteLinkButton"
                                label: "Copy invite link"
                                variant: "secondary"
                                size: "medium"
                                isEnabled: view.canCopyInviteLink
                                help: "Copy the workspace invite link"
                                Accessible.description: "Copy a shareable workspace join link."
                                onAction: view.copyInviteLink()
                            }
                            KavloButton {
                                objectName: "copyInviteTokenButton"
                                label: "Copy token"
                                variant: "secondary"
                                size: "medium"
                                isEnabled: view.canCopyInviteToken
                                help: "Copy the workspace invite token"
                                Accessible.description: "Copy the raw workspace invite token."
                                onAction: view.copyInviteToken()
                            }
                            KavloButton {
                                objectName: "refreshInviteAccessButton"
                                label: "Refresh invite access"
                                variant: "primary"
                                size: "medium"
                                isLoading: sheet.administration ? sheet.administration.isRefreshingWorkspaceInviteToken : false
                                help: "Refresh invite access"
                                Accessible.description: "Reload the invite link and token for this workspace."
                                onAction: view.refreshInviteToken()
                            }
                        }
                        KavloText {
                            objectName: "inviteError"
                            readonly property string message: sheet.administration
                                ? sheet.administration.workspaceInviteTokenErrorMessage : ""
                            visible: message !== ""
                            width: parent.width
                            text: message
                            textStyle: "caption1"
                            color: KavloTheme.error
                            // Appears on its own: a reader hears it as it does.
                            announces: true
                            wrapMode: Text.Wrap
                        }
                    }
                    KavloText {
                        objectName: "inviteOwnersOnly"
                        visible: !view.isManager
                        width: parent.width
                        text: "Only workspace owners and admins can manage invite access."
                        textStyle: "callout"
                        color: KavloTheme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
            }

            KavloGlassSheet {
                objectName: "membersSection"
                width: parent.width
                role: "elevated"
                title: "Members"
                subtitle: view.membersSubtitle

                Column {
                    width: parent.width
                    spacing: 12
                    Row {
                        objectName: "adminDataLoading"
                        visible: sheet.administration ? sheet.administration.isLoadingWorkspaceAdminData : false
                        spacing: 8
                        KavloSpinner {
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        KavloText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Loading workspace admin data\u2026"
                            textStyle: "callout"
                        }
                    }
                    KavloEmptyState {
                        objectName: "noMembers"
                        visible: view.memberRows.length === 0
                        width: parent.width
                        symbol: "person.2"
                        title: "No members loaded"
                        detail: "Refresh the workspace if the member list still appears empty."
                    }
                    Column {
                        width: parent.width
                        spacing: 8
                        // One row a member, kept while the member stays and moved with them as the list
                        // sorts again (a role change reorders it): a row built anew would drop the keys
                        // its role picker holds, and a reader would hear the picker once more.
                        Repeater {
                            model: view.memberRowModel
                            delegate: MemberRow {
                                id: memberRow
                                width: parent.width
                                isMutating: sheet.isMutating
                                onRoleChosen: role => view.chooseRole(memberRow.member.id, role)
                                onRemoveRequested: view.removeMember(memberRow.member.id)
                            }
                        }
                    }
                    KavloText {
                        objectName: "membersError"
                        visible: sheet.adminError !== ""
                        width: parent.width
                        text: sheet.adminError
                        textStyle: "caption1"
                        color: KavloTheme.error
                        // Appears on its own: a reader hears it as it does, here only, though the
                        // Channels and Workspace Lifecycle sections draw it too (and not while the
                        // failure's toast says it).
                        announces: true
                        wrapMode: Text.Wrap
                    }
                    KavloButton {
                        id: leaveButton
                        objectName: "leaveWorkspaceButton"
                        visible: sheet.administration ? sheet.administration.canLeaveSelectedWorkspace : false
                        label: "Leave workspace"
                        variant: "destructive"
                        size: "medium"
                        isLoading: sheet.isMutating
                        KavloKeys.actsOn: view.workspaceID
                        onAction: view.leaveWorkspace()
                    }
                }
            }

            KavloGlassSheet {
                objectName: "channelsSection"
                width: parent.width
                role: "elevated"
                title: "Channels"
                subtitle: "Archive active channels or restore archived channels."

                Column {
                    width: parent.width

                    Column {
                        visible: view.isManager
                        width: parent.width
                        spacing: 12
                        LifecycleList {
                            objectName: "activeChannels"
                            width: parent.width
                            heading: "Active channels"
                            emptyText: "No active channels available."
                            rows: view.activeChannelRows
                            actionTitle: "Archive"
                            actionVariant: "destructive"
                            isLoading: sheet.isMutating
                            onRowAction: id => view.archiveChannel(id)
                        }
                        LifecycleList {
                            objectName: "archivedChannels"
                            width: parent.width
                            heading: "Archived channels"
                            emptyText: "No archived channels."
                            rows: view.archivedChannelRows
                            actionTitle: "Restore"
                            actionVariant: "secondary"
                            isLoading: sheet.isMutating
                            onRowAction: id => view.restoreChannel(id)
                        }
                        KavloText {
                            objectName: "channelsError"
                            visible: sheet.adminError !== ""
                            width: parent.width
                            text: sheet.adminError
                            textStyle: "caption1"
                            color: KavloTheme.error
                            // The Members section's line announces the message; said here again, a
                            // reader would hear it once for each section.
                            wrapMode: Text.Wrap
                        }
                    }
                    KavloText {
                        objectName: "channelsOwnersOnly"
                        visible: !view.isManager
                        width: parent.width
                        text: "Only workspace owners and admins can archive or restore channels."
                        textStyle: "callout"
                        color: KavloTheme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
            }

            KavloGlassSheet {
                objectName: "workspaceLifecycleSection"
                width: parent.width
                role: "elevated"
                title: "Workspace Lifecycle"
                subtitle: "Owners can archive active workspaces and restore archived ones."

                Column {
                    width: parent.width
                    spacing: 12
                    KavloButton {
                        id: archiveWorkspaceButton
                        objectName: "archiveWorkspaceButton"
                        visible: sheet.administration ? sheet.administration.canArchiveSelectedWorkspace : false
                        label: "Archive selected workspace"
                        variant: "destructive"
                        size: "medium"
                        isLoading: sheet.isMutating
                        KavloKeys.actsOn: view.workspaceID
                        onAction: view.archiveSelectedWorkspace()
                    }
                    KavloText {
                        objectName: "archiveOwnersOnly"
                        visible: sheet.administration ? !sheet.administration.canArchiveSelectedWorkspace : true
                        text: "Only workspace owners can archive the selected workspace."
                        textStyle: "caption1"
                        color: KavloTheme.textTertiary
                    }
                    LifecycleList {
                        objectName: "archivedWorkspaces"
                        width: parent.width
                        heading: "Archived workspaces"
                        emptyText: "No owner-manageable archived workspaces."
                        rows: view.archivedWorkspaceRows
                        actionTitle: "Restore"
                        actionVariant: "secondary"
                        isLoading: sheet.isMutating
                        onRowAction: id => view.restoreWorkspace(id)
                    }
                    KavloText {
                        objectName: "lifecycleError"
                        visible: sheet.adminError !== ""
                        width: parent.width
                        text: sheet.adminError
                        textStyle: "caption1"
                        color: KavloTheme.error
                        // The Members section's line announces the message, once.
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
