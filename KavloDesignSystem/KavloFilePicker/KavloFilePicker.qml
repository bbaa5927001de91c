import QtQuick
import QtQuick.Dialogs
import Kavlo.DesignSystem

// The screens' file importer. `open()` asks FilePickerSeam first (tests install a fake there) and
// otherwise shows the platform's file dialog. Exactly one of the three signals follows each open:
// `picked` with the chosen files (several when `allowsMultipleSelection`), `cancelled` when the
// person closed the dialog without choosing, `failed` with the picker's own error text.
Item {
    id: picker

    property string title: "Choose files"
    property bool allowsMultipleSelection: false
    // Only image files are offered (the profile picture).
    property bool imagesOnly: false

    signal picked(var urls)
    signal cancelled()
    signal failed(string description)

    visible: false
    width: 0
    height: 0

    property FileDialog dialog: null
    //! The control that had the keys as the dialog opened: closed without a choice (Escape, Cancel),
    //! the dialog gives them back there, as a closing layer does.
    property Item keysCameFrom: null

    function open() {
        if (FilePickerSeam.hasFake()) {
            const answer = FilePickerSeam.answer(picker.title, picker.allowsMultipleSelection, picker.imagesOnly);
            if (answer.error !== "")
                picker.failed(answer.error);
            else if (answer.cancelled)
                picker.cancelled();
            else
                picker.picked(answer.urls);
            return;
        }
        // The dialog is made on first use, so screens that never pick files never build one.
        if (!picker.dialog)
            picker.dialog = dialogComponent.createObject(picker) as FileDialog;
        if (picker.dialog) {
            picker.keysCameFrom = picker.Window.activeFocusItem;
            picker.dialog.open();
            // Qt's own dialog, drawn in the window: its parts of fixed colours take the window's palette.
            // An empty folder says why it shows nothing.
            KavloFileDialogLook.dress(picker, picker.imagesOnly ? "No pictures in this folder"
                                                                : "This folder is empty");
        } else {
            picker.failed("The file dialog is unavailable.");
        }
    }

    Component {
        id: dialogComponent
        FileDialog {
            id: fileDialog
            objectName: "fileDialog"
            title: picker.title
            fileMode: picker.allowsMultipleSelection ? FileDialog.OpenFiles : FileDialog.OpenFile
            nameFilters: picker.imagesOnly
                ? ["Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.heic *.heif *.tif *.tiff)"]
                : ["All files (*)"]
            onAccepted: {
                picker.keysCameFrom = null;
                picker.picked(picker.allowsMultipleSelection ? selectedFiles : [selectedFile]);
            }
            onRejected: {
                if (picker.keysCameFrom && picker.keysCameFrom.visible)
                    picker.keysCameFrom.forceActiveFocus(Qt.OtherFocusReason);
                picker.keysCameFrom = null;
                picker.cancelled();
            }
        }
    }
}
