import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell
import Kavlo.Sheets
import Kavlo.Model

// The card of a signed-in user without a workspace: create one from a name and URL, or join one by
// invite link or token. Every field writes the model on each edit; each button calls one model
// operation; Return submits the current form only while its button is enabled.
Item {
    id: gate

    required property ShellModel shell
    required property OverlayModel overlay
    //! Null shows the card without forms.
    property WorkspaceSetup setup: shell.workspaceSetupContext ? shell.workspaceSetupContext.setup : null

    readonly property var account: overlay.setupGate
    readonly property bool isJoin: setup ? setup.workspaceSetupMode === "join" : false
    readonly property bool isBusy: setup ? setup.isSettingUpWorkspace : false
    //! While a mode chosen on the mode control takes effect: the form it shows fades in over the
    //! one it hides, with the fast animation (the control writes inside it). Any other change lands
    //! at once.
    property bool modeChangeAnimates: false

    function submit() {
        if (!gate.setup)
            return;
        if (gate.isJoin) {
            if (gate.setup.canJoinWorkspace)
                gate.setup.joinWorkspace();
        } else if (gate.setup.canCreateWorkspace) {
            gate.setup.createWorkspace();
        }
    }

    KavloGlassSheet {
        id: card
        objectName: "workspaceSetupCard"
        anchors.centerIn: parent
        width: Math.min(620, Math.max(0, gate.width - 48))
        role: "overlay"
        title: "Create or join a workspace"
        subtitle: "You're signed in, but this account is not a member of a workspace yet."

        Column {
            width: parent.width
            spacing: 16

            KavloText {
                objectName: "setupIntro"
                width: parent.width
                text: gate.isJoin
                    ? "Paste the invite link or token you received to request access to the workspace."
                    : "Start a fresh workspace for your team. The sidebar, settings, and workspace switcher will use this name and URL immediately."
                textStyle: "callout"
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
            }
            WorkspaceAccountSummary {
                width: parent.width
                name: gate.account.profileName
                email: gate.account.profileEmail
                helperText: SheetTexts.accountHelperText(gate.account.accountEmail)
            }
            KavloToolbarSegmentedControl {
                objectName: "setupModeControl"
                accessibleName: "Create or join a workspace"
                width: 2 * 112 + 2
                options: ["create", "join"]
                selection: gate.setup ? gate.setup.workspaceSetupMode : "create"
                minSegmentWidth: 112
                label: function (option) { return option === "join" ? "Join" : "Create"; }
                onActivated: option => {
                    if (!gate.setup)
                        return;
                    gate.modeChangeAnimates = true;
                    gate.setup.updateWorkspaceSetupMode(option);
                    // The linter of Qt 6.4 types Qt.callLater as a plain value, not a method.
                    Qt.callLater(() => gate.modeChangeAnimates = false); // qmllint disable type
                }
            }

            KavloReveal {
                width: parent.width
                shown: !gate.isJoin
                animates: gate.modeChangeAnimates
                spacing: 16
                Column {
                    objectName: "createWorkspaceForm"
                    width: parent.width
                    spacing: 12
                    KavloTextField {
                        objectName: "workspaceNameField"
                        width: parent.width
                        placeholder: "Workspace name"
                        icon: "building.2"
                        helperText: "This is the name shown in the workspace switcher and settings."
                        text: gate.setup ? gate.setup.workspaceSetupName : ""
                        onTextChanged: if (gate.setup && text !== gate.setup.workspaceSetupName) gate.setup.updateWorkspaceSetupName(text)
                    }
                    KavloTextField {
                        objectName: "workspaceSlugField"
                        width: parent.width
                        placeholder: "Workspace URL"
                        icon: "link"
                        helperText: "Letters, numbers, and hyphens only. We'll normalize the final URL for you."
                        text: gate.setup ? gate.setup.workspaceSetupSlug : ""
                        onTextChanged: if (gate.setup && text !== gate.setup.workspaceSetupSlug) gate.setup.updateWorkspaceSetupSlug(text)
                    }
                    WorkspaceValuePreview {
                        objectName: "workspacePathPreview"
                        width: parent.width
                        title: "Workspace path"
                        value: gate.setup ? gate.setup.resolvedWorkspaceSetupSlug : ""
                        placeholder: "your-workspace"
                        prefix: "/"
                    }
                    Row {
                        spacing: 8
                        KavloButton {
                            objectName: "createWorkspaceButton"
                            label: "Create workspace"
                            variant: "primary"
                            size: "medium"
                            trailingIcon: "arrow.right"
                            isLoading: gate.isBusy
                            isEnabled: gate.setup ? gate.setup.canCreateWorkspace : false
                            onAction: gate.setup.createWorkspace()
                        }
                    }
                }
            }

            KavloReveal {
                width: parent.width
                shown: gate.isJoin
                animates: gate.modeChangeAnimates
                spacing: 16
                Column {
                    objectName: "joinWorkspaceForm"
                    width: parent.width
                    spacing: 12
                    KavloTextField {
                        objectName: "inviteField"
                        width: parent.width
                        placeholder: "Invite link or token"
                        icon: "link.badge.plus"
                        helperText: "Paste a full invite URL or the raw token. Opening an invite link in Kavlo also fills this automatically."
                        text: gate.setup ? gate.setup.workspaceSetupJoinToken : ""
                        onTextChanged: if (gate.setup && text !== gate.setup.workspaceSetupJoinToken) gate.setup.updateWorkspaceSetupJoinToken(text)
                    }
                    WorkspaceValuePreview {
                        objectName: "inviteTokenPreview"
                        width: parent.width
                        title: "Resolved invite token"
                        value: gate.setup ? gate.setup.resolvedWorkspaceJoinToken : ""
                        placeholder: "invite-token"
                        prefix: ""
                    }
                    KavloText {
                        width: parent.width
                        text: "You\u2019ll join as a member unless an owner later updates your role. Ask a current member for a fresh invite token if this field stays empty."
                        textStyle: "caption1"
                        color: KavloTheme.textTertiary
                        wrapMode: Text.Wrap
                    }
                    Row {
                        spacing: 8
                        KavloButton {
                            objectName: "joinWorkspaceButton"
                            label: "Join workspace"
                            variant: "primary"
                            size: "medium"
                            trailingIcon: "arrow.right"
                            isLoading: gate.isBusy
                            isEnabled: gate.setup ? gate.setup.canJoinWorkspace : false
                            onAction: gate.setup.joinWorkspace()
                        }
                    }
                }
            }


            KavloText {
                objectName: "setupError"
                readonly property string message: gate.setup ? gate.setup.workspaceSetupErrorMessage : ""
                visible: message !== ""
                width: parent.width
                text: message
                textStyle: "caption1"
                color: KavloTheme.error
                // Appears on its own: a reader hears it as it does.
                announces: true
                wrapMode: Text.Wrap
            }

            Row {
                objectName: "setupWaysOut"
                spacing: 8
                KavloButton {
                    objectName: "setupSignOutButton"
                    visible: gate.account.canSignOut
                    label: "Sign out"
                    variant: "destructive"
                    size: "medium"
                    isEnabled: !gate.isBusy
                    onAction: gate.shell.signOut()
                }
                KavloButton {
                    objectName: "setupOpenPreviewButton"
                    visible: gate.account.canOpenPreview
                    label: "Open preview data"
                    variant: "ghost"
                    size: "medium"
                    isEnabled: !gate.isBusy
                    onAction: gate.shell.openPreviewData()
                }
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: gate.KavloModal.frontmost && !!gate.setup && !gate.isBusy
            && (gate.isJoin ? gate.setup.canJoinWorkspace : gate.setup.canCreateWorkspace)
        onActivated: gate.submit()
    }
}
