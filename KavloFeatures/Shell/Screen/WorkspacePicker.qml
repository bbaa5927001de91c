import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// The workspace pop-up menu. It shows the model's selected workspace and asks the model to switch on
// a new choice; it never writes the selection itself, so after a choice it shows the model's value
// again until the model commits the switch.
KavloComboBox {
    id: picker

    required property ShellModel shell

    model: shell.workspaceItems
    textRole: "name"
    valueRole: "id"
    currentIndex: shell.workspacePickerIndex
    textStyle: "subheadline"
    Accessible.name: "Workspace"

    onActivated: (index) => {
        const item = picker.shell.workspaceItems[index];
        picker.currentIndex = Qt.binding(() => picker.shell.workspacePickerIndex);
        if (item)
            picker.shell.switchWorkspace(item.id);
    }
}
