import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// Shown when the start did not complete: what happened, which services the app runs on, and a retry,
// a sign-out and a switch to the preview data.
AppPhaseCard {
    id: gate

    required property ShellModel shell
    readonly property var view: shell.failureGate

    symbol: "exclamationmark.triangle"
    eyebrow: "Bootstrap Error"
    title: "App startup failed"
    detail: view.detail

    KavloText {
        objectName: "failureStatus"
        width: parent.width
        text: gate.view.status
        textStyle: "callout"
        color: KavloTheme.textSecondary
        wrapMode: Text.Wrap
        lineSpacing: 0
    }
    Row {
        spacing: 8
        KavloButton {
            objectName: "retryButton"
            label: "Retry"
            variant: "primary"
            size: "medium"
            onAction: gate.shell.retryBootstrap()
        }
        KavloButton {
            objectName: "signOutButton"
            visible: gate.view.showsSignOut
            label: "Sign out"
            variant: "destructive"
            size: "medium"
            onAction: gate.shell.signOut()
        }
        KavloButton {
            objectName: "usePreviewDataButton"
            visible: gate.view.showsPreviewAction
            label: "Use preview data"
            variant: "secondary"
            size: "medium"
            onAction: gate.shell.openPreviewData()
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: gate.KavloModal.frontmost
        onActivated: gate.shell.retryBootstrap()
    }
}
