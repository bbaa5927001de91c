import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// Sign in or create an account, finish a pasted confirmation link, resend the confirmation, or leave
// for the preview data. Every field writes its model property on each keystroke; every button calls
// one model operation; what is shown comes from the gate's presenter.
AppPhaseCard {
    id: gate

    required property ShellModel shell
    readonly property var view: shell.authenticationGate

    symbol: ""
    eyebrow: ""
    title: view.title
    detail: view.detail

    //! While a mode chosen on the mode control takes effect: what the mode shows or hides then
    //! comes and goes with the fast animation (the control writes inside it). Any other change
    //! lands at once.
    property bool modeChangeAnimates: false

    Column {
        id: form
        objectName: "authenticationForm"
        visible: gate.view.showsForm
        width: parent.width
        spacing: 12

        KavloToolbarSegmentedControl {
            objectName: "authenticationModeControl"
            accessibleName: "Sign in or sign up"
            // Two segments of at least 108 points, 2 apart; the labels are shorter than that.
            width: 2 * 108 + 2
            options: ["signIn", "signUp"]
            selection: gate.shell.authenticationMode
            minSegmentWidth: 108
            label: function (option) { return option === "signUp" ? "Sign Up" : "Sign In"; }
            onActivated: (option) => {
                gate.modeChangeAnimates = true;
                gate.shell.chooseAuthenticationMode(option);
                // The linter of Qt 6.4 types Qt.callLater as a plain value, not a method.
                Qt.callLater(() => gate.modeChangeAnimates = false); // qmllint disable type
            }
        }
        KavloTextField {
            objectName: "emailField"
            width: parent.width
            placeholder: "Email"
            icon: "envelope"
            text: gate.shell.authEmail
            onTextChanged: if (text !== gate.shell.authEmail) gate.shell.authEmail = text
        }
        KavloTextField {
            objectName: "passwordField"
            width: parent.width
            placeholder: "Password"
            icon: "key.horizontal"
            isSecure: true
            helperText: gate.view.passwordHint
            text: gate.shell.authPassword
            onTextChanged: if (text !== gate.shell.authPassword) gate.shell.authPassword = text
        }
        KavloReveal {
            width: parent.width
            shown: gate.view.showsPasswordConfirmation
            animates: gate.modeChangeAnimates
            spacing: form.spacing
            KavloTextField {
                objectName: "passwordConfirmationField"
                width: parent.width
                placeholder: "Confirm password"
                icon: "checkmark.shield"
                isSecure: true
                helperText: "Re-enter the same password before creating the account."
                text: gate.shell.authPasswordConfirmation
                onTextChanged: if (text !== gate.shell.authPasswordConfirmation) gate.shell.authPasswordConfirmation = text
            }
        }
        KavloTextField {
            objectName: "confirmationLinkField"
            visible: gate.view.showsConfirmationLinkField
            width: parent.width
            placeholder: "Email confirmation link"
            icon: "link"
            helperText: "If the email opens in your browser instead of Kavlo, paste the full link here."
            text: gate.shell.authConfirmationLink
            onTextChanged: if (text !== gate.shell.authConfirmationLink) gate.shell.authConfirmationLink = text
        }
        KavloReveal {
            width: parent.width
            shown: gate.view.showsNotice
            animates: gate.modeChangeAnimates
            spacing: form.spacing
            KavloText {
                objectName: "authenticationNotice"
                width: parent.width
                text: gate.view.notice
                textStyle: "caption1"
                color: KavloTheme.success
                wrapMode: Text.Wrap
                lineSpacing: 0
            }
        }
        KavloReveal {
            width: parent.width
            shown: gate.view.showsError
            animates: gate.modeChangeAnimates
            spacing: form.spacing
            KavloText {
                objectName: "authenticationError"
                width: parent.width
                text: gate.view.error
                textStyle: "caption1"
                color: KavloTheme.error
                // Appears on its own: a reader hears it as it does.
                announces: true
                wrapMode: Text.Wrap
                lineSpacing: 0
            }
        }

        // The button set: one row when it fits the width offered, else two stacked rows. The choice
        // reads only the buttons' implicit widths and the offered width, so it never feeds back into
        // what it measures.
        Item {
            id: actions
            objectName: "authenticationActions"
            width: parent.width

            readonly property real gap: 8
            readonly property real rowHeight: primaryButton.implicitHeight
            readonly property real oneRowWidth: ShellRules.rowWidth([
                primaryButton.implicitWidth,
                confirmationButton.visible ? confirmationButton.implicitWidth : 0,
                resendButton.visible ? resendButton.implicitWidth : 0,
                previewButton.visible ? previewButton.implicitWidth : 0], gap)
            readonly property real stackedWidth: Math.max(
                ShellRules.rowWidth([primaryButton.implicitWidth,
                    confirmationButton.visible ? confirmationButton.implicitWidth : 0], gap),
                ShellRules.rowWidth([resendButton.visible ? resendButton.implicitWidth : 0,
                    previewButton.visible ? previewButton.implicitWidth : 0], gap))
            readonly property int arrangement: ShellRules.firstArrangementThatFits([oneRowWidth, stackedWidth], width)
            readonly property bool stacked: arrangement === 1
            readonly property bool hasSecondRow: stacked && gate.view.showsSecondActionRow
                && (resendButton.visible || previewButton.visible)

            height: hasSecondRow ? 2 * rowHeight + gap : rowHeight

            function afterPrimary() {
                return primaryButton.implicitWidth + gap;
            }

            KavloButton {
                id: primaryButton
                objectName: "primaryAuthenticationButton"
                x: 0
                y: 0
                width: implicitWidth
                label: gate.view.primaryLabel
                variant: "primary"
                size: "medium"
                isLoading: gate.view.primaryLoading
                isEnabled: gate.view.primaryEnabled
                onAction: gate.shell.submitAuthentication()
            }
            KavloButton {
                id: confirmationButton
                objectName: "usePastedLinkButton"
                visible: gate.view.showsConfirmationAction
                x: actions.afterPrimary()
                y: 0
                width: implicitWidth
                label: "Use pasted link"
                variant: "secondary"
                size: "medium"
                isLoading: gate.view.confirmationActionLoading
                isEnabled: gate.view.confirmationActionEnabled
                onAction: gate.shell.usePastedConfirmationLink()
            }
            KavloButton {
                id: resendButton
                objectName: "resendConfirmationButton"
                visible: gate.view.showsResendAction
                x: actions.stacked ? 0
                    : actions.afterPrimary() + (confirmationButton.visible ? confirmationButton.implicitWidth + actions.gap : 0)
                y: actions.stacked ? actions.rowHeight + actions.gap : 0
                width: implicitWidth
                label: "Resend confirmation"
                variant: "secondary"
                size: "medium"
                isLoading: gate.view.resendActionLoading
                isEnabled: gate.view.resendActionEnabled
                onAction: gate.shell.resendConfirmation()
            }
            KavloButton {
                id: previewButton
                objectName: "openPreviewDataButton"
                visible: gate.view.showsPreviewAction
                x: actions.stacked ? (resendButton.visible ? resendButton.implicitWidth + actions.gap : 0)
                    : actions.afterPrimary() + (confirmationButton.visible ? confirmationButton.implicitWidth + actions.gap : 0)
                        + (resendButton.visible ? resendButton.implicitWidth + actions.gap : 0)
                y: actions.stacked ? actions.rowHeight + actions.gap : 0
                width: implicitWidth
                label: "Open preview data"
                variant: "ghost"
                size: "medium"
                isEnabled: gate.view.previewActionEnabled
                onAction: gate.shell.openPreviewData()
            }
        }
    }

    Column {
        objectName: "authenticationUnavailable"
        visible: !gate.view.showsForm
        width: parent.width
        spacing: 12

        KavloText {
            width: parent.width
            text: gate.view.unavailableText
            textStyle: "callout"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
            lineSpacing: 0
        }
        Row {
            spacing: 8
            KavloButton {
                objectName: "unavailableOpenPreviewDataButton"
                visible: gate.view.showsUnavailablePreviewAction
                label: "Open preview data"
                variant: "primary"
                size: "medium"
                onAction: gate.shell.openPreviewData()
            }
        }
    }

    // Return submits the form; it acts only while the primary button is enabled, and waits under a
    // layer (a toast is none).
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: gate.KavloModal.frontmost && gate.view.showsForm && gate.view.primaryEnabled && !gate.view.primaryLoading
        onActivated: gate.shell.submitAuthentication()
    }
}
