import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// The alert before a task is deleted: "Cancel" only closes it; "Delete" confirms.
Popup {
    id: alert

    signal confirmed()

    //! Where the keys go once the deletion is confirmed, rather than back to the Delete that opened
    //! the alert: where that still shows (the next task's, in the inspector), a second press would
    //! start deleting another task.
    property Item keysAfterDeletion: null
    //! A bare item beside the alert's opener (no control, nothing a reader is told of) where the keys
    //! wait from the confirmation while `keysAfterDeletion` does not show yet (the inspector's Edit, as
    //! the editor whose Delete opened the alert closes with the deletion), or while there is none (a
    //! sheet that closes with the deletion gives them back as it closes): they pass nothing a reader
    //! would hear on the way, not the Delete that opened the alert. Once the deletion ends with them
    //! still waiting (it was refused), they go back to that Delete, beside its error.
    property Item keysWaitIn: null
    //! Whether the deletion runs, as its editor or screen says.
    property bool isDeleting: false
    property bool isConfirmed: false
    onAboutToShow: isConfirmed = false
    readonly property bool keysGoOnAtOnce: alert.keysAfterDeletion !== null && alert.keysAfterDeletion.visible
    Connections {
        target: alert.keysAfterDeletion
        function onVisibleChanged() {
            if (alert.keysAfterDeletion.visible && alert.keysWaitIn && alert.keysWaitIn.activeFocus)
                alert.keysAfterDeletion.forceActiveFocus(Qt.OtherFocusReason);
        }
    }
    // On the next turn: a sheet that closes with the deletion has given them back by then. (Also after
    // a confirmation the deletion never started on.)
    onIsDeletingChanged: if (!alert.isDeleting) Qt.callLater(alert.keysBackAfterARefusal) // qmllint disable type
    function keysBackAfterARefusal() {
        const opener = alert.contentItem.KavloModal.keysCameFrom;
        if (!alert.isDeleting && alert.keysWaitIn && alert.keysWaitIn.activeFocus && opener && opener.visible)
            opener.forceActiveFocus(Qt.OtherFocusReason);
    }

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
        KavloModal.returnFocusTo: !alert.isConfirmed ? null : alert.keysGoOnAtOnce ? alert.keysAfterDeletion : alert.keysWaitIn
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
                    Qt.callLater(alert.keysBackAfterARefusal); // qmllint disable type
                }
            }
        }
    }
}
