import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Tasks
import Kavlo.Model

// The card in which a task is created or edited: heading, the editor form, the error line and
// Cancel, Save and (for a stored task the person may delete) Delete. It shows the model's editor
// state and calls the model; the window's overlay shows it while the model's sheet flag is set,
// gives it its width (480 to 640, the width it offers; 560 where it offers none) and its height,
// and handles the scrim.
FocusScope {
    id: sheet

    required property TasksScreenModel screenModel
    readonly property var editor: screenModel ? screenModel.editor : ({})

    objectName: "taskEditorSheet"
    implicitWidth: 560
    implicitHeight: 640
    focus: true

    KavloGlassSurface {
        anchors.fill: parent
        role: "overlay"
        cornerRadius: 24
    }

    Column {
        id: column
        x: 16
        y: 16
        width: sheet.width - 32
        spacing: 16

        KavloText {
            objectName: "taskEditorHeading"
            text: sheet.editor.heading || ""
            textStyle: "title3"
            isHeading: true
        }
        TaskEditorForm {
            id: form
            // The title field takes the keys when the sheet opens.
            focus: true
            width: parent.width
            height: Math.max(120, sheet.height - 32 - y - footer.height - 16)
            screenModel: sheet.screenModel
        }
        Column {
            id: footer
            width: parent.width
            spacing: 16
            KavloText {
                objectName: "taskEditorError"
                visible: sheet.editor.hasError === true
                width: parent.width
                text: sheet.editor.errorMessage || ""
                textStyle: "caption1"
                color: KavloTheme.error
                // Appears on its own: a reader hears it as it does.
                announces: true
                wrapMode: Text.Wrap
            }
            Row {
                spacing: 8
                KavloButton {
                    objectName: "taskEditorCancel"
                    label: "Cancel"
                    variant: "secondary"
                    size: "medium"
                    onAction: sheet.screenModel.cancelTaskEditor()
                }
                KavloButton {
                    objectName: "taskEditorSave"
                    label: "Save"
                    variant: "primary"
                    size: "medium"
                    isLoading: sheet.editor.isSaving === true
                    isEnabled: sheet.editor.canSave === true
                    onAction: sheet.screenModel.saveTaskEditorChanges()
                }
                KavloButton {
                    objectName: "taskEditorDelete"
                    visible: sheet.editor.canDeleteEditingTask === true
                    label: "Delete"
                    variant: "destructive"
                    size: "medium"
                    isLoading: sheet.editor.isDeleting === true
                    onAction: confirmation.open()
                }
            }
        }
    }

    // Escape cancels. In the window's overlay its shortcut takes Escape first (whatever holds the
    // focus); on its own the sheet cancels when Escape reaches it.
    Keys.onEscapePressed: event => {
        event.accepted = true;
        sheet.screenModel.cancelTaskEditor();
    }
    // Return is the sheet's default action: it saves whenever Save is enabled and nothing is open above
    // the sheet, unless the control with the keys keeps Return for itself (a button, a picker, the
    // details' new line, a subtask's title).
    Shortcut {
        enabled: sheet.KavloModal.frontmost && sheet.editor.canSave === true
        sequences: ["Return", "Enter"]
        onActivated: sheet.screenModel.saveTaskEditorChanges()
    }

    TaskDeleteConfirmation {
        id: confirmation
        // The sheet closes with the deletion and gives the keys back as it does.
        keysWaitIn: keysWaiting
        isDeleting: sheet.editor.isDeleting === true
        onConfirmed: sheet.screenModel.deleteEditingTask()
    }
    Item {
        id: keysWaiting
    }
}
