import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// The alert before a task is deleted: "Cancel" only closes it; "Delete" confirms.
Popup {
    id: alert

    signal confirmed()

    //! Where the keys go once the deletion is confirmed, rather than back to the Delete that opened
    //! the alert: where that still shows (the next task's, in the inspector), a second press would
    //! start deleting another task. Null leaves them to go back as the alert closes.
    property Item keysAfterDeletion: null
    property bool isConfirmed: false
    onAboutToShow: isConfirmed = false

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
        KavloModal.returnFocusTo: alert.isConfirmed ? alert.keysAfterDeletion : null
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
                    alert.isConfirmed = true;
                    alert.close();
                    alert.confirmed();
                }
            }
        }
    }
}
