import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// The alert before a task is deleted: "Cancel" only closes it; "Delete" confirms.
Popup {
    id: alert

    // Confirmed, the deletion starts before the alert closes: the Delete that opened it is busy with it
    // then, and the keys wait unheard until it is done (see KavloModal), going back to that Delete
    // beside its error when it is refused, else on by the rule (it went, or it deletes another task).
    signal confirmed()

    objectName: "taskDeleteConfirmation"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    width: 320

    KavloLayerName {
        popup: alert
        name: "Delete this task permanently?"
    }

    background: KavloGlassSurface {
        role: "overlay"
        cornerRadius: 18
    }
    contentItem: Column {
        objectName: "taskDeleteConfirmationContent"
        // Over the sheet or the inspector that asked: their keys and tooltips wait until it closes.
        KavloModal.layer: alert.visible
        spacing: 12
        KavloText {
            width: alert.availableWidth
            text: "Delete this task permanently?"
            textStyle: "headline"
            isHeading: true
            wrapMode: Text.Wrap
        }
        KavloText {
            width: alert.availableWidth
            text: "This cannot be undone."
            textStyle: "callout"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
        }
        Row {
            x: alert.availableWidth - width
            spacing: 8
            KavloButton {
                objectName: "cancelDelete"
                label: "Cancel"
                variant: "secondary"
                size: "medium"
                onAction: alert.close()
            }
            KavloButton {
                objectName: "confirmDelete"
                label: "Delete"
                variant: "destructive"
                size: "medium"
                onAction: {
                    alert.confirmed();
                    alert.close();
                }
            }
        }
    }
}
