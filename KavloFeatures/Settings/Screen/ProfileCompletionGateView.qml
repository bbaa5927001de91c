import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Settings
import Kavlo.Model

// The card a signed-in person completes before reaching a workspace: the sign-in e-mail read-only,
// name, handle, role and headline, then Continue, "Sign out" and, where allowed, "Open preview
// data". Centred both ways, at most 620 wide; an invalid draft only leaves Continue disabled.
Item {
    id: gate

    required property SettingsScreenModel screenModel
    readonly property var profile: screenModel ? screenModel.profile : ({})
    readonly property bool isSaving: profile.isSaving === true

    objectName: "profileCompletionGateView"

    KavloGlassSheet {
        id: card
        objectName: "profileGateCard"
        anchors.centerIn: parent
        width: Math.min(620, gate.width - 40)
        role: "overlay"
        title: "Tell us about you"
        subtitle: "These details appear in your workspace profile and can be changed later in Settings."

        Column {
            width: parent ? parent.width : 0
            spacing: 16

            SettingsReadOnlyField {
                width: parent.width
                title: "Sign-in email"
                value: gate.profile.email || ""
                icon: "envelope.badge"
                note: "You can keep using this email to sign in. Email changes are not available yet."
            }
            KavloTextField {
                objectName: "gateFullName"
                width: parent.width
                placeholder: "Full name"
                icon: "person.crop.circle"
                helperText: "This is the name your teammates will see."
                text: gate.profile.displayName || ""
                onTextChanged: gate.screenModel.updateDisplayName(text)
            }
            KavloTextField {
                objectName: "gateHandle"
                width: parent.width
                placeholder: "Handle"
                icon: "at"
                helperText: gate.profile.handleHelperText || ""
                text: gate.profile.handle || ""
                onTextChanged: gate.screenModel.updateHandle(text)
            }
            KavloTextField {
                width: parent.width
                placeholder: "Role (optional)"
                icon: "briefcase"
                helperText: "For example, Product Designer."
                text: gate.profile.roleTitle || ""
                onTextChanged: gate.screenModel.updateRoleTitle(text)
            }
            KavloTextField {
                width: parent.width
                placeholder: "Headline (optional)"
                icon: "quote.bubble"
                helperText: "Add a short line about what you focus on."
                text: gate.profile.statusLine || ""
                onTextChanged: gate.screenModel.updateStatusLine(text)
            }
            KavloText {
                objectName: "gateError"
                visible: gate.profile.hasSaveError === true
                width: parent.width
                text: gate.profile.saveError || ""
                textStyle: "caption1"
                color: KavloTheme.error
                // Appears on its own: a reader hears it as it does.
                announces: true
                wrapMode: Text.Wrap
            }
            Row {
                spacing: 8
                KavloButton {
                    objectName: "gateContinue"
                    label: "Continue"
                    variant: "primary"
                    size: "medium"
                    trailingIcon: "arrow.right"
                    isLoading: gate.isSaving
                    isEnabled: gate.profile.canSubmit === true
                    onAction: gate.screenModel.submitProfile()
                }
                KavloButton {
                    objectName: "gateSignOut"
                    visible: gate.profile.canSignOut === true
                    label: "Sign out"
                    variant: "destructive"
                    size: "medium"
                    isEnabled: !gate.isSaving && gate.profile.isSigningOut !== true
                    onAction: gate.screenModel.signOut()
                }
                KavloButton {
                    objectName: "gatePreviewData"
                    visible: gate.profile.canSwitchToPreviewFallback === true
                    label: "Open preview data"
                    variant: "ghost"
                    size: "medium"
                    isEnabled: !gate.isSaving
                    onAction: gate.screenModel.usePreviewFallback()
                }
            }
        }
    }

    Shortcut {
        enabled: gate.profile.canSubmit === true
        sequences: ["Return", "Enter"]
        onActivated: gate.screenModel.submitProfile()
    }
}
