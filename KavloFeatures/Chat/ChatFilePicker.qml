import QtQuick
import QtQuick.Dialogs

// The platform's file picker behind the chat screen's attach action: pick(done) shows it for any
// kind of file, several at once, and calls done({outcome, filePaths, errorDescription}) when it
// closes ("chosen" with file links, or "cancelled"). The dialog is made on first use only.
QtObject {
    id: picker

    // The window the dialog stands over (the platform's dialog, or Qt's own where there is none).
    property var window: null
    property var dialog: null
    property var pending: null

    function pick(done) {
        if (!dialog)
            dialog = dialogComponent.createObject(picker)
        if (!dialog) {
            done({ outcome: "failed", filePaths: [], errorDescription: "The file picker could not be opened." })
            return
        }
        pending = done
        dialog.open()
    }

    function finish(result) {
        const done = pending
        pending = null
        if (done)
            done(result)
    }

    readonly property Component dialogComponent: Component {
        FileDialog {
            title: "Attach files"
            parentWindow: picker.window
            fileMode: FileDialog.OpenFiles
            onAccepted: {
                const links = []
                for (let i = 0; i < selectedFiles.length; ++i)
                    links.push(selectedFiles[i].toString())
                picker.finish({ outcome: "chosen", filePaths: links, errorDescription: "" })
            }
            onRejected: picker.finish({ outcome: "cancelled", filePaths: [], errorDescription: "" })
        }
    }
}
